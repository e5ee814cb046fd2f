/*
 * Routes messages and exception reports through one process-wide std::function, which a caller can
 * swap and later restore from the value returned.
 */
#include "framework/message_box.h"

#include <cstdio>
#include <utility>

#include "framework/cexception.h"

namespace {

constexpr int kIdOk = 1;

// The function-local static is built on first use, so a presenter can be set or called even during
// static initialization elsewhere.
MessagePresenter& CurrentPresenter() {
    static MessagePresenter presenter = [](const char* text, unsigned) {
        std::fprintf(stderr, "%s\n", text);
        return kIdOk;
    };
    return presenter;
}

}  // namespace

int AfxMessageBox(const char* text, unsigned type) { return CurrentPresenter()(text, type); }

int CException::ReportError(unsigned type) const { return AfxMessageBox(GetErrorMessage(), type); }

MessagePresenter SetMessagePresenter(MessagePresenter presenter) {
    return std::exchange(CurrentPresenter(), std::move(presenter));
}

MessagePresenter SetMessagePresenter(std::function<void(const char* text)> presenter) {
    return SetMessagePresenter([presenter = std::move(presenter)](const char* text, unsigned) {
        presenter(text);
        return kIdOk;
    });
}
