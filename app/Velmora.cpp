// The entry point: the command line is never read.
#include <windows.h>

#include "ui/Unit1.h"
#include "vcl/Forms.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    vcl::TApplication application;
    application.Initialize();
    application.CreateForm(Form1);
    application.Run();
    return application.ExitCode();  // 0, but after a start-up failure it reported
}
