// The runner itself: block skipping, copy-only mode, the dispatch of each
// item to its operation, and the two logs.
#include "script/UScript.h"

#include <algorithm>

#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "ide/UConst.h"
#include "script/UOpcodeRules.h"
#include "script/UScriptLog.h"
#include "undo/USystemFolders.h"
#include "undo/UUndoLog.h"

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

// "Borland products: " and the name of every IDE both chosen and proposed.
std::string ProductsLine(const TChoice& choice) {
  std::string names;
  for (const TIdeDescriptor& ide : IdeDescriptors)
    if (ide.ProductBit & choice.SelectedProducts & choice.ProposedProducts) names += std::string(ide.Name) + ",";
  if (!names.empty()) names.pop_back();
  return "Borland products: " + names;
}

// The run's current folder (siSetCurrentDir) as the process's for the time
// of one item, so that a relative path and a build's tools find it; the
// caller's own current folder again afterwards, whatever the item did.
class TRunFolder {
public:
  explicit TRunFolder(const std::string& folder) {
    char buf[MAX_PATH + 1] = "";
    DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
    if (n > 0 && n < sizeof buf) Saved.assign(buf, n);
    if (!folder.empty()) SetCurrentDirectoryA(folder.c_str());
  }
  ~TRunFolder() {
    if (!Saved.empty()) SetCurrentDirectoryA(Saved.c_str());
  }
  TRunFolder(const TRunFolder&) = delete;
  TRunFolder& operator=(const TRunFolder&) = delete;

private:
  std::string Saved;
};

// One install-log line; its outcome is not checked.
void WriteLine(const TFileHandle& file, const std::string& bytes) {
  if (file) WriteAll(file.Get(), bytes.data(), bytes.size());
}

}  // namespace

TScript::TScript(const TChoice& choice, const TMachine& machine, bool copyOnly)
    : TScript(choice, machine, ScriptItems, ScriptItemCount, copyOnly) {}

TScript::TScript(const TChoice& choice, const TMachine& machine, const TScriptItem* items, int32_t count,
                 bool copyOnly)
    : Items(items), Count(count), CopyOnly(copyOnly) {
  static_cast<TChoice&>(FContext) = choice;
  FContext.Machine = machine;
}

TScript::~TScript() { CloseLogs(); }

const TScriptItem& TScript::CurrentItem() const {
  static const TScriptItem None = {};
  return ScriptIndex >= 0 && ScriptIndex < Count ? Items[ScriptIndex] : None;
}

int32_t TScript::Prepare() {
  // The previous installation goes first, in the folder its log records;
  // the new installation goes where the user chose.
  OpUninstallPrevious();
  Message.clear();
  ScriptIndex = 0;
  if (FPreviousNotRemoved) {
    // Its entry and log stay so that a second run can finish its removal;
    // an installation now would mix with what is left of it.
    UndoLogError = static_cast<DWORD>(PreviousNotRemovedError);
    return PreviousNotRemovedError;
  }
  NoteDestinationBefore();
  bool made = GetFileAttributesA(FContext.RootPath.c_str()) == INVALID_FILE_ATTRIBUTES;
  ForceDirectories(FContext.RootPath);
  // A folder made here gets the rights of Program Files, so that only an
  // administrator can change the undo log that an administrator's removal
  // follows.
  if (made) SetProgramFilesRights(FContext.RootPath);
  if (LogEnabled) OpenInstallLog();
  ForceDirectories(FContext.RootPath);
  UndoLogError = UndoLog.Create(FContext.RootPath);
  if (UndoLogError != 0) RemoveWhatPrepareMade(made);
  return static_cast<int32_t>(UndoLogError);
}

void TScript::RemoveWhatPrepareMade(bool made) {
  if (!made) return;  // a folder that was there keeps the install log that says why
  CloseLogs();
  std::string installLog = JoinPath(FContext.RootPath, "install.log");
  if (LeadsInside(FContext.RootPath, installLog)) DeleteFileA(installLog.c_str());
  // Only empty folders go: the innermost first, each then empty.
  RemoveDirectoryA(FContext.RootPath.c_str());
  for (const std::string& parent : ParentsMade) RemoveDirectoryA(parent.c_str());
}

std::string TScript::ChangeRoot(int32_t base) const {
  if (base == bfRootPath) return FContext.RootPath;
  if (base == bfProductRoot || base == bfProductHelp) {
    const TBorlandProduct* row = CurrentRow(FContext);
    return row && !row->RootFolder.empty() ? row->RootFolder + "\\Help" : std::string();
  }
  return std::string();
}

DWORD TScript::CheckChange(int32_t base, const std::string& path, std::string& why) const {
  std::string root = ChangeRoot(base), link;
  // A path outside the folder (none of the script's) is not this check's.
  if (root.empty() || !(CanonicalFolder(root) == CanonicalFolder(path) || FolderHolds(root, path))) return 0;
  if (LeadsInside(root, path, &link)) return 0;
  why += LinkLine(link, root);
  return ErrorLeadsElsewhere;
}

DWORD TScript::RecordBuiltPackage() {
  // The check item after the build names the package; its own record comes
  // only after the build, so a run cut short during the build or before the
  // check would leave the package unrecorded. An uninstaller of any version
  // deletes a file of this record.
  if (ScriptIndex + 1 >= Count) return 0;
  const TScriptItem& check = Items[ScriptIndex + 1];
  if (check.Opcode != siCheckFile || !(check.Flags & ifUndo) || check.Base != bfRootPath) return 0;
  return UndoLog.WriteBuiltFile(check.Base, ItemPath(check));
}

bool TScript::WasThereBefore(const std::string& folder) const {
  std::string canonical = CanonicalFolder(folder);
  return std::find(PreviousOwnFolders.begin(), PreviousOwnFolders.end(), canonical) != PreviousOwnFolders.end();
}

void TScript::NoteDestinationBefore() {
  // Which of the destination and its parents are there before the run: the
  // ones this installation makes are removed with it, the others never. A
  // folder that the previous installation made and left for the user's
  // files counts as made.
  ParentsMade.clear();
  DestinationWasThere = false;
  std::string folder = FContext.RootPath;
  for (bool destination = true; IsFullFolderPath(folder); destination = false) {
    DWORD attributes = GetFileAttributesA(folder.c_str());
    bool there = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    bool made = !there || WasThereBefore(folder);
    if (destination) DestinationWasThere = !made;
    else if (made) ParentsMade.push_back(folder);
    else break;  // the parents above a folder that was there were there too
    std::string parent = FolderOf(folder);
    if (parent.empty() || parent.size() <= 3) break;  // a drive's root is never made
    folder = parent;
  }
}

int32_t TScript::RunItem() {
  const TScriptItem& item = CurrentItem();
  if (SkipOpcode > 0) {
    // Inside a skipped block nothing runs; its end item closes it.
    if (item.Opcode == SkipOpcode && item.Value == SkipMask) SkipOpcode = SkipMask = 0;
    return 0;
  }
  Message.clear();
  if (CopyOnly && !RunsInCopyOnly(item.Opcode)) return 0;
  // Without an undo log nothing may change: what it would not record could
  // never be removed again.
  if (UndoLogError != 0) return static_cast<int32_t>(UndoLogError);

  if (AllUsers && RegistersPerProfile(item.Opcode)) return RunForEveryProfile(item);

  // The record goes first and is on the disk before the change is made, so
  // that a run cut short at any point leaves the record of every change it
  // made. Its bytes do not depend on the operation's result. A change whose
  // record cannot be written is not made.
  if (item.Flags & ifUndo) {
    DWORD error = WriteUndoRecord();
    if (error == 0) error = WriteOwnershipRecords(item);
    if (error) {
      Message = "Writing undo log: " + UndoLog.Path() + "...Fail";
      if (LogEnabled) WriteLog(Message);
      return static_cast<int32_t>(error);
    }
  }
  int32_t result = Dispatch(item);
  if (LogEnabled && !Message.empty()) WriteLog(Message);
  return result;
}

int32_t TScript::OpIfItem() {
  const TScriptItem& item = CurrentItem();
  if ((item.Value & FContext.SelectedItems) == 0) { SkipOpcode = siEndIfItem; SkipMask = item.Value; }
  return 0;
}

int32_t TScript::OpIfProduct() {
  const TScriptItem& item = CurrentItem();
  if ((item.Value & FContext.SelectedProducts) == 0) { SkipOpcode = siEndIfProduct; SkipMask = item.Value; }
  return 0;
}

int32_t TScript::OpSelectProduct() {
  FContext.CurrentProduct = CurrentItem().Value;
  return 0;
}

// Copy-only mode runs the control items and the file work, but not
// siCopyFile: the script copies only the runtime packages that it builds,
// and copy-only mode builds none. It does make the product key, the product
// record's home, so that its removal takes the record away as after any
// other installation.
// clang-format off
const TOpcodeRule TOpcodeTable::Rows[] = {
  // opcode             operation                       caption               payload copy-only per-profile
  {siCompilePackage,    &TScript::OpCompilePackage,     "Compiling package",  false,  false,    false},
  {siRegisterPackage,   &TScript::OpRegisterPackage,    nullptr,              false,  false,    true},
  {siAppendText,        &TScript::OpAppendText,         nullptr,              false,  false,    false},
  {siDeleteFile,        &TScript::OpDeleteFile,         nullptr,              false,  false,    false},
  {siRegisterHelp,      &TScript::OpRegisterHelp,       nullptr,              false,  false,    false},
  {siSetHelpFolder,     &TScript::OpSetHelpFolder,      nullptr,              false,  false,    false},
  {siCreateRegKey,      &TScript::OpCreateRegKey,       nullptr,              false,  true,     false},
  {siCheckFile,         &TScript::OpCheckFile,          nullptr,              false,  false,    false},
  {siAddSearchPath,     &TScript::OpAddSearchPath,      nullptr,              false,  false,    true},
  {siUninstallPrevious, &TScript::OpUninstallPrevious,  nullptr,              false,  false,    false},
  {siCopyFiles,         &TScript::OpCopyFiles,          nullptr,              false,  false,    false},
  {siDeleteFiles,       &TScript::OpDeleteFiles,        nullptr,              false,  false,    false},
  {siMergeFiles,        &TScript::OpMergeFiles,         nullptr,              false,  false,    false},
  {siIfProduct,         &TScript::OpIfProduct,          nullptr,              false,  true,     false},
  {siEndIfProduct,      nullptr,                        nullptr,              false,  true,     false},
  {siSelectProduct,     &TScript::OpSelectProduct,      nullptr,              false,  true,     false},
  {siUndoInfo,          nullptr,                        nullptr,              false,  true,     false},
  {siIfItem,            &TScript::OpIfItem,             nullptr,              false,  true,     false},
  {siEndIfItem,         nullptr,                        nullptr,              false,  true,     false},
  {siCreateDirectory,   &TScript::OpCreateDirectory,    "Creating directory", false,  true,     false},
  {siExtractFile,       &TScript::OpExtractFile,        "Copying file",       true,   true,     false},
  {siClearDirectory,    &TScript::OpClearDirectory,     nullptr,              false,  true,     false},
  {siSetCurrentDir,     &TScript::OpSetCurrentDir,      nullptr,              false,  true,     false},
  {siExtractIfMissing,  &TScript::OpExtractIfMissing,   nullptr,              true,   true,     false},
  {siExtractIfNewer,    &TScript::OpExtractIfNewer,     nullptr,              true,   true,     false},
  {siRegisterUninstall, &TScript::OpRegisterUninstall,  nullptr,              false,  true,     false},
  {siCopyFile,          &TScript::OpCopyFile,           nullptr,              false,  false,    false},
};
// clang-format on
const std::size_t TOpcodeTable::Count = sizeof Rows / sizeof Rows[0];

const TOpcodeRule* OpcodeRule(uint16_t opcode) {
  for (std::size_t i = 0; i < TOpcodeTable::Count; ++i)
    if (TOpcodeTable::Rows[i].Opcode == opcode) return &TOpcodeTable::Rows[i];
  return nullptr;
}

int32_t TScript::Dispatch(const TScriptItem& item) {
  TRunFolder folder(FContext.CurrentDir);
  const TOpcodeRule* rule = OpcodeRule(item.Opcode);
  return rule && rule->Operation ? (this->*rule->Operation)() : 0;
}

bool RunsInCopyOnly(uint16_t opcode) {
  const TOpcodeRule* rule = OpcodeRule(opcode);
  return rule && rule->CopyOnly;
}

bool WritesPayload(uint16_t opcode) {
  const TOpcodeRule* rule = OpcodeRule(opcode);
  return rule && rule->WritesPayload;
}

bool RegistersPerProfile(uint16_t opcode) {
  const TOpcodeRule* rule = OpcodeRule(opcode);
  return rule && rule->PerProfile;
}

int32_t TScript::OpenInstallLog() {
  ForceDirectories(FContext.RootPath);
  InstallLog.Reset(CreateFileInside(FContext.RootPath, "install.log"));
  if (!InstallLog) return -1;
  WriteLog("Start installation for " + EditionOfProduct());
  WriteLog("RootPath: " + FContext.RootPath);
  WriteLog(ProductsLine(FContext));
  return 0;
}

void TScript::WriteLog(const std::string& text) { WriteLine(InstallLog, text + "\r\n"); }

void TScript::LogLine(const std::string& text) {
  if (LogEnabled) WriteLog(text);
}

DWORD TScript::WriteUndoRecord() {
  const TScriptItem& item = CurrentItem();
  TUndoRecord record;
  record.Kind = ScriptItemId(item);
  record.Value = item.Value;
  record.Base = item.Base;
  record.Text = ItemPath(item);
  if (item.Opcode == siUndoInfo) {
    record.Text = UndoFactText(FContext, item.Value);
  } else if (item.Opcode == siCopyFile && item.Target) {
    // The record names the copy that was made.
    record.Text = item.Target->Path ? item.Target->Path : "";
    record.Base = item.Target->Base;
  }
  return UndoLog.Write(record);
}

DWORD TScript::WriteOwnershipRecords(const TScriptItem& item) {
  if (item.Opcode == siCreateRegKey && LowerCase(ItemPath(item)) == LowerCase(ProductRegKey))
    FProductKeyRecorded = true;
  if (item.Opcode != siCreateDirectory) return 0;
  std::string path = FullPath(FContext, item);
  bool destination = CanonicalFolder(path) == CanonicalFolder(FContext.RootPath);
  // The destination itself was made (or found) before the logs could be.
  bool wasThere = destination ? DestinationWasThere : GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES &&
                                                          !WasThereBefore(path);
  if (wasThere)
    if (DWORD error = UndoLog.WriteFolderExisted(item.Value, item.Base, ItemPath(item))) return error;
  if (!destination) return 0;
  for (const std::string& parent : ParentsMade)
    if (DWORD error = UndoLog.WriteParentFolder(parent)) return error;
  return 0;
}

void TScript::CloseLogs() {
  UndoLog.Close();
  InstallLog.Reset();
}

void ItemCaption(const TScript& runner, std::string& text) {
  const TOpcodeRule* rule = OpcodeRule(runner.CurrentItem().Opcode);
  if (rule && rule->Caption) text = rule->Caption;  // otherwise the page keeps the last caption
}

std::vector<std::string> TScript::BlockFilesIn(const std::string& folder) const {
  // The block of an IDE ends with its closing selection item.
  std::vector<std::string> files;
  std::string canonical = CanonicalFolder(folder);
  for (int32_t i = ScriptIndex + 1; i < Count && Items[i].Opcode != siSelectProduct; ++i) {
    const TScriptItem& item = Items[i];
    if (item.Opcode != siExtractFile && item.Opcode != siCheckFile) continue;
    std::string path = FullPath(FContext, item);
    if (CanonicalFolder(FolderOf(path)) == canonical) files.push_back(LowerCase(path));
  }
  return files;
}
