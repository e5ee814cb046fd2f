/*
 * Runs one conversion and turns the status in its report into what the user sees. The output path
 * comes first, because both the target and its track name are built from it. Success stays silent,
 * four outcomes show one message box and return normally, and the two I/O errors leave as an
 * exception.
 */
#include "ui/convert_track_file.h"

#include "conversion/convert.h"
#include "framework/cfile.h"
#include "framework/message_box.h"

namespace {

constexpr char kMessageCannotOpenInput[] = "Не могу открыть файл для чтения";
constexpr char kMessageCannotOpenOutput[] = "Не могу открыть файл для вывода";
constexpr char kMessageNoTracks[] = "Треков в файле не содержится";
// Around the name of the text format a file picked by mistake is in ("GPX").
constexpr char kMessageOtherFormatBefore[] = "Это файл ";
constexpr char kMessageOtherFormatAfter[] = ", а не tracks.bin";

}  // namespace

void ConvertTrackFile(CString inputPath) {
    const CString outputPath = MakeOutputPath(inputPath);
    const ConversionReport report =
        ConvertTrackFileTo(inputPath, TrackTarget{outputPath, TrackName(TrackFormat::plt, inputPath, outputPath)});
    // There is no default, so a status without a case here would return silently, just as
    // converted does.
    switch (report.status) {
    case ConversionStatus::converted: break;
    case ConversionStatus::cannotOpenInput: AfxMessageBox(kMessageCannotOpenInput); break;
    case ConversionStatus::cannotCreateOutput: AfxMessageBox(kMessageCannotOpenOutput); break;
    case ConversionStatus::noTracks: AfxMessageBox(kMessageNoTracks); break;
    case ConversionStatus::otherFormat:
        // Starting from a CString makes each + join text; a title of "GPX" gives "Это файл GPX, а
        // не tracks.bin".
        AfxMessageBox(CString(kMessageOtherFormatBefore) + TextFormatTitle(report.textFormat) + kMessageOtherFormatAfter);
        break;
    // Both errors share one throw that drops the status, so only the report's cause, system error
    // and file can tell them apart.
    case ConversionStatus::readError:
    case ConversionStatus::writeError: throw CFileException(report.cause, report.systemError, report.file);
    }
}
