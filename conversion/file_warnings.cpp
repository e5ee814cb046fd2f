#include "conversion/file_warnings.h"

std::vector<FileWarning> WarningsOf(const ConversionReport& report) {
    std::vector<FileWarning> warnings;
    if (report.status == ConversionStatus::otherFormat) return warnings;
    if (report.status == ConversionStatus::noTracks) warnings.push_back(FileWarning::noTracks);
    if (report.EmptyFile()) {
        warnings.push_back(FileWarning::emptyFile);
    } else if (report.ShortHeader()) {
        warnings.push_back(FileWarning::shorterThanARecord);
    }
    if (report.BytesLeftOver() > 0) warnings.push_back(FileWarning::bytesLeftOver);
    return warnings;
}

const char* FileWarningName(FileWarning warning) {
    switch (warning) {
    case FileWarning::noTracks: return "noTracks";
    case FileWarning::emptyFile: return "emptyFile";
    case FileWarning::shorterThanARecord: return "shorterThanARecord";
    case FileWarning::bytesLeftOver: return "bytesLeftOver";
    }
    return "";
}
