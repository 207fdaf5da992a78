#include "framework/App.h"

#include <algorithm>

CAppBase* CAppBase::instance_ = nullptr;

CAppBase::CAppBase() {
    instance_ = this;
}

CAppBase::~CAppBase() {
    if (instance_ == this)
        instance_ = nullptr;
}

int CAppBase::Run(HINSTANCE instance, const wchar_t* commandLine) {
    hinstance_ = instance;
    commandLine_ = commandLine ? commandLine : L"";
    // The program's outermost frame: whatever is thrown up to here ends the program with a
    // failure code after the usual clean-up, instead of leaving the runtime to abort it. A
    // program that did not start ends with ExitInstance's code.
    int code = kUnexpectedFailure;
    bool started = false;
    try {
        started = InitInstance();
        if (started)
            code = RunMessageLoop();
    } catch (...) {
        started = true;
        code = kUnexpectedFailure;
    }
    try {
        const int exitCode = ExitInstance();
        if (!started)
            code = exitCode;
    } catch (...) {
    }
    return code;
}

void CAppBase::AddMessageFilter(CMessageFilter* filter) {
    filters_.push_back(filter);
}

void CAppBase::RemoveMessageFilter(CMessageFilter* filter) {
    filters_.erase(std::remove(filters_.begin(), filters_.end(), filter), filters_.end());
}

bool CAppBase::PreTranslateMessage(MSG& msg) {
    // Iterate over a copy: a filter may remove itself while handling the message.
    const std::vector<CMessageFilter*> filters(filters_.rbegin(), filters_.rend());
    for (CMessageFilter* filter : filters) {
        if (filter->PreTranslateMessage(msg))
            return true;
    }
    return false;
}

int CAppBase::RunMessageLoop() {
    MSG msg;
    for (;;) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1)
            return got == 0 ? static_cast<int>(msg.wParam) : -1;
        if (PreTranslateMessage(msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}
