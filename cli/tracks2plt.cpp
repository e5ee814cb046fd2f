// tracks2plt: converts tracks.bin files into OziExplorer PLT files from the
// command line, exactly as the Windows program does, or into GPX, KML or
// GeoJSON from the same decoding.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/messages.h"
#include "conversion/convert.h"
#include "quorvane_version.h"

namespace {

enum ExitStatus { kAllConverted = 0, kFileProblem = 1, kUsageError = 2 };

constexpr char kVersion[] = "tracks2plt (Quorvane) " QUORVANE_VERSION "\n";

struct Options {
    const char* output = nullptr;
    TrackFormat format = TrackFormat::plt;
    std::vector<const char*> files;
};

int UsageError(Text problem, const char* argument = "") {
    std::string usage = Say(Text::usage);
    usage.pop_back();  // PrintErrorLine ends the line
    PrintErrorLine(std::string("tracks2plt: ") + Say(problem) + argument);
    PrintErrorLine(usage);
    std::string tryHelp = Say(Text::tryHelp);
    tryHelp.pop_back();
    PrintErrorLine(tryHelp);
    return kUsageError;
}

enum class OptionMatch { other, value, valueMissing };

// Whether arg, argv[i], is the option -letter or --name taking a value, in
// any of its forms: "-x VALUE", "-xVALUE", "--name VALUE", "--name=VALUE".
// Sets value, moving i past the next argument when that is the value.
OptionMatch MatchValueOption(int argc, char** argv, int& i, char letter, const char* name, const char*& value) {
    const char* arg = argv[i];
    const std::size_t nameLength = std::strlen(name);
    if (arg[1] == letter) {
        value = arg[2] != '\0' ? arg + 2 : nullptr;
    } else if (arg[1] == '-' && std::strncmp(arg + 2, name, nameLength) == 0 &&
               (arg[2 + nameLength] == '\0' || arg[2 + nameLength] == '=')) {
        value = arg[2 + nameLength] == '=' ? arg + 3 + nameLength : nullptr;
    } else {
        return OptionMatch::other;
    }
    if (!value) {
        if (i + 1 >= argc) return OptionMatch::valueMissing;
        value = argv[++i];
    }
    return OptionMatch::value;
}

// Parses argv into options; returns -1 to go on, or the status to exit with.
int ParseArguments(int argc, char** argv, Options& options) {
    bool optionsEnded = false;
    bool formatGiven = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const char* value = nullptr;
        if (optionsEnded || arg[0] != '-' || arg[1] == '\0') {
            options.files.push_back(arg);
        } else if (std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
        } else if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
            PrintOutput(Say(Text::usage));
            PrintOutput(Say(Text::help));
            return kAllConverted;
        } else if (std::strcmp(arg, "--version") == 0) {
            PrintOutput(kVersion);
            return kAllConverted;
        } else if (const OptionMatch output = MatchValueOption(argc, argv, i, 'o', "output", value);
                   output != OptionMatch::other) {
            if (output == OptionMatch::valueMissing) return UsageError(Text::optionNeedsArgument, arg);
            if (options.output) return UsageError(Text::moreThanOneOutput, value);
            options.output = value;
        } else if (const OptionMatch format = MatchValueOption(argc, argv, i, 'f', "format", value);
                   format != OptionMatch::other) {
            if (format == OptionMatch::valueMissing) return UsageError(Text::optionNeedsArgument, arg);
            if (formatGiven) return UsageError(Text::moreThanOneFormat, value);
            if (!ParseTrackFormat(value, options.format)) {
                return UsageError(Text::unknownFormat, value);
            }
            formatGiven = true;
        } else {
            return UsageError(Text::unrecognizedOption, arg);
        }
    }
    if (options.files.empty()) return UsageError(Text::noFileGiven);
    if (options.output && options.files.size() > 1) return UsageError(Text::outputTakesOneFile);
    return -1;
}

// Where file goes. A PLT track is described by its output's name, as the
// Windows program writes it; the other formats name the track after file.
TrackTarget TargetFor(const char* file, const Options& options) {
    const bool plt = options.format == TrackFormat::plt;
    const CString besideInput = MakeOutputPath(file, TrackFormatName(options.format));
    const char* output = options.output;
    if (!output) return TrackTarget{besideInput, plt ? besideInput : CString(file), false, options.format};
    if (std::strcmp(output, "-") == 0) {
        return TrackTarget{CString(), plt ? besideInput : CString(file), true, options.format};
    }
    return TrackTarget{output, plt ? CString(output) : CString(file), false, options.format};
}

// Tells the user what happened to file, GNU style: "tracks2plt: FILE: what
// happened", and the system's reason where it gave one.
void Report(const char* file, const TrackTarget& target, const ConversionReport& report) {
    const char* what = nullptr;
    CString subject = report.file;  // the file that failed
    switch (report.status) {
    case ConversionStatus::converted: break;
    case ConversionStatus::cannotOpenInput: what = Say(Text::cannotOpen); break;
    case ConversionStatus::cannotCreateOutput: what = Say(Text::cannotCreate); break;
    case ConversionStatus::noTracks: what = Say(Text::noTracks), subject = file; break;
    case ConversionStatus::readError: what = Say(Text::readError); break;
    case ConversionStatus::writeError: what = Say(Text::writeError); break;
    }
    if (report.status == ConversionStatus::writeError && target.standardOutput) subject = Say(Text::standardOutput);
    if (what) {
        std::string line = std::string("tracks2plt: ") + subject.GetString() + ": " + what;
        const std::string reason = SystemErrorText(report.systemError);
        if (!reason.empty()) line += ": " + reason;
        PrintErrorLine(line);
    }
    if (report.pointsLeftOut > 0) {
        const std::string count = std::to_string(report.pointsLeftOut);
        const char* format = Say(report.pointsLeftOut == 1 ? Text::pointLeftOut : Text::pointsLeftOut);
        std::vector<char> text(std::strlen(format) + count.size() + 1);
        std::snprintf(text.data(), text.size(), format, count.c_str());
        PrintErrorLine(std::string("tracks2plt: ") + file + ": " + text.data());
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    const int parsed = ParseArguments(argc, argv, options);
    if (parsed >= 0) return parsed;

    int status = kAllConverted;
    for (const char* file : options.files) {
        const TrackTarget target = TargetFor(file, options);
        const ConversionReport report = ConvertTrackFileTo(file, target);
        Report(file, target, report);
        if (report.status != ConversionStatus::converted) status = kFileProblem;
        // A read or write error ends the whole batch, as in the Windows program.
        if (report.status == ConversionStatus::readError || report.status == ConversionStatus::writeError) break;
    }
    return status;
}
