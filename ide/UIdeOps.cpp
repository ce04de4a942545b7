// The IDE integration operations of the script runner.
#include "script/UScript.h"

std::string HelpFolder;

// Not written yet: each operation succeeds doing nothing.
int32_t TScript::OpCompilePackage() { return 0; }
int32_t TScript::OpCheckFile() { return 0; }
int32_t TScript::OpRegisterPackage() { return 0; }
int32_t TScript::OpAddSearchPath() { return 0; }
int32_t TScript::OpAppendText() { return 0; }
int32_t TScript::OpSetHelpFolder() { return 0; }
int32_t TScript::OpRegisterHelp() { return 0; }
int32_t TScript::OpCreateRegKey() { return 0; }
int32_t TScript::OpRegisterUninstall() { return 0; }
int32_t TScript::OpUninstallPrevious() { return 0; }
