// Converting one file for the dialog: the conversion core's report told the
// user in the dialog's Russian message boxes.
#pragma once

#include "framework/cstring.h"

// Converts inputPath into MakeOutputPath(inputPath) beside it, which is also
// the PLT track description. A file that cannot be opened, an output that
// cannot be created and a file without tracks are each shown in a message
// box, after which the call returns. A read or write error throws
// CFileException (the framework's guard reports it); both files are closed
// by then, and the output keeps what was written before the error.
void ConvertTrackFile(CString inputPath);
