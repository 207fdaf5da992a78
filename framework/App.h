#pragma once
#include <windows.h>

#include <vector>

// Windows and dialogs that want to see messages before they are dispatched (accelerators,
// keys the dialog manager would otherwise eat) register one of these with the application.
class CMessageFilter {
public:
    virtual ~CMessageFilter() = default;
    // True when the message was consumed and must not be dispatched.
    virtual bool PreTranslateMessage(MSG& msg) = 0;
};

// The application object: one per process. InitInstance returns false for one-shot runs,
// in which case ExitInstance's result becomes the exit code.
class CAppBase {
public:
    CAppBase();
    virtual ~CAppBase();
    CAppBase(const CAppBase&) = delete;
    CAppBase& operator=(const CAppBase&) = delete;

    static CAppBase* Instance() { return instance_; }

    // The exit code of a program ended by an exception that reached Run.
    static constexpr int kUnexpectedFailure = 255;

    int Run(HINSTANCE instance, const wchar_t* commandLine);

    HINSTANCE ModuleInstance() const { return hinstance_; }
    const wchar_t* CommandLineArgs() const { return commandLine_; }

    void AddMessageFilter(CMessageFilter* filter);
    void RemoveMessageFilter(CMessageFilter* filter);
    // Offers the message to the registered filters, newest first.
    bool PreTranslateMessage(MSG& msg);

    // A plain message loop that honours the filters. Returns the WM_QUIT code.
    int RunMessageLoop();

protected:
    virtual bool InitInstance() = 0;
    virtual int ExitInstance() { return 0; }

private:
    static CAppBase* instance_;
    HINSTANCE hinstance_ = nullptr;
    const wchar_t* commandLine_ = L"";
    std::vector<CMessageFilter*> filters_;
};
