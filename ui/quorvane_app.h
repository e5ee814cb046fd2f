// CQuorvaneApp: the application object of Quorvane.exe.
#pragma once

#include "framework/window/cwinapp.h"

class CQuorvaneApp : public CWinApp {
public:
    CQuorvaneApp() = default;

    // Prepares the framework, runs the main dialog and returns FALSE, so the
    // program ends when the dialog closes. With files or folders on the
    // command line, converts them instead and shows no dialog.
    BOOL InitInstance() override;

    DECLARE_MESSAGE_MAP()
};
