// CException: the base of the framework's exceptions, so that one guard can
// catch and report them all.
#pragma once

#include "framework/cstring.h"

class CException {
public:
    virtual ~CException() = default;

    // The English text that describes what went wrong.
    virtual CString GetErrorMessage() const = 0;

    // Shows GetErrorMessage() in a message box of type (MB_ICONSTOP and so on),
    // captioned with the application's name; returns the button pressed.
    // Defined by the window half: only the Windows program reports this way.
    int ReportError(unsigned type = 0) const;
};
