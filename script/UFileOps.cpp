// The file and folder operations of the script runner.
#include "script/UScript.h"

// Not written yet: each operation succeeds doing nothing.
int32_t TScript::OpCreateDirectory() { return 0; }
int32_t TScript::OpExtractFile() { return 0; }
int32_t TScript::OpExtractIfMissing() { return 0; }
int32_t TScript::OpExtractIfNewer() { return 0; }
bool TScript::IsNewerResource() { return true; }
int32_t TScript::OpClearDirectory() { return 0; }
int32_t TScript::OpSetCurrentDir() { return 0; }
int32_t TScript::OpDeleteFile() { return 0; }
int32_t TScript::OpDeleteFiles() { return 0; }
int32_t TScript::OpCopyFile() { return 0; }
int32_t TScript::OpCopyFiles() { return 0; }
int32_t TScript::OpMergeFiles() { return 0; }
