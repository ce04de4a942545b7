// Writes what pkgsetup.exe /X writes, in its order, for the limit writer and
// the NSIS script of the benchmark (tools/bench.sh):
//   D <folder>             a folder, relative to the current one
//   F <resource> <file>    a payload resource written to a file
//
//   bench-list OUTPUT
#include <cstdio>
#include <string>

#include "common/UTypes.h"
#include "script/UOpcodeRules.h"
#include "script/UScriptItems.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) return 1;
  TRunContext here;  // no destination: paths relative to the folder that is written into
  for (const TScriptItem& item : ScriptItems) {
    if (!RunsInCopyOnly(item.Opcode)) continue;
    std::string path = FullPath(here, item);
    if (item.Opcode == siCreateDirectory && !path.empty()) std::fprintf(out, "D %s\n", path.c_str());
    if (item.Opcode == siExtractFile) std::fprintf(out, "F %d %s\n", static_cast<int>(item.Value), path.c_str());
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
