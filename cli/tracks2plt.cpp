// tracks2plt: converts tracks.bin files into OziExplorer PLT files from the
// command line, exactly as the Windows program does, or into GPX, KML or
// GeoJSON from the same decoding; several files into one, and any of them
// simplified.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "conversion/convert.h"
#include "conversion/file_warnings.h"
#include "framework/folder_walk.h"
#include "quorvane_version.h"

namespace {

enum ExitStatus { kAllConverted = 0, kFileProblem = 1, kUsageError = 2 };
constexpr int kGoOn = -1;

constexpr char kVersion[] = "tracks2plt (Quorvane) " QUORVANE_VERSION "\n";

struct Options {
    const char* output = nullptr;
    TrackFormat format = TrackFormat::plt;
    bool formatGiven = false;
    TrackOptions track;
    const char* simplify = nullptr;  // METRES as given
    std::vector<const char*> inputs;
};

// Prints text line by line to standard error.
void PrintErrorLines(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        PrintErrorLine(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

// The problem, then the usage line and where to read more, as GNU tools say them.
int UsageError(const std::string& problem, const std::string& more = std::string()) {
    PrintErrorLine("tracks2plt: " + problem);
    if (!more.empty()) PrintErrorLine(more);
    PrintErrorLines(Say(Text::usage));
    PrintErrorLines(Say(Text::tryHelp));
    return kUsageError;
}

// Whether text is a distance in metres: digits with at most one decimal point.
bool ParseMetres(const char* text, double& metres) {
    bool digit = false;
    bool point = false;
    for (const char* at = text; *at; ++at) {
        if (std::isdigit(static_cast<unsigned char>(*at))) {
            digit = true;
        } else if (*at == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (!digit) return false;
    metres = std::strtod(text, nullptr);
    return std::isfinite(metres);
}

// Takes one option with its value; returns kGoOn, or the status to exit with.
int Take(const OptionName& given, const char* value, Options& options) {
    const std::string spelled = std::string("--") + given.name;
    switch (given.option) {
    case Option::help:
        PrintOutput(Say(Text::usage).c_str());
        PrintOutput(Say(Text::help).c_str());
        PrintOutput(Say(Text::helpLanguage).c_str());
        PrintOutput(Say(Text::helpEnd).c_str());
        return kAllConverted;
    case Option::version: PrintOutput(kVersion); return kAllConverted;
    case Option::output:
        if (options.output) return UsageError(Say(Text::optionGivenTwice, {spelled}));
        options.output = value;
        return kGoOn;
    case Option::format:
        if (options.formatGiven) return UsageError(Say(Text::optionGivenTwice, {spelled}));
        if (!ParseTrackFormat(value, options.format)) {
            return UsageError(Say(Text::invalidArgument, {value, spelled}), Say(Text::validFormats));
        }
        options.formatGiven = true;
        return kGoOn;
    case Option::simplify:
        if (options.simplify) return UsageError(Say(Text::optionGivenTwice, {spelled}));
        if (!ParseMetres(value, options.track.simplifyMetres)) {
            return UsageError(Say(Text::invalidArgument, {value, spelled}), Say(Text::validMetres));
        }
        options.simplify = value;
        return kGoOn;
    case Option::dropSpikes:
        if (options.track.dropSpikes) return UsageError(Say(Text::optionGivenTwice, {spelled}));
        options.track.dropSpikes = true;
        return kGoOn;
    case Option::breakAtJumps:
        if (options.track.breakAtJumps) return UsageError(Say(Text::optionGivenTwice, {spelled}));
        options.track.breakAtJumps = true;
        return kGoOn;
    }
    return kGoOn;
}

// A long option, "--name" or "--name=VALUE", its name shortened to any
// prefix, as getopt_long takes it (MatchLongOption).
int ParseLongOption(int argc, char** argv, int& i, Options& options) {
    const char* arg = argv[i];
    const char* body = arg + 2;
    const char* equals = std::strchr(body, '=');
    const std::size_t length = equals ? static_cast<std::size_t>(equals - body) : std::strlen(body);
    const LongOptionMatch match = MatchLongOption(kOptions, kOptionCount, body, length);
    if (!match.possibilities.empty()) {
        std::string possibilities;
        for (const OptionName* option : match.possibilities) {
            possibilities += std::string(" '--") + option->name + "'";
        }
        return UsageError(Say(Text::ambiguousOption, {arg, possibilities}));
    }
    const OptionName* found = match.found;
    if (!found) return UsageError(Say(Text::unrecognizedOption, {arg}));
    const std::string spelled = std::string("--") + found->name;
    const char* value = nullptr;
    if (!found->takesValue) {
        if (equals) return UsageError(Say(Text::longOptionTakesNoArgument, {spelled}));
    } else if (equals) {
        value = equals + 1;
    } else if (i + 1 < argc) {
        value = argv[++i];
    } else {
        return UsageError(Say(Text::longOptionNeedsArgument, {spelled}));
    }
    return Take(*found, value, options);
}

// Short options, one or more after one "-": "-h", "-f gpx", "-fgpx".
int ParseShortOptions(int argc, char** argv, int& i, Options& options) {
    const char* arg = argv[i];
    for (const char* at = arg + 1; *at; ++at) {
        const OptionName* found = nullptr;
        for (std::size_t k = 0; k < kOptionCount && !found; ++k) {
            if (kOptions[k].letter != 0 && kOptions[k].letter == *at) found = &kOptions[k];
        }
        const std::string letter(1, *at);
        if (!found) return UsageError(Say(Text::invalidOption, {letter}));
        const char* value = nullptr;
        if (found->takesValue) {
            if (at[1] != '\0') {
                value = at + 1;
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                return UsageError(Say(Text::optionNeedsArgument, {letter}));
            }
        }
        const int taken = Take(*found, value, options);
        if (taken != kGoOn || value) return taken;
    }
    return kGoOn;
}

// Parses argv into options, as GNU tools do: options anywhere, "--" ending
// them, "-" a name. Returns kGoOn, or the status to exit with.
// Our own, not getopt_long, whose errors the Windows build's C library words in English alone: ours are Say's.
int ParseArguments(int argc, char** argv, Options& options) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        int parsed = kGoOn;
        if (optionsEnded || arg[0] != '-' || arg[1] == '\0') {
            options.inputs.push_back(arg);
        } else if (std::strcmp(arg, "--") == 0) {
            optionsEnded = true;
        } else if (arg[1] == '-') {
            parsed = ParseLongOption(argc, argv, i, options);
        } else {
            parsed = ParseShortOptions(argc, argv, i, options);
        }
        if (parsed != kGoOn) return parsed;
    }
    if (options.inputs.empty()) return UsageError(Say(Text::missingFile));
    return kGoOn;
}

// "tracks2plt: SUBJECT: WHAT", and the system's reason after another colon
// where it gave one.
void PrintProblem(const CString& subject, Text what, long systemError = 0) {
    std::string line = std::string("tracks2plt: ") + subject.GetString() + ": " + Say(what);
    const std::string reason = SystemErrorText(systemError);
    if (!reason.empty()) line += ": " + reason;
    PrintErrorLine(line);
}

// The files the inputs stand for (FilesOf), each folder's tracks.bin files in
// the order of their paths. Tells where a folder fell short; status becomes
// kFileProblem then.
std::vector<CString> InputFiles(const std::vector<const char*>& inputs, int& status) {
    const GivenFiles given = FilesOf(std::vector<CString>(inputs.begin(), inputs.end()), "tracks.bin");
    for (const GivenFiles::Problem& problem : given.problems) {
        const Text what = problem.emptyFolder        ? Text::noTracksBinInFolder
                          : problem.systemError != 0 ? Text::cannotList
                                                     : Text::nameNotInCodePage;
        PrintProblem(problem.path, what, problem.systemError);
        status = kFileProblem;
    }
    return given.files;
}

// A distance in km as the messages give it: to a tenth below 10 km, whole above.
std::string Kilometres(double metres) {
    const double km = metres / 1000;
    if (km >= 10) return std::to_string(static_cast<long long>(std::lround(km)));
    const long long tenths = std::lround(km * 10);
    return std::to_string(tenths / 10) + Say(Text::decimalSeparator) + std::to_string(tenths % 10);
}

// "1 spike (point 9001, 39 km out and back)", the first few named.
std::string Glitches(std::uint64_t count, const std::vector<Glitch>& first, Text one, Text many) {
    std::string named;
    for (const Glitch& glitch : first) {
        if (!named.empty()) named += "; ";
        const std::string km = Kilometres(glitch.metres);
        if (glitch.kind == GlitchKind::jump) {
            named += Say(Text::jumpAt, {std::to_string(glitch.point), km});
        } else if (glitch.last == glitch.point) {
            named += Say(Text::spikeAt, {std::to_string(glitch.point), km});
        } else {
            named += Say(Text::spikePointsAt, {std::to_string(glitch.point), std::to_string(glitch.last), km});
        }
    }
    if (count > first.size()) named += "; " + Say(Text::moreGlitches);
    return Say(count == 1 ? one : many, {std::to_string(count), named});
}

// Tells the user what happened to file, GNU style: "tracks2plt: FILE: what
// happened", and the system's reason where it gave one; then what its
// figures say of it. A failed output is called standard output where it is.
void Report(const CString& file, const ConversionReport& report, const Options& options, bool standardOutput) {
    CString subject = report.file;  // the file that failed
    switch (report.status) {
    case ConversionStatus::converted: break;
    case ConversionStatus::cannotOpenInput: PrintProblem(subject, Text::cannotOpen, report.systemError); return;
    case ConversionStatus::cannotCreateOutput: PrintProblem(subject, Text::cannotCreate, report.systemError); return;
    case ConversionStatus::noTracks: break;
    case ConversionStatus::otherFormat:
        PrintErrorLine("tracks2plt: " + std::string(file) + ": " +
                       Say(Text::otherFormat, {TextFormatTitle(report.textFormat)}));
        return;
    case ConversionStatus::readError: PrintProblem(subject, Text::readError, report.systemError); return;
    case ConversionStatus::writeError:
        if (standardOutput) subject = Say(Text::standardOutput);
        PrintProblem(subject, Text::writeError, report.systemError);
        return;
    }
    const auto say = [&file](const std::string& text) {
        PrintErrorLine("tracks2plt: " + std::string(file) + ": " + text);
    };
    for (const FileWarning warning : WarningsOf(report)) {
        switch (warning) {
        case FileWarning::noTracks: PrintProblem(file, Text::noTracks); break;
        case FileWarning::emptyFile: say(Say(Text::emptyFile)); break;
        case FileWarning::shorterThanARecord:
            say(Say(Text::shorterThanARecord, {std::to_string(report.inputBytes), std::to_string(kTrackRecordSize)}));
            break;
        case FileWarning::bytesLeftOver: {
            const std::uint64_t left = report.BytesLeftOver();
            say(Say(left == 1 ? Text::byteLeftOver : Text::bytesLeftOver, {std::to_string(left)}));
            break;
        }
        }
    }
    if (report.status != ConversionStatus::converted) return;
    if (report.pointsLeftOut > 0) {
        say(Say(report.pointsLeftOut == 1 ? Text::pointLeftOut : Text::pointsLeftOut,
                {std::to_string(report.pointsLeftOut)}));
    }
    const GlitchReport& glitches = report.glitches;
    if (glitches.spikes > 0) say(Glitches(glitches.spikes, glitches.firstSpikes, Text::spike, Text::spikes));
    if (glitches.jumps > 0) say(Glitches(glitches.jumps, glitches.firstJumps, Text::jump, Text::jumps));
    if (options.track.dropSpikes && glitches.spikes > 0) {
        say(Say(glitches.spikePositions == 1 ? Text::spikePointLeftOut : Text::spikePointsLeftOut,
                {std::to_string(glitches.spikePositions)}));
    }
    if (options.track.breakAtJumps && glitches.jumps > 0) say(Say(Text::brokenAtJumps, {std::to_string(glitches.jumps)}));
    if (options.track.simplifyMetres > 0) {
        const std::uint64_t before = options.format == TrackFormat::plt ? report.PltPoints() : report.Positions();
        say(Say(Text::pointsKept, {std::to_string(report.pointsWritten), std::to_string(before), options.simplify}));
    }
}

// Each file into a file of its own beside it, or the one file into -o's,
// its track named by TrackName (standard output's as the file beside it).
int ConvertEach(const std::vector<CString>& files, const Options& options) {
    int status = kAllConverted;
    for (const CString& file : files) {
        const CString besideInput = MakeOutputPath(file, TrackFormatName(options.format));
        TrackTarget target{besideInput, CString(), false, options.format};
        if (options.output && std::strcmp(options.output, "-") == 0) {
            target.path = CString();
            target.standardOutput = true;
        } else if (options.output) {
            target.path = options.output;
        }
        target.description = TrackName(options.format, file, target.standardOutput ? besideInput : target.path);
        const ConversionReport report = ConvertTrackFileTo(file, target, options.track);
        Report(file, report, options, target.standardOutput);
        if (report.status != ConversionStatus::converted) status = kFileProblem;
        // A read or write error ends the whole batch, as in the Windows program.
        if (report.ReadOrWriteFailed()) break;
    }
    return status;
}

// Every file into the one document -o names, in the order MergeOrder gives:
// for GPX, whose files of one position are waypoints that go first, each
// file is read twice, a look for its positions and then its conversion.
int ConvertIntoOne(const std::vector<CString>& files, const Options& options) {
    const bool standardOutput = std::strcmp(options.output, "-") == 0;
    std::vector<std::uint64_t> positions(files.size(), 0);
    if (options.format == TrackFormat::gpx) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            positions[i] = ConvertTrackFileInto(files[i], nullptr, CString(), options.track).pointsWritten;
        }
    }
    const std::vector<std::size_t> order = MergeOrder(options.format, positions);

    // Created, the output would be emptied before it is read.
    for (const CString& file : files) {
        if (!standardOutput && IsSameFile(file, options.output)) {
            PrintProblem(options.output, Text::outputIsAnInput);
            return kFileProblem;
        }
    }
    CFileException error;
    CStdioFile output;
    const bool created = standardOutput ? output.OpenStandardOutput()
                                        : output.Open(options.output, CFile::modeCreate | CFile::modeWrite, &error);
    if (!created) {
        PrintProblem(error.m_strFileName, Text::cannotCreate, error.m_lOsError);
        return kFileProblem;
    }
    // Standard output has no name of its own: the PLT is named as the first
    // file's would be beside it.
    const CString name =
        standardOutput ? MakeOutputPath(files[0], TrackFormatName(options.format)) : CString(options.output);
    TrackDocument document(
        options.format, name, [&output](const char* text, std::size_t size) { output.WriteRaw(text, size); },
        options.track.breakAtJumps);
    int status = kAllConverted;
    for (const std::size_t i : order) {
        const ConversionReport report = ConvertTrackFileInto(files[i], &document, files[i], options.track);
        Report(files[i], report, options, standardOutput);
        if (report.status != ConversionStatus::converted) status = kFileProblem;
        if (report.ReadOrWriteFailed()) return status;
    }
    try {
        document.Finish();
        output.Close();
    } catch (const CFileException& writeError) {
        PrintProblem(standardOutput ? CString(Say(Text::standardOutput)) : writeError.m_strFileName, Text::writeError,
                     writeError.m_lOsError);
        return kFileProblem;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    const int parsed = ParseArguments(argc, argv, options);
    if (parsed != kGoOn) return parsed;

    int status = kAllConverted;
    const std::vector<CString> files = InputFiles(options.inputs, status);
    if (files.empty()) return status;
    const int converted =
        options.output && files.size() > 1 ? ConvertIntoOne(files, options) : ConvertEach(files, options);
    return converted != kAllConverted ? converted : status;
}
