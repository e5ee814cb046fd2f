// AfxMessageBox: how the program tells the user about an expected failure.
//
// Every message goes through one replaceable presenter: the Windows program
// shows a message box, tracks2plt prints to stderr, tests collect the texts.
#pragma once

#include <functional>

using MessagePresenter = std::function<void(const char* text)>;

// Shows text with an OK button and the exclamation icon; returns when the
// user has closed it. Returns IDOK (1).
int AfxMessageBox(const char* text);

// Installs presenter for every later AfxMessageBox and returns the previous one.
// The initial presenter writes the text and a newline to stderr.
MessagePresenter SetMessagePresenter(MessagePresenter presenter);
