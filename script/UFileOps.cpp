// The file and folder operations of the script runner. Each one reads its
// item, builds its paths with the shared helpers, sets its install-log line
// in one place and returns 0 or the system's error code.
#include <windows.h>

#include <vector>

#include "common/UHandles.h"
#include "common/UTypes.h"
#include "common/UUtils.h"
#include "common/UqnwStringList.h"
#include "script/UChangeRecords.h"
#include "script/UOperations.h"
#include "script/UScriptLog.h"
#include "undo/USystemFolders.h"

namespace {

// Another program holds the file open: it can be replaced only at the next
// restart.
bool HeldByAnother(DWORD code) { return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION; }

// A runtime package in the system folder is loaded by every program built
// with it that runs: such a copy is finished by the next restart instead.
bool InUseUntilRestart(const TScriptItem& item, DWORD code) {
  return item.Target && item.Target->Base == bfSystem && HeldByAnother(code);
}

// The two copy operations put a blank between the target and the ending.
std::string CopyMessage(const std::string& from, const std::string& to, bool ok) {
  return "Copying file: from " + from + " to " + to + " " + LogOutcome(ok);
}

// The folder of a mask as the names it lists are joined to it: with its
// separator, or nothing when the mask names no folder (the names are then
// taken in the current directory, where the mask itself was looked up).
std::string MaskFolder(const std::string& mask) {
  return mask.find('\\') == std::string::npos ? std::string() : FolderOf(mask) + "\\";
}

bool IsFolder(const WIN32_FIND_DATAA& entry) {
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Whether any directory entry, file or folder, matches path.
bool AnyEntryMatches(const std::string& path) {
  WIN32_FIND_DATAA entry;
  TFindHandle listing(FindFirstFileA(path.c_str(), &entry));
  return listing.Valid();
}

// Copies every file that mask lists from the folder from into the folder to,
// replacing existing files; stops at the first copy that fails. Folders,
// "." and ".." among them, are passed over: they are not files to copy.
DWORD CopyMatches(const std::string& mask, const std::string& from, const std::string& to) {
  WIN32_FIND_DATAA entry;
  TFindHandle listing(FindFirstFileA(mask.c_str(), &entry));
  if (!listing.Valid()) return 0;  // nothing matched
  do {
    if (IsFolder(entry)) continue;
    if (DWORD error = CopyFileStaged(from + entry.cFileName, to + entry.cFileName)) return error;
  } while (FindNextFileA(listing.Get(), &entry));
  return 0;
}

// The versions of payload resource n, read from a copy written under a
// unique name in the temporary-files folder (a fixed name there could be
// planted or swapped by another program); the copy is deleted on every path.
bool ResourceVersions(int32_t n, TFileVersions& versions) {
  TTempFile copy(FixedFolder(bfTemp), "qnw");
  if (!copy || ExtractResource(n, copy.Path()) != 0) return false;
  return GetFileVersions(copy.Path(), versions);
}

// Adds every line of from that into lacks, each at its sorted place, so that
// a sorted keyword file stays sorted and a second merge adds nothing. A
// missing file is an empty list; one that cannot be read or written (held
// open by a running IDE) is reported, and into is then left as it was.
bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// The merge in memory: merged is into with the lines of from that it lacks
// added; added holds exactly those lines, in their order.
DWORD PlanMerge(const std::string& from, const std::string& into, TqnwStringList& merged,
                std::vector<std::string>& added) {
  TqnwStringList lines;
  DWORD error = lines.LoadFromFile(from);
  if (error != 0 && !IsMissing(error)) return error;
  error = merged.LoadFromFile(into);
  if (error != 0 && !IsMissing(error)) return error;
  for (int32_t i = 0; i < lines.Count(); ++i) {
    std::string line = lines.Get(i);
    if (merged.IndexOf(line) != -1) continue;
    merged.Add(line);
    added.push_back(line);
  }
  return 0;
}

// The reference of this installation in the shared-file counts of a copy
// into the system folder, recorded first: a file that is there without a
// count has one user already, who keeps it after the removal.
DWORD AddSharedReference(TOperationEnv& env, const TScriptItem& item, const std::string& to) {
  DWORD count = 0;
  bool counted = ReadSharedCount(to, count);
  bool uncounted = !counted && GetFileAttributesA(to.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (DWORD error = WriteKeysMade(HKEY_LOCAL_MACHINE, SharedDllsKey, env.UndoLog)) return error;
  if (DWORD error = env.UndoLog.WriteSharedFile(item.Target->Base, item.Target->Path, uncounted)) return error;
  if (uncounted) count = 1;
  return WriteSharedCount(to, count + 1) ? 0 : ERROR_ACCESS_DENIED;
}

// Whether the item's payload resource is newer than the file it would
// replace (or that file has no version to compare).
bool IsNewerResource(const TRunContext& context, const TScriptItem& item) {
  TFileVersions installed, resource;
  if (!GetFileVersions(FullPath(context, item), installed)) return true;
  if (!ResourceVersions(item.Value, resource)) return true;
  // The product version decides; where it is the same, the file version
  // does: the uninstaller keeps its product version from release to release
  // and carries the release in its file version, so a later release's
  // uninstaller replaces the copy an earlier one left.
  if (resource.Product != installed.Product) return resource.Product > installed.Product;
  return resource.File > installed.File;
}

}  // namespace

int32_t OpCreateDirectory(TOperationEnv& env, const TScriptItem& item) {
  std::string path = FullPath(env.Context, item), why;
  DWORD code = CheckChange(env.Context, item.Base, path, why);
  if (code == 0) code = ForceDirectories(path);
  env.Message = "Creating directory: " + path + LogOutcome(code == 0) + why;
  return static_cast<int32_t>(code);
}

int32_t OpExtractFile(TOperationEnv& env, const TScriptItem& item) {
  std::string path = FullPath(env.Context, item), why;
  DWORD code = CheckChange(env.Context, item.Base, path, why);
  if (code == 0) code = ExtractResource(item.Value, path);
  // A file of the previous installation that another program holds (its
  // removal deletes it at the next restart) is written beside it and
  // replaced by that restart, which finishes the installation.
  if (HeldByAnother(code) && CheckChange(env.Context, item.Base, StagingPath(path), why) == 0) {
    code = ExtractResourceAtRestart(item.Value, path);
    env.Outcome.Restart |= code == 0;
  }
  env.Message = "Copying file: " + path + LogOutcome(code == 0) + why;
  NoteWrite(env, path, code == 0);
  return static_cast<int32_t>(code);
}

int32_t OpExtractIfMissing(TOperationEnv& env, const TScriptItem& item) {
  std::string path = FullPath(env.Context, item);
  if (!AnyEntryMatches(path)) return OpExtractFile(env, item);
  env.Message = "Copying file: " + path + LogAlready;
  return 0;
}

int32_t OpExtractIfNewer(TOperationEnv& env, const TScriptItem& item) {
  if (IsNewerResource(env.Context, item)) return OpExtractFile(env, item);
  env.Message = "Copying file: " + FullPath(env.Context, item) + LogAlready;
  return 0;
}

int32_t OpClearDirectory(TOperationEnv& env, const TScriptItem& item) {
  std::string path = FullPath(env.Context, item), why;
  // Only what an earlier installation could have written or built there
  // goes: the files that this block writes and builds. A file of the user's
  // stays, and nothing at all in an IDE's folder or one of Windows' own,
  // nor through a link.
  DWORD code = CheckChange(env.Context, item.Base, path, why);
  bool cleared = code == 0 && !HoldsIdeFolder(path, env.Context.Machine.Ides) &&
                 !IsProtectedFolder(path, env.Context.Machine.Folders);
  if (cleared) {
    for (const std::string& file : BlockFilesIn(env, path)) {
      DWORD attributes = GetFileAttributesA(file.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
      if (DWORD refused = CheckChange(env.Context, item.Base, file, why)) {
        code = refused;
        cleared = false;
        continue;
      }
      if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (!DeleteFileA(file.c_str())) cleared = false;
    }
  }
  // What could not be deleted shows in the log line only: the folder is
  // about to be filled anew, and a left-over file does not stop that. A
  // link, which the item leaves, fails it.
  env.Message = "Clearing directory: " + path + LogOutcome(cleared) + why;
  return static_cast<int32_t>(code);
}

int32_t OpSetCurrentDir(TOperationEnv& env, const TScriptItem& item) {
  // The items after it run there (Dispatch); the process's own current
  // folder is its caller's again once the item is done. The builds write
  // there: never through a link.
  std::string folder = FullPath(env.Context, item), why;
  if (DWORD code = CheckChange(env.Context, item.Base, folder, why)) {
    env.Message = "Setting current directory: " + folder + LogFail + why;
    return static_cast<int32_t>(code);
  }
  if (!SetCurrentDirectoryA(folder.c_str())) return static_cast<int32_t>(GetLastError());
  env.Context.CurrentDir = folder;
  return 0;
}

int32_t OpDeleteFile(TOperationEnv& env, const TScriptItem& item) {
  std::string path = FullPath(env.Context, item), why;
  // Through a link, DeleteFileA would delete what it leads to (under Wine).
  if (DWORD code = CheckChange(env.Context, item.Base, path, why)) {
    env.Message = "Deleting file: " + path + LogFail + why;
    return static_cast<int32_t>(code);
  }
  DeleteFileA(path.c_str());  // a file that is not there is as good as deleted
  env.Message = "Deleting file: " + path + LogSuccess;
  return 0;
}

int32_t OpDeleteFiles(TOperationEnv& env, const TScriptItem& item) {
  std::string mask = FullPath(env.Context, item), why;
  std::string folder = MaskFolder(mask);
  DWORD code = 0;
  WIN32_FIND_DATAA entry;
  TFindHandle listing(FindFirstFileA(mask.c_str(), &entry));
  if (listing.Valid()) {
    do {
      if (IsFolder(entry)) continue;
      std::string file = folder + entry.cFileName;
      if (DWORD refused = CheckChange(env.Context, item.Base, file, why)) code = refused;
      else DeleteFileA(file.c_str());
    } while (FindNextFileA(listing.Get(), &entry));
  }
  env.Message = "Deleting files: " + mask + LogOutcome(code == 0) + why;
  return static_cast<int32_t>(code);
}

int32_t OpCopyFile(TOperationEnv& env, const TScriptItem& item) {
  std::string from = FullPath(env.Context, item), why;
  std::string to = TargetPath(env.Context, item);
  // What is copied into the system folder is the file the text names, not
  // one that a link leads to.
  DWORD code = CheckChange(env.Context, item.Base, from, why);
  bool shared = item.Target && item.Target->Path && item.Target->Base == bfSystem;
  if (code == 0 && shared) code = AddSharedReference(env, item, to);
  // Through the staging name: a copy that fails half way (a full disk)
  // leaves the older file as it was, never a damaged one under its name.
  if (code == 0) code = CopyFileStaged(from, to);
  if (InUseUntilRestart(item, code)) {
    code = CopyFileAtRestart(from, to);
    env.Outcome.Restart |= code == 0;
  }
  env.Message = CopyMessage(from, to, code == 0) + why;
  return static_cast<int32_t>(code);
}

int32_t OpCopyFiles(TOperationEnv& env, const TScriptItem& item) {
  std::string mask = FullPath(env.Context, item);
  std::string target = FullPath2(env.Context, item);
  DWORD code = CopyMatches(mask, MaskFolder(mask), MaskFolder(target));
  env.Message = CopyMessage(mask, target, code == 0);
  return static_cast<int32_t>(code);
}

int32_t OpMergeFiles(TOperationEnv& env, const TScriptItem& item) {
  std::string from = FullPath(env.Context, item), why;
  std::string into = FullPath2(env.Context, item);
  // The keyword file is rewritten through its staging file: neither may
  // lead elsewhere.
  DWORD code = CheckChange(env.Context, item.Base2, into, why);
  if (code == 0) code = CheckChange(env.Context, item.Base2, StagingPath(into), why);
  TqnwStringList merged;
  std::vector<std::string> added;
  if (code == 0) code = PlanMerge(from, into, merged, added);
  // The lines it adds are recorded first, and only those: the removal takes
  // them out again and leaves every other line as it finds it. A file that
  // gains nothing is not rewritten.
  if (code == 0 && !added.empty() && item.Path2) code = env.UndoLog.WriteKeywordLines(item.Base2, item.Path2, added);
  if (code == 0 && !added.empty()) code = merged.SaveToFile(into);
  env.Message = "Merging files: " + from + ", " + into + LogOutcome(code == 0) + why;
  return static_cast<int32_t>(code);
}
