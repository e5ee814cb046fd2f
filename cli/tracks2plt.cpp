// tracks2plt: converts tracks.bin files into OziExplorer PLT files from the
// command line, exactly as the Windows program does, or into GPX, KML or
// GeoJSON from the same decoding.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/console.h"
#include "conversion/convert.h"
#include "framework/cfile.h"
#include "framework/message_box.h"
#include "quorvane_version.h"

namespace {

enum ExitStatus { kAllConverted = 0, kFileProblem = 1, kUsageError = 2 };

constexpr char kUsage[] = "Usage: tracks2plt [-f FORMAT] [-o PATH] FILE...\n";
constexpr char kHelp[] =
    "Convert tracks.bin track files into OziExplorer PLT track files,\n"
    "or into GPX, KML or GeoJSON tracks.\n"
    "\n"
    "Each FILE is written beside itself with \"_bin.plt\" in place of its extension\n"
    "(tracks.bin gives tracks_bin.plt); an existing file of that name is replaced.\n"
    "\n"
    "  -f, --format FORMAT\n"
    "                     write FORMAT: plt (the default), gpx, kml or geojson,\n"
    "                     with its extension in place of \"plt\" (tracks_bin.gpx);\n"
    "                     points with a latitude above 90 degrees, which GPX,\n"
    "                     KML and GeoJSON cannot hold, are left out, and their\n"
    "                     number is reported on standard error\n"
    "  -o, --output PATH  write the track of the single FILE to PATH instead;\n"
    "                     \"-\" writes it to standard output\n"
    "  -h, --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "\n"
    "Exit status: 0 when every file converted, 1 when any file had a problem\n"
    "(reported on standard error as FILE: message), 2 for a usage error.\n";
constexpr char kVersion[] = "tracks2plt (Quorvane) " QUORVANE_VERSION "\n";

struct Options {
    const char* output = nullptr;
    TrackFormat format = TrackFormat::plt;
    std::vector<const char*> files;
};

int UsageError(const char* problem, const char* argument) {
    std::fprintf(stderr, "tracks2plt: %s%s\n%sTry 'tracks2plt --help' for more information.\n", problem, argument,
                 kUsage);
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
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return kAllConverted;
        } else if (std::strcmp(arg, "--version") == 0) {
            std::fputs(kVersion, stdout);
            return kAllConverted;
        } else if (const OptionMatch output = MatchValueOption(argc, argv, i, 'o', "output", value);
                   output != OptionMatch::other) {
            if (output == OptionMatch::valueMissing) return UsageError("option requires an argument -- ", arg);
            if (options.output) return UsageError("more than one output given: ", value);
            options.output = value;
        } else if (const OptionMatch format = MatchValueOption(argc, argv, i, 'f', "format", value);
                   format != OptionMatch::other) {
            if (format == OptionMatch::valueMissing) return UsageError("option requires an argument -- ", arg);
            if (formatGiven) return UsageError("more than one format given: ", value);
            if (!ParseTrackFormat(value, options.format)) {
                return UsageError("FORMAT must be plt, gpx, kml or geojson, not ", value);
            }
            formatGiven = true;
        } else {
            return UsageError("unrecognized option ", arg);
        }
    }
    if (options.files.empty()) return UsageError("no FILE given", "");
    if (options.output && options.files.size() > 1) return UsageError("-o takes a single FILE", "");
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

}  // namespace

int main(int argc, char** argv) {
    Options options;
    const int parsed = ParseArguments(argc, argv, options);
    if (parsed >= 0) return parsed;

    const char* current = nullptr;
    SetMessagePresenter([&current](const char* text) { PrintErrorLine((CString(current) + ": " + text).GetString()); });

    int status = kAllConverted;
    for (const char* file : options.files) {
        current = file;
        try {
            std::uint64_t leftOut = 0;
            if (ConvertTrackFileTo(file, TargetFor(file, options), &leftOut) != ConversionResult::converted) {
                status = kFileProblem;
            }
            if (leftOut > 0) {
                const std::string count = std::to_string(leftOut);
                PrintErrorLine((CString(file) + ": " + count.c_str() +
                                (leftOut == 1 ? " point" : " points") + " with latitude above 90 degrees left out")
                                   .GetString());
            }
        } catch (const CFileException& error) {
            // As in the Windows program, an I/O error ends the whole batch.
            AfxMessageBox(error.GetErrorMessage());
            return kFileProblem;
        }
    }
    return status;
}
