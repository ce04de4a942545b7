#include "undo/UnDo.h"

#include <windows.h>

#include "common/UHandles.h"
#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "ide/UConst.h"
#include "undo/USystemFolders.h"
#include "undo/UUndoProfiles.h"


namespace {

// The folder of a record's Base. The IDE folders need a current IDE whose
// root folder is known; without one the record names nothing, instead of a
// path relative to the current directory or drive.
bool RecordFolder(int32_t base, std::string& folder) {
  folder.clear();
  if (base == 0) return true;  // the text is used as it stands
  if (base == bfProductRoot || base == bfProductHelp) {
    const TBorlandProduct* row = CurrentRow();
    if (!row || row->RootFolder.empty()) return false;
  }
  folder = GetBaseFolder(base);
  return !folder.empty();
}

// The path of the record; empty when it names nothing. A path that holds a
// NUL byte would reach Win32 cut at it, a shorter path than the record
// names: it names nothing either.
std::string RecordPath(const TUndoRecord& record) {
  std::string folder;
  if (!RecordFolder(record.Base, folder)) return std::string();
  std::string path = JoinPath(folder, record.Text);
  return path.find('\0') == std::string::npos ? path : std::string();
}

// The staging files of the IDE's help-file slots 1..3 in folder: a rewrite
// of one of them that was cut short (the removal killed, or the setup
// program killed while it merged or appended) leaves at most these. Only
// these exact names are deleted.
void RemoveHelpStaging(const TBorlandProduct& row, const std::string& folder) {
  for (int32_t slot = 1; slot <= 3; ++slot) {
    std::string helpFile = row.HelpFile(slot);
    if (!helpFile.empty()) DeleteFileA(StagingPath(JoinPath(folder, helpFile)).c_str());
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
  if (DeleteRegKeyTree(root, key, keep)) return;
  std::string path = key;
  for (std::size_t p; (p = LastCharPos(path, '\\')) > 0;) {
    path.resize(p - 1);
    std::size_t q = LastCharPos(path, '\\');
    if (q == 0 || LowerCase(path) == LowerCase(keep) || !IsEmptyRegKey(root, path)) return;
    TRegKey parent;
    if (RegOpenKeyExA(root, path.substr(0, q - 1).c_str(), 0, KEY_WRITE, parent.Out()) != ERROR_SUCCESS) return;
    if (RegDeleteKeyA(parent.Get(), path.c_str() + q) != ERROR_SUCCESS) return;
  }
}

void RemoveFromSearchPath(HKEY root, const TBorlandProduct& row, const std::string& folder) {
  std::string value;
  if (!ReadRegString(root, row.LibraryKey(), row.SearchPathValue(), value)) return;
  if (RemoveSearchPathEntry(value, folder)) WriteRegString(root, row.LibraryKey(), row.SearchPathValue(), value);
}



}  // namespace

int32_t UndoSelectProduct(const TUndoRecord& record) {
  CurrentProduct = record.Value;
  return 0;
}

int32_t UndoFile(const TUndoRecord& record) {
  std::string path = RecordPath(record);
  if (!path.empty()) DeleteFileA(path.c_str());
  return 0;
}

std::string UndoRecordPath(const TUndoRecord& record) { return RecordPath(record); }

void UndoFolder(const std::string& folder) {
  // An old installation into the IDEs' own parent folder would otherwise
  // take every IDE with it.
  if (folder.empty() || IsProtectedFolder(folder) || HoldsIdeFolder(folder)) return;
  DeleteTree(folder, false);
}

int32_t UndoDirectory(const TUndoRecord& record, const std::string& keepFile) {
  std::string path = RecordPath(record);
  if (!keepFile.empty() && FolderHolds(path, keepFile)) {
    // Opened without delete sharing, the file outlasts the rest of the tree.
    TFileHandle held(CreateFileA(keepFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    UndoFolder(path);
    return 0;
  }
  UndoFolder(path);
  return 0;
}

int32_t UndoHelpRegistration(const TUndoRecord& record) {
  // A name cut at a NUL byte would be another program's value.
  if (!record.Text.empty() && record.Text.find('\0') == std::string::npos)
    DeleteRegValue(HKEY_LOCAL_MACHINE, WindowsHelpKey, record.Text);
  return 0;
}

int32_t UndoRegKey(const TUndoRecord& record) {
  if (!IsKeyBelowFirstLevel(record.Text)) return 0;
  HKEY root = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<uint32_t>(record.Value)));
  DeleteKeyAndEmptyParents(root, record.Text);
  return 0;
}

int32_t UndoUninstallEntry(const std::string& uninstallKey) {
  // Without one plain name the path would be the Uninstall key itself, with
  // every other program's entry in it, or a key inside another's entry. The
  // list itself, Windows' own, stays when its last entry goes.
  if (!IsPlainKeyName(uninstallKey)) return 0;
  DeleteKeyAndEmptyParents(HKEY_LOCAL_MACHINE, UninstallEntryKey(uninstallKey), UninstallListKey);
  return 0;
}

int32_t UndoAppendText(const TUndoRecord& record) {
  const TBorlandProduct* row = CurrentRow();
  std::string folder;
  if (!row || !RecordFolder(record.Base, folder)) return 0;
  std::string helpFile = row->HelpFile(record.Value);
  if (helpFile.empty()) return 0;
  std::string path = JoinPath(folder, helpFile);
  RemoveHelpStaging(*row, folder);

  std::string content;
  if (ReadWholeFile(path, content) != 0) return 0;
  std::size_t p = FindText(LowerCase(content), LowerCase(record.Text));
  if (p == 0) return 0;
  std::string rest = content;
  rest.erase(p - 1, record.Text.size());  // the first occurrence only
  DWORD error = ReplaceFileContent(path, rest);
  // On a full disk the staging file finds no room. The text appended last
  // ends the file but for its line end, so what is left is the file's
  // beginning: cutting the file to it needs no room and is one step, which
  // leaves the file either as it was or as it must be.
  if ((error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) && content.compare(0, rest.size(), rest) == 0)
    CutFile(path, rest.size());
  return 0;
}

int32_t UndoSearchPath(const TUndoRecord& record) {
  const TBorlandProduct* row = CurrentRow();
  std::string folder = RecordPath(record);
  if (!row || folder.empty()) return 0;
  TUndoUserRegistry user;
  if (user.Root()) RemoveFromSearchPath(user.Root(), *row, folder);
  return 0;
}

int32_t UndoPackage(const TUndoRecord& record) {
  const TBorlandProduct* row = CurrentRow();
  std::string package = RecordPath(record);
  if (!row || package.empty()) return 0;
  TUndoUserRegistry user;
  if (!user.Root()) return 0;
  DeleteRegValue(user.Root(), row->KnownPackagesKey(), package);
  RemoveFromSearchPath(user.Root(), *row, PackageSearchFolder(package));
  return 0;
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

bool UndoRecordTakenWhole(const TUndoRecord& record, const std::string& uninstallKey) {
  if (record.Text.find('\0') != std::string::npos) return false;
  switch (record.Opcode()) {
    case siCreateRegKey: return IsKeyBelowFirstLevel(record.Text);
    case siRegisterUninstall: return IsPlainKeyName(uninstallKey);
    default: return true;
  }
}

int32_t UndoRecordAction(const TUndoRecord& record, const std::string& uninstallKey,
                         const std::string& keepFile) {
  if (!UndoRecordTakenWhole(record, uninstallKey)) return 0;
  switch (record.Opcode()) {
    case siRegisterPackage: return UndoPackage(record);
    case siAppendText:
    case urAppendTextAlt: return UndoAppendText(record);
    case siDeleteFile:
    case siExtractFile:
    case siExtractIfMissing:
    case siCopyFile: return UndoFile(record);
    case siRegisterHelp: return UndoHelpRegistration(record);
    case siCreateRegKey: return UndoRegKey(record);
    case siAddSearchPath: return UndoSearchPath(record);
    case siSelectProduct: return UndoSelectProduct(record);
    case urSelectProfile: return UndoSelectProfile(record);
    case siCreateDirectory: return UndoDirectory(record, keepFile);
    case siRegisterUninstall: return UndoUninstallEntry(uninstallKey);
    default: return 0;
  }
}

const char* UndoProgressText(uint16_t opcode) {
  switch (opcode) {
    case siRegisterPackage:
    case siAddSearchPath: return "Unregistering package";
    case siAppendText:
    case siRegisterHelp: return "Unregistering help";
    case siDeleteFile:
    case siExtractFile:
    case siExtractIfMissing:
    case siCopyFile: return "Removing file";
    case siCreateRegKey: return "Removing registry key";
    case siCreateDirectory: return "Removing directory";
    case siRegisterUninstall: return "Unregistering uninstall";
    default: return nullptr;
  }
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
