// Velmora whose two handlers fail on request, for the end-to-end test of how a failure is
// reported: a press fails while the first name is "失败" (fail), the close while it is "关闭失败"
// (the close fails). Otherwise it is the program as shipped.
#include <windows.h>

#include <stdexcept>

#include "ui/Unit1.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    vcl::TApplication application;
    application.Initialize();
    application.CreateForm(Form1);
    if (Form1) {
        Form1->FlatButton1->OnClick = [press = Form1->FlatButton1->OnClick](vcl::TObject& sender) {
            if (Form1->FlatEdit1->Text() == L"\u5931\u8D25") throw std::runtime_error("测试：按下失败");
            press(sender);
        };
        Form1->OnClose = [close = Form1->OnClose](vcl::TObject& sender, vcl::TCloseAction& action) {
            if (Form1->FlatEdit1->Text() == L"\u5173\u95ED\u5931\u8D25") throw std::runtime_error("测试：关闭失败");
            close(sender, action);
        };
    }
    application.Run();
    return application.ExitCode();
}
