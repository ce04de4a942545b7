// Entry point of pkgsetup: the command line decides between the parameter
// description, the extraction of the payload, the unattended installation
// and the installation wizard.
#include <windows.h>

#include "common/UUtils.h"
#include "script/UExtract.h"
#include "setup/UCommandLine.h"
#include "setup/USilentSetup.h"
#include "setup/UWizard.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // A setup program is often started from a Downloads folder, where no DLL
  // that lies beside it may ever be loaded. Nothing has loaded a DLL of its
  // own yet: the start-up code of the units reaches no further than
  // kernel32, and the window, drawing and shell libraries are delay-loaded
  // on a mode's first call into them.
  HardenDllSearch();
  ParseCommandLine(CommandLineArguments(GetCommandLineA()));
  if (Unattended.Silent) return RunSilentSetup();  // its own exit code; no window at all
  if (ShowParameters) {
    MessageBoxA(nullptr, ParametersDescription, "Parameters description", MB_OK);
  } else if (ExtractOnly) {
    ExtractPayload();
  } else {
    // Ends as the unattended installation would for the same outcome, so
    // that a script that starts the wizard can tell a cancel from an
    // installation.
    TWizard wizard;
    return WizardExitCode(wizard.Run(instance));
  }
  return 0;
}
