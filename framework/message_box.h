// AfxMessageBox and CException::ReportError: how the program shows a message.
//
// Every message goes through one replaceable presenter: the Windows program's
// entry point installs one that shows a message box; tests collect the texts.
#pragma once

#include <functional>

// Shows text as a message box of type (Win32's MB_ values: buttons and icon)
// would; returns the button pressed.
using MessagePresenter = std::function<int(const char* text, unsigned type)>;

// Shows text with an OK button and, when type names no icon, the exclamation
// icon; returns when the user has closed it, with the button pressed.
int AfxMessageBox(const char* text, unsigned type = 0);

// Installs presenter for every later message and returns the previous one.
// The initial presenter writes the text and a newline to stderr.
MessagePresenter SetMessagePresenter(MessagePresenter presenter);

// The same, for a presenter that only takes the text (collects or silences
// it); the boxes it stands for return IDOK.
MessagePresenter SetMessagePresenter(std::function<void(const char* text)> presenter);
