// tracks2plt: converts tracks.bin files into OziExplorer PLT files from the
// command line, exactly as the Windows program does.
#include <cstdio>
#include <cstring>
#include <vector>

#include "cli/console.h"
#include "conversion/convert.h"
#include "framework/cfile.h"
#include "framework/message_box.h"
#include "quorvane_version.h"

namespace {

enum ExitStatus { kAllConverted = 0, kFileProblem = 1, kUsageError = 2 };

constexpr char kUsage[] = "Usage: tracks2plt [-o PATH] FILE...\n";
constexpr char kHelp[] =
    "Convert tracks.bin track files into OziExplorer PLT track files.\n"
    "\n"
    "Each FILE is written beside itself with \"_bin.plt\" in place of its extension\n"
    "(tracks.bin gives tracks_bin.plt); an existing file of that name is replaced.\n"
    "\n"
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
    std::vector<const char*> files;
};

int UsageError(const char* problem, const char* argument) {
    std::fprintf(stderr, "tracks2plt: %s%s\n%sTry 'tracks2plt --help' for more information.\n", problem, argument,
                 kUsage);
    return kUsageError;
}

// Parses argv into options; returns -1 to go on, or the status to exit with.
int ParseArguments(int argc, char** argv, Options& options) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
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
        } else if (std::strcmp(arg, "-o") == 0 || std::strcmp(arg, "--output") == 0 ||
                   std::strncmp(arg, "--output=", 9) == 0 || std::strncmp(arg, "-o", 2) == 0) {
            const char* value = nullptr;
            if (std::strncmp(arg, "--output=", 9) == 0) {
                value = arg + 9;
            } else if (arg[1] == 'o' && arg[2] != '\0') {
                value = arg + 2;
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                return UsageError("option requires an argument -- ", arg);
            }
            if (options.output) return UsageError("more than one output given: ", value);
            options.output = value;
        } else {
            return UsageError("unrecognized option ", arg);
        }
    }
    if (options.files.empty()) return UsageError("no FILE given", "");
    if (options.output && options.files.size() > 1) return UsageError("-o takes a single FILE", "");
    return -1;
}

PltTarget TargetFor(const char* file, const char* output) {
    if (!output) {
        const CString path = MakeOutputPath(file);
        return PltTarget{path, path};
    }
    if (std::strcmp(output, "-") == 0) return PltTarget{CString(), MakeOutputPath(file), true};
    return PltTarget{output, output};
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
            if (ConvertTrackFileTo(file, TargetFor(file, options.output)) != ConversionResult::converted) {
                status = kFileProblem;
            }
        } catch (const CFileException& error) {
            // As in the Windows program, an I/O error ends the whole batch.
            AfxMessageBox(error.GetErrorMessage());
            return kFileProblem;
        }
    }
    return status;
}
