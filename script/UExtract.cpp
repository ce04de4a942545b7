/*
 * Walks the script's items in table order; each opcode's rule decides whether a folder is made, a
 * payload resource written or nothing done.
 */
#include "script/UExtract.h"

#include <windows.h>

#include "common/UUtils.h"
#include "script/UOpcodeRules.h"
#include "script/UScriptItems.h"

// RootPath is left empty when the current directory cannot be read or does not fit the buffer.
void ExtractPayload() {
  char folder[MAX_PATH + 1] = "";
  DWORD n = GetCurrentDirectoryA(sizeof folder, folder);
  TRunContext here;  // the installation's layout, with the current folder as its destination
  here.RootPath = n > 0 && n < sizeof folder ? folder : "";
  for (const TScriptItem& item : ScriptItems) {
    const TOpcodeRule* rule = OpcodeRule(item.Opcode);
    switch (rule ? rule->Extraction : exNothing) {
      case exFolder: ForceDirectories(FullPath(here, item)); break;
      case exPayload: ExtractResource(item.Value, FullPath(here, item)); break;
      case exNothing: break;
    }
  }
}
