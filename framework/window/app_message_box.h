// Message boxes of the application: owned by the main window, captioned
// with the application's name. Used by AfxMessageBox and ReportError.
#pragma once

#include <windows.h>

namespace framework {

// Shows text in a message box of type (MB_OK | MB_ICONEXCLAMATION and so on),
// modal to the application's main window; returns the button pressed.
int AppMessageBox(const char* text, UINT type);

}  // namespace framework
