/*
 * Unpacks the script's payload below the current directory: sets the shared RootPath first, then
 * walks ScriptItems in table order, creating folders and writing resources for the copy-only
 * opcodes.
 */
#include "script/UExtract.h"

#include <windows.h>

#include "common/UUtils.h"
#include "script/UOpcodeRules.h"
#include "script/UScriptItems.h"

void ExtractPayload() {
  char folder[MAX_PATH + 1] = "";
  DWORD n = GetCurrentDirectoryA(sizeof folder, folder);
  // GetCurrentDirectoryA returns 0 on failure and the needed size, terminator included, when the
  // buffer is too small: a 300-character path gives 301, not below 261, so RootPath becomes empty.
  RootPath = n > 0 && n < sizeof folder ? folder : "";
  for (const TScriptItem& item : ScriptItems) {
    if (!RunsInCopyOnly(item.Opcode)) continue;
    if (item.Opcode == siCreateDirectory) ForceDirectories(FullPath(item));
    else if (item.Opcode == siExtractFile) ExtractResource(item.Value, FullPath(item));
  }
}
