// Resource ids of Quorvane.exe, shared by the resource script and ui/.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_QUORVANE_DIALOG 102
#define IDR_MAINFRAME 128
#define IDC_CONVERT 1000

// The system-menu command that opens the About box. System-menu commands
// must have their low four bits clear.
#define IDM_ABOUTBOX 0x0010

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
