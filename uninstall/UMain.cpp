// Entry point of unqnw, the uninstaller. Windows' Add/Remove Programs list
// starts it with the path of the undo log on its command line.
#include <windows.h>

#include "common/UUtils.h"
#include "uninstall/UUninstall.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // It runs with administrator rights from the installation's folder, where
  // no DLL that lies beside it may ever be loaded. The start-up code of the
  // units loads none, so this comes before anything else does.
  HardenDllSearch();
  try {
    return RunUninstaller(instance, GetCommandLineA());
  } catch (...) {
    return ueCutShort;  // nothing to report beyond what was shown; the replay did not end
  }
}
