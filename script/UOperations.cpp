// What the operations share, and the control items' own operation.
#include "script/UOperations.h"

#include <algorithm>

#include "common/UUtils.h"
#include "script/UOpcodeRules.h"
#include "script/UScriptLog.h"
#include "undo/USystemFolders.h"

// An empty result means that there is no folder to hold the change to, and CheckChange then lets
// the path pass.
std::string ChangeRoot(const TRunContext& context, int32_t base) {
  if (base == bfRootPath) return context.RootPath;
  if (base == bfProductRoot || base == bfProductHelp) {
    const TBorlandProduct* row = CurrentRow(context);
    // Without the test for an empty RootFolder the result would be a bare "\Help", which is not
    // empty and would be taken for a real root.
    return row && !row->RootFolder.empty() ? row->RootFolder + "\\Help" : std::string();
  }
  return std::string();
}

// Returns 0 when the change may go on. On failure it appends to why, keeping what the caller
// already has there.
DWORD CheckChange(const TRunContext& context, int32_t base, const std::string& path, std::string& why) {
  std::string root = ChangeRoot(context, base), link;
  // A path outside the folder (none of the script's) is not this check's.
  if (root.empty() || !(CanonicalFolder(root) == CanonicalFolder(path) || FolderHolds(root, path))) return 0;
  // LeadsInside also fills link, which the message below needs.
  if (LeadsInside(ChangeRootOf(context, root), path, &link)) return 0;
  why += LinkLine(link, root);
  return ErrorLeadsElsewhere;
}

// Lists files directly in the folder, not in its subfolders, in lower case. Selection masks aren't
// tested, so files of unselected items are listed too.
std::vector<std::string> BlockFilesIn(const TOperationEnv& env, const std::string& folder) {
  // The block of an IDE ends with its closing selection item.
  std::vector<std::string> files;
  std::string canonical = CanonicalFolder(folder);
  // Starts after the running item: with Index 10 and the next siSelectProduct at 17, items 11 to
  // 16 are read.
  for (int32_t i = env.Index + 1; i < env.Count; ++i) {
    const TScriptItem& item = env.Items[i];
    const TOpcodeRule* rule = OpcodeRule(item.Opcode);
    if (!rule) continue;
    if (rule->SelectsIde) break;
    if (!rule->OwnsBlockFile) continue;
    std::string path = FullPath(env.Context, item);
    if (CanonicalFolder(FolderOf(path)) == canonical) files.push_back(LowerCase(path));
  }
  return files;
}

// Keeps one entry per path for its latest outcome: two failures leave one entry, and a later
// success removes it.
void NoteWrite(TOperationEnv& env, const std::string& path, bool written) {
  std::vector<std::string>& failed = env.Outcome.FailedWrites;
  std::string name = LowerCase(path);
  auto at = std::find(failed.begin(), failed.end(), name);
  // The erase invalidates at, but the next line tests written first and so doesn't use it.
  if (written && at != failed.end()) failed.erase(at);
  if (!written && at == failed.end()) failed.push_back(name);
}

// A path that was never noted gives false, the same as one written successfully.
bool WriteFailed(const TOperationEnv& env, const std::string& path) {
  const std::vector<std::string>& failed = env.Outcome.FailedWrites;
  return std::find(failed.begin(), failed.end(), LowerCase(path)) != failed.end();
}

int32_t OpSelectProduct(TOperationEnv& env, const TScriptItem& item) {
  env.Context.CurrentProduct = item.Value;
  return 0;
}
