// Shows the launcher's notice of the kind given on the command line ("1", "2" or "3") modally,
// as the launcher does, and exits with the dialog's result. The screen dpi of the process is
// the prefix's LogPixels when it starts.
#include <windows.h>

#include <commctrl.h>

#include "framework/App.h"
#include "launcher/app/OrvoClipWarningDlg.h"

namespace {

class CNoticeHostApp : public CAppBase {
protected:
    bool InitInstance() override {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_LINK_CLASS | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&icc);
        COrvoClipWarningDlg notice(_wtoi(CommandLineArgs()));
        result_ = static_cast<int>(notice.DoModal(nullptr));
        return false;
    }
    int ExitInstance() override { return result_; }

private:
    int result_ = 0;
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int) {
    CNoticeHostApp app;
    return app.Run(instance, commandLine);
}
