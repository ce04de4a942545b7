// Entry point of pkgsetup: the command line decides between the parameter
// description, the extraction of the payload, the unattended installation
// and the installation wizard.
#include <windows.h>

#include "common/UUtils.h"
#include "script/UExtract.h"
#include "setup/UCommandLine.h"
#include "setup/UInstallFlow.h"
#include "setup/USilentSetup.h"
#include "setup/UWizard.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // A setup program is often started from a Downloads folder, where no DLL
  // that lies beside it may ever be loaded. Nothing has loaded a DLL of its
  // own yet: the start-up code of the units reaches no further than
  // kernel32, and the window, drawing and shell libraries are delay-loaded
  // on a mode's first call into them.
  HardenDllSearch();
  TInstallFlow flow(ParseCommandLine(CommandLineArguments(GetCommandLineA())));
  const TSetupSwitches& switches = flow.Switches();
  if (switches.Unattended.Silent) return RunSilentSetup(flow);  // no window at all
  if (switches.ShowParameters) {
    MessageBoxA(nullptr, ParametersText().c_str(), "Parameters description", MB_OK);
  } else if (switches.ExtractOnly) {
    ExtractPayload();
  } else {
    // Ends as the unattended installation would for the same outcome, so
    // that a script that starts the wizard can tell a cancel from an
    // installation.
    TWizard wizard(flow);
    wizard.Run(instance);
    return flow.ExitCode();
  }
  return 0;
}
