#include "framework/message_box.h"

#include <cstdio>
#include <utility>

namespace {

MessagePresenter& CurrentPresenter() {
    static MessagePresenter presenter = [](const char* text) { std::fprintf(stderr, "%s\n", text); };
    return presenter;
}

}  // namespace

int AfxMessageBox(const char* text) {
    CurrentPresenter()(text);
    return 1;
}

MessagePresenter SetMessagePresenter(MessagePresenter presenter) {
    return std::exchange(CurrentPresenter(), std::move(presenter));
}
