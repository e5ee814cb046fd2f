// CException: the base of the framework's exceptions, so that one guard can
// catch and report them all.
#pragma once

#include "framework/cstring.h"

class CException {
public:
    virtual ~CException() = default;

    // The English text that describes what went wrong.
    virtual CString GetErrorMessage() const = 0;

    // Shows GetErrorMessage() with AfxMessageBox (message_box.h) as a box of
    // type (MB_ICONSTOP and so on); returns the button pressed.
    int ReportError(unsigned type = 0) const;
};
