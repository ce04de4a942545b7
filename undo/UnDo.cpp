#include "undo/UnDo.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "common/UHandles.h"
#include "common/UUtils.h"
#include "ide/UConst.h"
#include "undo/USystemFolders.h"
#include "undo/UUndoLogWriter.h"
#include "undo/UUndoProfiles.h"

const char* const OwnRunFiles[] = {UninstallerName, "install.log", UninstallLeftName, nullptr};

namespace {

// The folder of a record's Base. The IDE folders need a current IDE whose
// root folder is known; without one the record names nothing, instead of a
// path relative to the current directory or drive.
bool RecordFolder(int32_t base, const TUndoContext& context, std::string& folder) {
  folder.clear();
  if (base == 0) return true;  // the text is used as it stands
  if (base == bfProductRoot || base == bfProductHelp) {
    const TBorlandProduct* row = CurrentRow(context.Run);
    if (!row || row->RootFolder.empty()) return false;
  }
  folder = GetBaseFolder(context.Run, base);
  return !folder.empty();
}

// The path of the record; empty when it names nothing. A path that holds a
// NUL byte would reach Win32 cut at it, a shorter path than the record
// names: it names nothing either.
std::string RecordPath(const TUndoRecord& record, const TUndoContext& context) {
  std::string folder;
  if (!RecordFolder(record.Base, context, folder)) return std::string();
  std::string path = JoinPath(folder, record.Text);
  return path.find('\0') == std::string::npos ? path : std::string();
}

void Leave(TUndoContext& context, const std::string& what, TLeftReason reason, DWORD error = 0) {
  context.Outcome.Leave(what, reason, error);
}

// A link met on the way of a change: it stays, and what it leads to, once
// listed.
void LeaveLink(TUndoContext& context, const std::string& link) {
  if (!context.Outcome.Lists(link)) Leave(context, link, lrLink);
}

// Whether a change at path stays inside root (LeadsInside); a link on its
// way is left and listed.
bool ChangeStaysInside(const std::string& root, const std::string& path, TUndoContext& context) {
  std::string link;
  if (!root.empty() && LeadsInside(ChangeRootOf(context.Run, root), path, &link)) return true;
  LeaveLink(context, link.empty() ? path : link);
  return false;
}

// The help folder of the current IDE, where its help files and caches lie.
std::string HelpFolderOf(const TBorlandProduct& row) { return row.RootFolder + "\\Help"; }

// The folder that the changes of the destination's records stay inside:
// the destination (the replay acts on a file only when it has one), else
// the folder the run context names.
std::string DestinationRoot(const TUndoContext& context) {
  return context.Destination.empty() ? context.Run.RootPath : context.Destination;
}

// The folder that a record's change must stay inside: the current IDE's
// help folder for its help files and caches, the destination for the rest.
std::string ChangeRoot(const TUndoRecord& record, const TUndoContext& context) {
  if (record.Base == bfProductRoot || record.Base == bfProductHelp) {
    const TBorlandProduct* row = CurrentRow(context.Run);
    return row && !row->RootFolder.empty() ? HelpFolderOf(*row) : std::string();
  }
  return DestinationRoot(context);
}

// The outcome of an action that failed with error: what stays is noted, and
// the error is the action's result.
int32_t NotRemoved(TUndoContext& context, const std::string& what, DWORD error) {
  if (error == 0) error = ERROR_GEN_FAILURE;
  Leave(context, what, lrNotRemoved, error);
  return static_cast<int32_t>(error);
}

bool IsGone(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Held open or loaded by a running program: Windows deletes it at the next
// restart instead.
bool IsInUse(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_USER_MAPPED_FILE;
}

// Deletes path at the next restart; 0 or the error.
DWORD DeleteAtRestart(const std::string& path) {
  return MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) ? 0 : GetLastError();
}

bool IsLinkAttributes(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

// Whether a folder holds nothing but files that wait for the next restart
// (context's outcome); false for an empty folder and one that cannot be
// listed.
bool HoldsOnlyRestartFiles(const std::string& folder, const TUndoContext& context) {
  WIN32_FIND_DATAA entry;
  TFindHandle listing(FindFirstFileA((folder + "\\*").c_str(), &entry));
  if (!listing.Valid()) return false;
  bool any = false;
  do {
    std::string name = entry.cFileName;
    if (name == "." || name == "..") continue;
    if (!context.Outcome.WaitsForRestart(folder + "\\" + name)) return false;
    any = true;
  } while (FindNextFileA(listing.Get(), &entry));
  return any;
}

bool IsKept(const std::string& folder, const TUndoContext& context) {
  std::string canonical = CanonicalFolder(folder);
  return std::find(context.KeptFolders.begin(), context.KeptFolders.end(), canonical) != context.KeptFolders.end();
}

// The staging files of the IDE's help-file slots 1..3 in folder: a rewrite
// of one of them that was cut short (the removal killed, or the setup
// program killed while it merged or appended) leaves at most these. Only
// these exact names are deleted.
void RemoveHelpStaging(const TBorlandProduct& row, const std::string& folder, TUndoContext& context) {
  for (int32_t slot = 1; slot <= 3; ++slot) {
    std::string helpFile = row.HelpFile(slot);
    if (helpFile.empty()) continue;
    std::string staging = StagingPath(JoinPath(folder, helpFile));
    if (GetFileAttributesA(staging.c_str()) == INVALID_FILE_ATTRIBUTES) continue;  // a link leading nowhere aside
    if (ChangeStaysInside(folder, staging, context)) DeleteFileA(staging.c_str());
  }
}

// Cuts a file to its first size bytes in place; refused, as a rewrite is,
// while another program holds the file open.
void CutFile(const std::string& path, std::size_t size) {
  TFileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                               nullptr));
  if (file) TruncateFile(file.Get(), size);
}

// 0-based position of the first ';'-separated entry of list that equals
// entry; npos when none does.
std::size_t FindEntry(const std::string& list, const std::string& entry) {
  std::size_t start = 0;
  for (;;) {
    std::size_t end = list.find(';', start);
    std::size_t length = (end == std::string::npos ? list.size() : end) - start;
    if (length == entry.size() && list.compare(start, length, entry) == 0) return start;
    if (end == std::string::npos) return std::string::npos;
    start = end + 1;
  }
}

// Deletes a key with its subtree and the ancestors that it leaves empty
// (DeleteRegKeyTree). A removal cut short after the key went but before its
// ancestors did leaves them empty: when the key is gone already, each
// ancestor that holds nothing at all goes now, nearest first, a first-level
// key never, nor keep, as the whole removal would have done.
void DeleteKeyAndEmptyParents(HKEY root, const std::string& key, const std::string& keep = std::string()) {
  if (!DeleteRegKeyTree(root, key, keep)) DeleteEmptyRegParents(root, key, keep);
}

bool KeyExists(HKEY root, const std::string& key) {
  TRegKey handle;
  return RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, handle.Out()) == ERROR_SUCCESS;
}

// Deletes a key as DeleteKeyAndEmptyParents does; a key that stays is noted.
int32_t RemoveKey(HKEY root, const std::string& key, const std::string& keep, TUndoContext& context) {
  DeleteKeyAndEmptyParents(root, key, keep);
  if (!KeyExists(root, key)) return 0;
  return NotRemoved(context, "registry key " + key, ERROR_ACCESS_DENIED);
}

bool ValueExists(HKEY root, const std::string& key, const std::string& name) {
  TRegKey handle;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, handle.Out()) != ERROR_SUCCESS) return false;
  return RegQueryValueExA(handle.Get(), name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

int32_t RemoveValue(HKEY root, const std::string& key, const std::string& name, TUndoContext& context) {
  if (DeleteRegValue(root, key, name) || !ValueExists(root, key, name)) return 0;
  return NotRemoved(context, "registry value " + key + "\\" + name, ERROR_ACCESS_DENIED);
}

// The search path of the user registry root.
int32_t RemoveFromSearchPath(HKEY root, const TBorlandProduct& row, const std::string& folder,
                             TUndoContext& context) {
  std::string value;
  if (!ReadRegString(root, row.LibraryKey(), row.SearchPathValue(), value)) return 0;
  if (!RemoveSearchPathEntry(value, folder)) return 0;
  if (WriteRegString(root, row.LibraryKey(), row.SearchPathValue(), value)) return 0;
  return NotRemoved(context, folder + " in the search path of " + row.Name, ERROR_ACCESS_DENIED);
}

bool HasWildcard(const std::string& path) { return path.find_first_of("*?") != std::string::npos; }

bool SameFolder(const std::string& a, const std::string& b) {
  std::string ca = CanonicalFolder(a);
  return !ca.empty() && ca == CanonicalFolder(b);
}

// Inside the destination (not the destination itself), and not through a
// wildcard.
bool InsideDestination(const std::string& path, const TUndoContext& context) {
  return !context.Destination.empty() && !path.empty() && !HasWildcard(path) &&
         FolderHolds(context.Destination, path);
}

// The help index caches that the script deletes: a ".gid" file directly in
// the current IDE's Help folder.
bool IsHelpCache(const std::string& path, const TUndoContext& context) {
  const TBorlandProduct* row = CurrentRow(context.Run);
  if (!row || row->RootFolder.empty() || path.empty() || HasWildcard(path)) return false;
  std::string lower = LowerCase(path);
  return lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".gid") == 0 &&
         SameFolder(FolderOf(path), HelpFolderOf(*row));
}

// Whether a record's path can ever be acted on: a name that Windows holds
// as the record writes it, within the longest path; a record that no run
// could carry out is skipped and listed, never left waiting for a run that
// would finish it.
bool CanBeCarriedOut(const TUndoRecord& record, const std::string& path) {
  return IsHoldablePath(record.Text) && !path.empty() && path.size() <= MaxPathLength;
}

// The product record in the product's key names this destination (its
// RootDir), or there is none yet (an installation cut short before its
// end): another installation's record is not this removal's to take.
bool ProductRecordIsThisOne(const TUndoContext& context) {
  std::string rootDir;
  if (!ReadRegString(HKEY_LOCAL_MACHINE, ProductRegKey, "RootDir", rootDir)) return true;
  std::string recorded = CanonicalFolder(rootDir);
  return !recorded.empty() && recorded == CanonicalFolder(context.Run.RootPath);
}

bool IsScriptHelpText(const TUndoRecord& record) {
  return record.Base == bfProductHelp && record.Value >= 1 && record.Value <= 3 &&
         (record.Text == HelpIndexText || record.Text == HelpLinkText);
}

// The Windows help value of one of the product's help files, naming a
// folder inside the destination (or no value at all: nothing to do).
bool IsProductHelpValue(const TUndoRecord& record, const TUndoContext& context) {
  if (LowerCase(record.Text) != HelpFileName && LowerCase(record.Text) != HelpContentsName) return false;
  std::string folder;
  if (!ReadRegString(HKEY_LOCAL_MACHINE, WindowsHelpKey, record.Text, folder)) return true;
  return !context.Destination.empty() &&
         (SameFolder(folder, context.Destination) || FolderHolds(context.Destination, folder));
}

// The Add/Remove Programs entry of this product, and of the installation
// whose log this is: an entry that names another log belongs to another
// installation of the product, which this removal must leave removable.
bool IsOwnEntry(const TUndoContext& context) {
  if (!IsPlainKeyName(context.UninstallKey) || LowerCase(context.UninstallKey) != UninstallKeyName) return false;
  std::string command;
  if (!ReadRegString(HKEY_LOCAL_MACHINE, UninstallEntryKey(context.UninstallKey), "UninstallString", command))
    return true;  // gone already, or never written: nothing of anybody else's
  std::string lower = LowerCase(command);
  std::string log = LowerCase(context.LogPath);
  return !log.empty() && lower.size() >= log.size() &&
         (lower.compare(lower.size() - log.size(), log.size(), log) == 0 ||
          (lower.size() > log.size() && lower.back() == '"' &&
           lower.compare(lower.size() - log.size() - 1, log.size(), log) == 0));
}

bool IsParentOfDestination(const std::string& folder, const TUndoContext& context) {
  return !context.Destination.empty() && FolderHolds(folder, context.Destination) &&
         !IsMachineFolder(folder, context.Run.Machine);
}

HKEY RecordRoot(const TUndoRecord& record) {
  return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<uint32_t>(record.Value)));
}

// The parts of a keyword record's text: the file's name, then each line.
std::vector<std::string> KeywordRecordLines(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find("\r\n", start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 2;
  }
}

// The length of the line end at p of text (CR LF, LF or CR), 0 at none.
std::size_t LineEndAt(const std::string& text, std::size_t p) {
  if (p >= text.size()) return 0;
  if (text.compare(p, 2, "\r\n") == 0) return 2;
  return text[p] == '\n' || text[p] == '\r' ? 1 : 0;
}

// Takes the first whole line equal to line (byte for byte) out of text,
// with its line end; a last line without one takes the line end before it.
void RemoveWholeLine(std::string& text, const std::string& line) {
  if (line.empty()) return;
  for (std::size_t p = text.find(line); p != std::string::npos; p = text.find(line, p + 1)) {
    bool starts = p == 0 || text[p - 1] == '\n' || text[p - 1] == '\r';
    std::size_t after = p + line.size();
    std::size_t end = LineEndAt(text, after);
    if (!starts || (end == 0 && after != text.size())) continue;
    if (end == 0 && p > 0) {
      std::size_t before = p >= 2 && text.compare(p - 2, 2, "\r\n") == 0 ? 2 : 1;
      text.erase(p - before, line.size() + before);
    } else {
      text.erase(p, line.size() + end);
    }
    return;
  }
}

// The keys that an installation of this product makes under
// HKEY_LOCAL_MACHINE: the product key and the maker's key above it, the
// Windows help key and the shared-file counts' key.
bool IsKeyTheProductMakes(const std::string& key) {
  std::string lower = LowerCase(key);
  for (const std::string& own : {std::string(ProductRegKey), FolderOf(ProductRegKey), std::string(WindowsHelpKey),
                                 std::string(SharedDllsKey)})
    if (lower == LowerCase(own)) return true;
  return false;
}

// A runtime package that the script copies into the system folder.
bool IsRuntimePackageName(const std::string& name) {
  for (const TIdeDescriptor& ide : IdeDescriptors)
    if (ide.RuntimePackage && LowerCase(name) == LowerCase(ide.RuntimePackage)) return true;
  return false;
}

}  // namespace

void TRemovalOutcome::Leave(const std::string& what, TLeftReason reason, DWORD error) {
  FThings.push_back({what, reason, error});
  std::string canonical = CanonicalFolder(what);
  if (canonical.empty()) return;
  if (reason == lrAtRestart) FAtRestart.insert(canonical);
  FListed.insert(std::move(canonical));
}

bool TRemovalOutcome::Lists(const std::string& path) const {
  std::string canonical = CanonicalFolder(path);
  return !canonical.empty() && FListed.count(canonical) > 0;
}

bool TRemovalOutcome::WaitsForRestart(const std::string& path) const {
  std::string canonical = CanonicalFolder(path);
  return !canonical.empty() && FAtRestart.count(canonical) > 0;
}

bool TRemovalOutcome::Has(TLeftReason reason) const {
  for (const TLeftThing& thing : FThings)
    if (thing.Reason == reason) return true;
  return false;
}

int32_t UndoSelectProduct(const TUndoRecord& record, TUndoContext& context) {
  context.Run.CurrentProduct = record.Value;
  return 0;
}

int32_t UndoSelectProfile(const TUndoRecord& record, TUndoContext& context) {
  context.Profile = record.Text;
  return 0;
}

int32_t RemoveOwnedFile(const std::string& path, const std::string& root, TUndoContext& context) {
  if (path.empty()) return 0;
  // A file that two records name (a package recorded before its build and
  // by the check after it) is taken once.
  if (context.Outcome.Lists(path)) return 0;
  // Through a link, DeleteFileA would delete what it leads to (under Wine).
  if (!ChangeStaysInside(root, path, context)) return 0;
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    return IsGone(error) ? 0 : NotRemoved(context, path, error);
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return 0;  // a folder of that name is not the file it made
  // A file that the user marked read-only is still the installation's.
  if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if (DeleteFileA(path.c_str())) return 0;
  DWORD error = GetLastError();
  if (IsGone(error)) return 0;
  if (IsInUse(error) && DeleteAtRestart(path) == 0) {
    Leave(context, path, lrAtRestart);
    return 0;
  }
  return NotRemoved(context, path, error);
}

int32_t UndoFile(const TUndoRecord& record, TUndoContext& context) {
  return RemoveOwnedFile(RecordPath(record, context), ChangeRoot(record, context), context);
}

std::string UndoRecordPath(const TUndoRecord& record, const TUndoContext& context) {
  return RecordPath(record, context);
}

int32_t UndoFolder(const std::string& folder, TUndoContext& context) {
  // Never one of Windows', a user's known folder or an IDE's, whatever a log
  // says.
  if (folder.empty() || IsMachineFolder(folder, context.Run.Machine)) return 0;
  DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  // A link put in the folder's place is left as it is: removing it would
  // remove the folder it leads to under Wine. So is a folder below the
  // destination that a link on its way takes elsewhere.
  if (IsLinkAttributes(attributes)) {
    LeaveLink(context, folder);
    return 0;
  }
  std::string root = DestinationRoot(context);
  if (FolderHolds(root, folder) && !ChangeStaysInside(root, folder, context)) return 0;
  if (RemoveDirectoryA(folder.c_str())) return 0;
  DWORD error = GetLastError();
  if (IsGone(error)) return 0;
  if (HoldsOnlyRestartFiles(folder, context)) {
    // Windows carries the deletions out in their order: the files first.
    if (DeleteAtRestart(folder) == 0) Leave(context, folder, lrAtRestart);
    return 0;
  }
  if (error == ERROR_DIR_NOT_EMPTY) return 0;  // the user's files hold it; the engine lists them
  return NotRemoved(context, folder, error);
}

int32_t UndoDirectory(const TUndoRecord& record, TUndoContext& context) {
  std::string path = RecordPath(record, context);
  if (path.empty()) return 0;
  if (record.Text.empty() && record.Base == bfRootPath) {
    // The files of the installation's own runs, which no record names; the
    // uninstaller, which the Add/Remove Programs entry starts, stays with
    // the entry until the removal is finished.
    for (const char* const* name = OwnRunFiles; *name; ++name) {
      std::string file = JoinPath(path, *name);
      if (std::string(*name) == UninstallerName || SameFolder(file, context.RunningProgram)) continue;
      RemoveOwnedFile(file, DestinationRoot(context), context);
    }
  }
  if (IsKept(path, context)) return 0;
  // The undo log is deleted after every other record, so that a removal cut
  // short still finds it: its folder waits for the engine.
  if (!context.LogPath.empty() && SameFolder(FolderOf(context.LogPath), path)) return 0;
  return UndoFolder(path, context);
}

int32_t UndoHelpRegistration(const TUndoRecord& record, TUndoContext& context) {
  // A name cut at a NUL byte would be another program's value.
  if (record.Text.empty() || record.Text.find('\0') != std::string::npos) return 0;
  return RemoveValue(HKEY_LOCAL_MACHINE, WindowsHelpKey, record.Text, context);
}

int32_t UndoRegKey(const TUndoRecord& record, TUndoContext& context) {
  if (!IsKeyBelowFirstLevel(record.Text)) return 0;
  HKEY root = RecordRoot(record);
  // A log that records the keys it made removes those by their own
  // records; one that was there before (the maker's key of another product)
  // stays, empty or not. An older log prunes the empty parents.
  std::string keep = context.KeysMadeRecorded ? FolderOf(record.Text) : std::string();
  return RemoveKey(root, record.Text, keep, context);
}

int32_t UndoKeyMade(const TUndoRecord& record, TUndoContext& context) {
  if (!IsKeyBelowFirstLevel(record.Text)) return 0;
  HKEY root = RecordRoot(record);
  if (!IsEmptyRegKey(root, record.Text)) return 0;  // gone already, or another's values keep it
  DeleteRegKeyTree(root, record.Text, FolderOf(record.Text));
  if (!IsEmptyRegKey(root, record.Text)) return 0;
  return NotRemoved(context, "registry key " + record.Text, ERROR_ACCESS_DENIED);
}

int32_t UndoKeywordLines(const TUndoRecord& record, TUndoContext& context) {
  std::string folder;
  if (!RecordFolder(record.Base, context, folder)) return 0;
  std::vector<std::string> lines = KeywordRecordLines(record.Text);
  std::string path = JoinPath(folder, lines.front());
  if (!ChangeStaysInside(folder, path, context) || !ChangeStaysInside(folder, StagingPath(path), context)) return 0;
  std::string content;
  if (DWORD error = ReadWholeFile(path, content))
    return IsGone(error) ? 0 : NotRemoved(context, "the keywords in " + path, error);
  std::string rest = content;
  for (std::size_t i = 1; i < lines.size(); ++i) RemoveWholeLine(rest, lines[i]);
  if (rest == content) return 0;  // taken out already: a removal run again
  DWORD error = ReplaceFileContent(path, rest);
  return error == 0 ? 0 : NotRemoved(context, "the keywords in " + path, error);
}

int32_t UndoSharedFile(const TUndoRecord& record, TUndoContext& context) {
  std::string path = RecordPath(record, context);
  if (path.empty()) return 0;
  // Marked first: a removal cut short after this gives the reference back
  // no second time (at worst a count stays one too high, never too low).
  if (DWORD error = TUndoLogWriter::MarkRecord(context.LogPath, context.RecordOffset, urSharedFileReleased))
    return NotRemoved(context, "the shared count of " + path, error);
  DWORD count = 0;
  bool counted = ReadSharedCount(path, count);
  bool uncountedBefore = record.Value == 1;
  DWORD left = counted && count > 0 ? count - 1 : 0;
  std::string canonical = CanonicalFolder(path);
  auto kept = std::find_if(context.SharedKept.begin(), context.SharedKept.end(),
                           [&canonical](const std::string& file) { return CanonicalFolder(file) == canonical; });
  if (left == 0 || (uncountedBefore && left == 1)) {
    // The last counted user: the count goes, and with it the file, unless a
    // user that never counted had it before.
    if (!WriteSharedCount(path, 0)) return NotRemoved(context, "the shared count of " + path, ERROR_ACCESS_DENIED);
    if (uncountedBefore) {
      if (kept == context.SharedKept.end()) context.SharedKept.push_back(path);
      return 0;
    }
    if (kept != context.SharedKept.end()) context.SharedKept.erase(kept);
    return RemoveOwnedFile(path, GetBaseFolder(context.Run, bfSystem), context);
  }
  if (!WriteSharedCount(path, left)) return NotRemoved(context, "the shared count of " + path, ERROR_ACCESS_DENIED);
  if (kept == context.SharedKept.end()) context.SharedKept.push_back(path);
  return 0;
}

int32_t UndoUninstallEntry(const std::string& uninstallKey, TUndoContext& context) {
  // Without one plain name the path would be the Uninstall key itself, with
  // every other program's entry in it, or a key inside another's entry. The
  // list itself, Windows' own, stays when its last entry goes.
  if (!IsPlainKeyName(uninstallKey)) return 0;
  return RemoveKey(HKEY_LOCAL_MACHINE, UninstallEntryKey(uninstallKey), UninstallListKey, context);
}

int32_t UndoAppendText(const TUndoRecord& record, TUndoContext& context) {
  const TBorlandProduct* row = CurrentRow(context.Run);
  std::string folder;
  if (!row || !RecordFolder(record.Base, context, folder)) return 0;
  std::string helpFile = row->HelpFile(record.Value);
  if (helpFile.empty()) return 0;
  std::string path = JoinPath(folder, helpFile);
  RemoveHelpStaging(*row, folder, context);
  // The help file and the staging file that its rewrite goes through.
  if (!ChangeStaysInside(folder, path, context) || !ChangeStaysInside(folder, StagingPath(path), context)) return 0;

  std::string content;
  if (DWORD error = ReadWholeFile(path, content)) {
    // A file that is not there holds no text; one that a running IDE holds
    // open keeps it until the removal is run again.
    return IsGone(error) ? 0 : NotRemoved(context, "the help text in " + path, error);
  }
  std::size_t p = FindText(LowerCase(content), LowerCase(record.Text));
  if (p == 0) return 0;
  std::string rest = content;
  rest.erase(p - 1, record.Text.size());  // the first occurrence only
  DWORD error = ReplaceFileContent(path, rest);
  // On a full disk the staging file finds no room. The text appended last
  // ends the file but for its line end, so what is left is the file's
  // beginning: cutting the file to it needs no room and is one step, which
  // leaves the file either as it was or as it must be.
  if ((error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) && content.compare(0, rest.size(), rest) == 0) {
    CutFile(path, rest.size());
    std::string now;
    if (ReadWholeFile(path, now) == 0 && now == rest) error = 0;
  }
  return error == 0 ? 0 : NotRemoved(context, "the help text in " + path, error);
}

int32_t UndoSearchPath(const TUndoRecord& record, TUndoContext& context) {
  const TBorlandProduct* row = CurrentRow(context.Run);
  std::string folder = RecordPath(record, context);
  if (!row || folder.empty()) return 0;
  TUndoUserRegistry user(context.Profile);
  if (!user.Root()) return 0;
  return RemoveFromSearchPath(user.Root(), *row, folder, context);
}

int32_t UndoPackage(const TUndoRecord& record, TUndoContext& context) {
  const TBorlandProduct* row = CurrentRow(context.Run);
  std::string package = RecordPath(record, context);
  if (!row || package.empty()) return 0;
  TUndoUserRegistry user(context.Profile);
  if (!user.Root()) return 0;
  int32_t result = RemoveValue(user.Root(), row->KnownPackagesKey(), package, context);
  int32_t path = RemoveFromSearchPath(user.Root(), *row, PackageSearchFolder(package), context);
  return result != 0 ? result : path;
}

bool IsKeyBelowFirstLevel(const std::string& key) {
  if (key.find('\0') != std::string::npos) return false;
  std::size_t first = key.find_first_not_of('\\');
  std::size_t last = key.find_last_not_of('\\');
  if (first == std::string::npos) return false;
  std::size_t inner = key.find('\\', first);
  return inner != std::string::npos && inner < last;
}

bool IsPlainKeyName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    auto code = static_cast<unsigned char>(c);
    if (c == '\\' || code < 0x20 || code == 0x7F) return false;
  }
  return true;
}

namespace {

// The entry's record names no key of its own: the fact does.
int32_t UninstallEntry(const TUndoRecord&, TUndoContext& context) {
  return UndoUninstallEntry(context.UninstallKey, context);
}

// The footprint checks.
bool DirectoryInFootprint(const TUndoRecord& record, const TUndoContext& context) {
  std::string path = RecordPath(record, context);
  return !context.Destination.empty() && CanBeCarriedOut(record, path) &&
         (SameFolder(path, context.Destination) || InsideDestination(path, context));
}
bool InDestination(const TUndoRecord& record, const TUndoContext& context) {
  std::string path = RecordPath(record, context);
  return CanBeCarriedOut(record, path) && InsideDestination(path, context);
}
bool HelpCacheInFootprint(const TUndoRecord& record, const TUndoContext& context) {
  std::string path = RecordPath(record, context);
  return CanBeCarriedOut(record, path) && IsHelpCache(path, context);
}
bool HelpTextInFootprint(const TUndoRecord& record, const TUndoContext&) { return IsScriptHelpText(record); }
bool ProductKeyInFootprint(const TUndoRecord& record, const TUndoContext& context) {
  return static_cast<uint32_t>(record.Value) == 0x80000002u && LowerCase(record.Text) == LowerCase(ProductRegKey) &&
         ProductRecordIsThisOne(context);
}
bool OwnEntryInFootprint(const TUndoRecord&, const TUndoContext& context) { return IsOwnEntry(context); }
bool ParentInFootprint(const TUndoRecord& record, const TUndoContext& context) {
  return record.Base == 0 && IsParentOfDestination(record.Text, context);
}
bool KeyMadeInFootprint(const TUndoRecord& record, const TUndoContext&) {
  return static_cast<uint32_t>(record.Value) == 0x80000002u && IsKeyTheProductMakes(record.Text);
}
// A keyword file (.als) of the current IDE, in its help folder.
bool KeywordsInFootprint(const TUndoRecord& record, const TUndoContext& context) {
  const TBorlandProduct* row = CurrentRow(context.Run);
  std::string name = LowerCase(KeywordRecordLines(record.Text).front());
  if (record.Base != bfProductHelp || !row || name.size() < 4 || name.compare(name.size() - 4, 4, ".als") != 0)
    return false;
  for (int32_t slot = 1; slot <= 3; ++slot)
    if (name == LowerCase(row->HelpFile(slot))) return true;
  return false;
}
// A runtime package directly in the system folder.
bool SharedFileInFootprint(const TUndoRecord& record, const TUndoContext& context) {
  return record.Base == bfSystem && IsPlainKeyName(record.Text) && IsHoldablePath(record.Text) &&
         IsRuntimePackageName(record.Text) && !RecordPath(record, context).empty();
}

// The checks that a record is taken whole.
bool KeyTakenWhole(const TUndoRecord& record, const std::string&) { return IsKeyBelowFirstLevel(record.Text); }
bool EntryTakenWhole(const TUndoRecord&, const std::string& uninstallKey) { return IsPlainKeyName(uninstallKey); }

constexpr char RemovingFile[] = "Removing file";
constexpr char UnregisteringPackage[] = "Unregistering package";
constexpr char UnregisteringHelp[] = "Unregistering help";

}  // namespace

// clang-format off
const TUndoKindRule UndoKindRules[] = {
  // kind               action                progress text              footprint              taken whole      replayed        names         pace
  {siCompilePackage,    nullptr,              nullptr,                   nullptr,               nullptr,         rtInOrder,      rnNothing,    pcNone},
  {siRegisterPackage,   UndoPackage,          UnregisteringPackage,      InDestination,         nullptr,         rtInOrder,      rnNothing,    pcStep},
  {siAppendText,        UndoAppendText,       UnregisteringHelp,         HelpTextInFootprint,   nullptr,         rtInOrder,      rnHelpFile,   pcStep},
  {siDeleteFile,        UndoFile,             RemovingFile,              HelpCacheInFootprint,  nullptr,         rtInOrder,      rnFile,       pcStep},
  {siRegisterHelp,      UndoHelpRegistration, UnregisteringHelp,         IsProductHelpValue,    nullptr,         rtInOrder,      rnNothing,    pcStep},
  {siSetHelpFolder,     nullptr,              nullptr,                   nullptr,               nullptr,         rtInOrder,      rnNothing,    pcNone},
  {siCreateRegKey,      UndoRegKey,           "Removing registry key",   ProductKeyInFootprint, KeyTakenWhole,   rtInOrder,      rnNothing,    pcStep},
  {siCheckFile,         UndoFile,             RemovingFile,              InDestination,         nullptr,         rtInOrder,      rnFile,       pcNone},
  {siAddSearchPath,     UndoSearchPath,       UnregisteringPackage,      InDestination,         nullptr,         rtInOrder,      rnNothing,    pcStep},
  {siUninstallPrevious, nullptr,              nullptr,                   nullptr,               nullptr,         rtInOrder,      rnNothing,    pcNone},
  {siCopyFiles,         nullptr,              nullptr,                   nullptr,               nullptr,         rtInOrder,      rnNothing,    pcNone},
  {siDeleteFiles,       nullptr,              nullptr,                   nullptr,               nullptr,         rtInOrder,      rnNothing,    pcNone},
  {siMergeFiles,        nullptr,              nullptr,                   nullptr,               nullptr,         rtInOrder,      rnNothing,    pcNone},
  {siIfProduct,         nullptr,              nullptr,                   nullptr,               nullptr,         rtInOrder,      rnNothing,    pcNone},
  {siEndIfProduct,      nullptr,              nullptr,                   nullptr,               nullptr,         rtInOrder,      rnNothing,    pcNone},
  {siSelectProduct,     UndoSelectProduct,    nullptr,                   nullptr,               nullptr,         rtInOrder,      rnIde,        pcNone},
  {siUndoInfo,          nullptr,              nullptr,                   nullptr,               nullptr,         rtInOrder,      rnFact,       pcNone},
  {siIfItem,            nullptr,              nullptr,                   nullptr,               nullptr,         rtInOrder,      rnNothing,    pcNone},
  {siEndIfItem,         nullptr,              nullptr,                   nullptr,               nullptr,         rtInOrder,      rnNothing,    pcNone},
  {siCreateDirectory,   UndoDirectory,        "Removing directory",      DirectoryInFootprint,  nullptr,         rtInOrder,      rnFolder,     pcStep},
  {siExtractFile,       UndoFile,             RemovingFile,              InDestination,         nullptr,         rtInOrder,      rnFile,       pcNone},
  {siClearDirectory,    nullptr,              nullptr,                   nullptr,               nullptr,         rtInOrder,      rnNothing,    pcNone},
  {siSetCurrentDir,     nullptr,              nullptr,                   nullptr,               nullptr,         rtInOrder,      rnNothing,    pcNone},
  {siExtractIfMissing,  UndoFile,             RemovingFile,              InDestination,         nullptr,         rtInOrder,      rnFile,       pcNone},
  // The uninstaller itself: the destination's record deletes it (OwnRunFiles).
  {siExtractIfNewer,    nullptr,              nullptr,                   nullptr,               nullptr,         rtInOrder,      rnNothing,    pcNone},
  {siRegisterUninstall, UninstallEntry,       "Unregistering uninstall", OwnEntryInFootprint,   EntryTakenWhole, rtLast,         rnNothing,    pcStep},
  {siCopyFile,          UndoFile,             RemovingFile,              InDestination,         nullptr,         rtInOrder,      rnFile,       pcNone},
  // The kinds that no script item has.
  {urAppendTextAlt,     UndoAppendText,       nullptr,                   HelpTextInFootprint,   nullptr,         rtInOrder,      rnHelpFile,   pcStep},
  {urSelectProfile,     UndoSelectProfile,    nullptr,                   nullptr,               nullptr,         rtInOrder,      rnNothing,    pcNone},
  {urFolderExisted,     nullptr,              nullptr,                   nullptr,               nullptr,         rtInOrder,      rnKeptFolder, pcNone},
  {urParentFolder,      nullptr,              nullptr,                   ParentInFootprint,     nullptr,         rtAfterFolders, rnParent,     pcNone},
  {urKeyMade,           UndoKeyMade,          "Removing registry key",   KeyMadeInFootprint,    KeyTakenWhole,   rtInOrder,      rnNothing,    pcStep},
  {urKeywordLines,      UndoKeywordLines,     UnregisteringHelp,         KeywordsInFootprint,   nullptr,         rtInOrder,      rnNothing,    pcStep},
  // The shared count goes with the package's copy, part of the same step.
  {urSharedFile,        UndoSharedFile,       RemovingFile,              SharedFileInFootprint, nullptr,         rtInOrder,      rnNothing,    pcNone},
  {urSharedFileReleased, nullptr,             nullptr,                   nullptr,               nullptr,         rtInOrder,      rnNothing,    pcNone},
};
// clang-format on
const std::size_t UndoKindRuleCount = sizeof UndoKindRules / sizeof UndoKindRules[0];

const TUndoKindRule* UndoKindRule(uint16_t kind) {
  for (const TUndoKindRule& rule : UndoKindRules)
    if (rule.Kind == kind) return &rule;
  return nullptr;
}

TRecordNames UndoRecordNames(const TUndoRecord& record) {
  const TUndoKindRule* rule = UndoKindRule(record.Opcode());
  return rule ? rule->Names : rnNothing;
}

bool UndoRecordIsStep(const TUndoRecord& record) {
  const TUndoKindRule* rule = UndoKindRule(record.Opcode());
  return rule && rule->Pace == pcStep;
}

bool UndoRecordTakenWhole(const TUndoRecord& record, const std::string& uninstallKey) {
  if (record.Text.find('\0') != std::string::npos) return false;
  const TUndoKindRule* rule = UndoKindRule(record.Opcode());
  return !rule || !rule->TakenWhole || rule->TakenWhole(record, uninstallKey);
}

bool UndoRecordInFootprint(const TUndoRecord& record, const TUndoContext& context) {
  const TUndoKindRule* rule = UndoKindRule(record.Opcode());
  return !rule || !rule->InFootprint || rule->InFootprint(record, context);
}

int32_t UndoRecordAction(const TUndoRecord& record, TUndoContext& context) {
  if (!UndoRecordTakenWhole(record, context.UninstallKey)) return 0;
  const TUndoKindRule* rule = UndoKindRule(record.Opcode());
  return rule && rule->Action ? rule->Action(record, context) : 0;
}


bool RemoveSearchPathEntry(std::string& value, const std::string& folder) {
  if (folder.empty()) return false;
  // Whole entries only: a user's own C:\X\Source\Extra or C:\X\Sources keeps
  // its place when C:\X\Source goes.
  std::size_t at = FindEntry(LowerCase(value), LowerCase(folder));
  if (at == std::string::npos) return false;
  value.erase(at, folder.size() + 1);
  if (at >= value.size() && !value.empty() && value.back() == ';') value.pop_back();
  return true;
}
