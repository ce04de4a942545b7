#include "script/UChangeRecords.h"

#include <algorithm>

#include "common/UHandles.h"
#include "common/UUtils.h"
#include "ide/UConst.h"
#include "script/UOpcodeRules.h"
#include "undo/USystemFolders.h"

namespace {

// The text that an siUndoInfo record carries for its fact.
std::string UndoFactText(const TRunContext& context, int32_t fact) {
  switch (fact) {
    case ufTitle: return ProductTitle;
    case ufVersion: return ProductVersion;
    case ufEdition: return EditionLabel;
    case ufRootPath: return context.RootPath;
    case ufProductKey: return ProductRegKey;
    case ufUninstallKey: return UninstallKeyName;
    default: return std::string();  // ufReverse and unknown facts carry none
  }
}

TRecordText RecordTextOf(const TScriptItem& item) {
  const TOpcodeRule* rule = OpcodeRule(item.Opcode);
  return rule ? rule->RecordText : rxPath;
}

TOwnedChange OwnedChangeOf(const TScriptItem& item) {
  const TOpcodeRule* rule = OpcodeRule(item.Opcode);
  return rule ? rule->Owned : ocNothing;
}

}  // namespace

DWORD WriteKeysMade(HKEY root, const std::string& key, TUndoLogWriter& log) {
  // Every key below the first level, from the outermost: those that are
  // not there yet are the ones the change makes.
  for (std::size_t at = key.find('\\'); at != std::string::npos; ) {
    at = key.find('\\', at + 1);
    std::string path = key.substr(0, at);
    TRegKey handle;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, handle.Out()) == ERROR_SUCCESS) continue;
    if (DWORD error = log.WriteKeyMade(root, path)) return error;
  }
  return 0;
}

TUndoRecord ItemRecord(const TScriptItem& item, const TRunContext& context) {
  TUndoRecord record;
  record.Kind = ScriptItemId(item);
  record.Value = item.Value;
  record.Base = item.Base;
  record.Text = ItemPath(item);
  switch (RecordTextOf(item)) {
    case rxPath: break;
    case rxFact: record.Text = UndoFactText(context, item.Value); break;
    case rxTarget:
      // The record names the copy that was made.
      if (item.Target) {
        record.Text = item.Target->Path ? item.Target->Path : "";
        record.Base = item.Target->Base;
      }
      break;
  }
  return record;
}

void TOwnership::NoteBefore(const std::string& rootPath, const std::vector<std::string>& previousOwnFolders) {
  PreviousOwnFolders = previousOwnFolders;
  FParentsMade.clear();
  DestinationWasThere = false;
  std::string folder = rootPath;
  for (bool destination = true; IsFullFolderPath(folder); destination = false) {
    DWORD attributes = GetFileAttributesA(folder.c_str());
    bool there = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    bool made = !there || WasThereBefore(folder);
    if (destination) DestinationWasThere = !made;
    else if (made) FParentsMade.push_back(folder);
    else break;  // the parents above a folder that was there were there too
    std::string parent = FolderOf(folder);
    if (parent.empty() || parent.size() <= 3) break;  // a drive's root is never made
    folder = parent;
  }
}

bool TOwnership::WasThereBefore(const std::string& folder) const {
  std::string canonical = CanonicalFolder(folder);
  return std::find(PreviousOwnFolders.begin(), PreviousOwnFolders.end(), canonical) != PreviousOwnFolders.end();
}

DWORD TOwnership::WriteBefore(const TScriptItem& item, TUndoLogWriter& log) {
  switch (OwnedChangeOf(item)) {
    case ocProductKey:
      return WriteKeysMade(reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<uint32_t>(item.Value))),
                           ItemPath(item), log);
    case ocHelpKey: return WriteKeysMade(HKEY_LOCAL_MACHINE, WindowsHelpKey, log);
    case ocNothing: case ocFolder: return 0;
  }
  return 0;
}

DWORD TOwnership::Write(const TScriptItem& item, const TRunContext& context, TUndoLogWriter& log) {
  switch (OwnedChangeOf(item)) {
    case ocNothing: return 0;
    case ocProductKey:
      if (LowerCase(ItemPath(item)) == LowerCase(ProductRegKey)) FProductKeyRecorded = true;
      return 0;
    case ocFolder: break;
    case ocHelpKey: return 0;
  }
  std::string path = FullPath(context, item);
  bool destination = CanonicalFolder(path) == CanonicalFolder(context.RootPath);
  // The destination itself was made (or found) before the logs could be.
  bool wasThere = destination ? DestinationWasThere
                              : GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES && !WasThereBefore(path);
  if (wasThere)
    if (DWORD error = log.WriteFolderExisted(item.Value, item.Base, ItemPath(item))) return error;
  if (!destination) return 0;
  for (const std::string& parent : FParentsMade)
    if (DWORD error = log.WriteParentFolder(parent)) return error;
  return 0;
}
