// The program entry: the application object, the main window, the loop.
#include <windows.h>

#include <exception>

#include "core/fault_messages.h"
#include "core/text_format.h"
#include "ui/Unit1.h"
#include "ui/vcl/application.h"
#include "win32/leftover_installer.h"
#include "win32/module_resource.h"
#include "win32/program_folder.h"
#include "win32/utf8.h"
#include "win32/win32_texts.h"
#include "win32/windows_executor.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    using brinlo::vcl::Application;
    // The steps name the Brinlo folders relative to the current directory,
    // and they lie beside the program however it was started. Should this
    // fail, the first copy step says what it could not find.
    brinlo::win32::EnterProgramFolder();
    brinlo::TForm1* Form1 = nullptr;
    try {
        Application().Initialize();
        Application().CreateForm(Form1);
    } catch (const std::exception& error) {
        // A broken window description is a fault of the build; say what it is.
        MessageBoxW(nullptr, brinlo::win32::Widen(error.what()).c_str(), L"Project1",
                    MB_OK | MB_ICONERROR);
        return 1;
    }
    // Installers an earlier run was kept from deleting go before anything else.
    if (const auto payload = brinlo::win32::ModuleResource(brinlo::win32::kInstallerResourceType,
                                                           brinlo::win32::kInstallerResourceName)) {
        const auto removed = brinlo::win32::RemoveLeftoverInstallers(*payload);
        if (!removed.empty()) {
            Form1->Show();
            Application().MessageBox(brinlo::FormatText(brinlo::win32::texts::kLeftoverRemoved,
                                                        {{"list", brinlo::NamedPaths(removed)}}),
                                     brinlo::win32::texts::kLeftoverCaption,
                                     MB_OK | MB_ICONINFORMATION);
        }
    }
    return Application().Run();
}
