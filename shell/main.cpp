// The program Velvix.
#include "effects/ProjectFile.h"
#include "shell/Application.h"
#include "shell/MainWindow.h"

int main(int argc, char** argv) {
  vx::InstallExtractFolderCleanup();
  return vx::RunProgram(argc, argv, []() -> QWidget* {
    auto* window = new vx::TMainWindow;
    window->StartupChecks = [window] { window->RunStartupChecks(); };
    if (!window->Start()) {
      delete window;  // closed on the start screen: nothing of the window is used afterwards
      return nullptr;
    }
    return window;
  });
}
