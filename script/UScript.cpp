// The runner itself: the blocks, copy-only mode, the records before each
// change, /ALLUSERS, the dispatch of each item to its operation, and the
// install log.
#include "script/UScript.h"

#include "common/UProfiles.h"
#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "ide/UConst.h"
#include "script/UOpcodeRules.h"
#include "script/UScriptLog.h"

namespace {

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

// Whether the IDE has ever been used in that profile: a user who never
// started it has none of its keys, and the IDE makes them, from its own
// defaults, when it first starts.
bool HasIdeKey(HKEY root, const TBorlandProduct& row) {
  TRegKey key;
  return RegOpenKeyExA(root, row.RegKey, 0, KEY_READ, key.Out()) == ERROR_SUCCESS;
}

}  // namespace

TScript::TScript(const TChoice& choice, const TMachine& machine, bool copyOnly)
    : TScript(choice, machine, ScriptItems, ScriptItemCount, copyOnly) {}

TScript::TScript(const TChoice& choice, const TMachine& machine, const TScriptItem* items, int32_t count,
                 bool copyOnly)
    : Items(items), Count(count), CopyOnly(copyOnly), Blocks(choice.SelectedItems, choice.SelectedProducts) {
  static_cast<TChoice&>(FContext) = choice;
  FContext.Machine = machine;
}

TScript::~TScript() { CloseLogs(); }

const TScriptItem& TScript::CurrentItem() const {
  static const TScriptItem None = {};
  return ScriptIndex >= 0 && ScriptIndex < Count ? Items[ScriptIndex] : None;
}

int32_t TScript::CurrentIde() const {
  if (ScriptIndex < 0 || ScriptIndex >= Count) return 0;
  auto selects = [&](int32_t i) {
    const TOpcodeRule* rule = OpcodeRule(Items[i].Opcode);
    return rule && rule->SelectsIde;
  };
  int32_t before = ScriptIndex, after = ScriptIndex;
  while (before >= 0 && !selects(before)) --before;
  while (after < Count && !selects(after)) ++after;
  // The item that makes the IDE current counts as its block's too.
  if (before < 0 || after >= Count) return before >= 0 && before == ScriptIndex ? Items[before].Value : 0;
  return Items[before].Value == Items[after].Value ? Items[before].Value : 0;
}

int32_t TScript::Prepare() {
  // The previous installation goes first, in the folder its log records;
  // the new installation goes where the user chose.
  TOperationEnv env{FContext, UndoLog, Outcome, Items, Count, ScriptIndex, HKEY_CURRENT_USER, Message};
  OpUninstallPrevious(env, CurrentItem());
  Message.clear();
  ScriptIndex = 0;
  if (Outcome.PreviousNotRemoved) {
    // Its entry and log stay so that a second run can finish its removal;
    // an installation now would mix with what is left of it.
    UndoLogError = static_cast<DWORD>(PreviousNotRemovedError);
    return PreviousNotRemovedError;
  }
  Ownership.NoteBefore(FContext.RootPath, Outcome.PreviousOwnFolders);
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
  for (const std::string& parent : Ownership.ParentsMade()) RemoveDirectoryA(parent.c_str());
}

int32_t TScript::RunItem() {
  const TScriptItem& item = CurrentItem();
  // Inside a skipped block nothing runs; its end item closes it.
  if (Blocks.Skips(item)) return 0;
  Message.clear();
  Outcome.Failure = TItemFailure();
  if (CopyOnly && !RunsInCopyOnly(item.Opcode)) return 0;
  // Without an undo log nothing may change: what it would not record could
  // never be removed again.
  if (UndoLogError != 0) return static_cast<int32_t>(UndoLogError);

  if (AllUsers && RegistersPerProfile(item.Opcode)) return RunForEveryProfile(item);
  int32_t result = Change(item, nullptr, HKEY_CURRENT_USER);
  if (LogEnabled && !Message.empty()) WriteLog(Message);
  return result;
}

DWORD TScript::RecordChange(const TScriptItem& item, const std::string* profile) {
  DWORD error = profile ? UndoLog.WriteProfile(*profile) : 0;
  if (error == 0 && (item.Flags & ifUndo)) error = Ownership.WriteBefore(item, UndoLog);
  if (error == 0 && (item.Flags & ifUndo)) error = UndoLog.Write(ItemRecord(item, FContext));
  if (error == 0 && (item.Flags & ifUndo)) error = Ownership.Write(item, FContext, UndoLog);
  if (error == 0 && profile) error = UndoLog.WriteProfile(*profile);
  return error;
}

int32_t TScript::Change(const TScriptItem& item, const std::string* profile, HKEY userRoot) {
  // The records go first and are on the disk before the change is made, so
  // that a run cut short at any point leaves the record of every change it
  // made. Their bytes do not depend on the operation's result.
  if (DWORD error = RecordChange(item, profile)) {
    Message = "Writing undo log: " + UndoLog.Path() + LogFail;
    return static_cast<int32_t>(error);
  }
  return Dispatch(item, userRoot);
}

int32_t TScript::RunForEveryProfile(const TScriptItem& item) {
  // The IDE registration for every user: each profile's change is recorded
  // with the profile, so that the removal reverses it in that profile's
  // registry too, whether its user is logged on then or not.
  const TBorlandProduct* row = CurrentRow(FContext);
  if (!row) return Dispatch(item, HKEY_CURRENT_USER);  // no IDE: the item fails as it would for one user
  std::string lines;
  int32_t first = 0;
  for (const TUserProfile& profile : UserProfiles()) {
    Message.clear();
    std::string head = "User profile: " + profile.Name;
    int32_t result = 0;
    TProfileRegistry registry(profile);
    if (!registry.Root()) {
      Message = head + LogFail;
      result = static_cast<int32_t>(registry.Error() ? registry.Error() : ERROR_CANTOPEN);
    } else if (!HasIdeKey(registry.Root(), *row)) {
      Message = head + ": " + row->Name + " never started there";
    } else {
      result = Change(item, &profile.Name, registry.Root());
      Message = head + (Message.empty() ? std::string() : "\r\n" + Message);
    }
    if (LogEnabled) WriteLog(Message);
    lines += (lines.empty() ? "" : "\r\n") + Message;
    if (first == 0) first = result;
  }
  // What an error box of the run shows: every profile's lines.
  Message = lines;
  return first;
}

int32_t TScript::Dispatch(const TScriptItem& item, HKEY userRoot) {
  TRunFolder folder(FContext.CurrentDir);
  Blocks.Enter(item);
  const TOpcodeRule* rule = OpcodeRule(item.Opcode);
  if (!rule || !rule->Operation) return 0;
  TOperationEnv env{FContext, UndoLog, Outcome, Items, Count, ScriptIndex, userRoot, Message};
  return rule->Operation(env, item);
}

void TScript::OpenInstallLog() {
  ForceDirectories(FContext.RootPath);
  InstallLog.Reset(CreateFileInside(FContext.RootPath, "install.log"));
  if (!InstallLog) return;
  WriteLog("Start installation for " + EditionOfProduct());
  WriteLog("RootPath: " + FContext.RootPath);
  WriteLog(ProductsLine(FContext));
}

void TScript::WriteLog(const std::string& text) { WriteLine(InstallLog, text + "\r\n"); }

void TScript::LogLine(const std::string& text) {
  if (LogEnabled) WriteLog(text);
}

void TScript::CloseLogs() {
  UndoLog.Close();
  InstallLog.Reset();
}

void ItemCaption(const TScript& runner, std::string& text) {
  const TOpcodeRule* rule = OpcodeRule(runner.CurrentItem().Opcode);
  if (rule && rule->Caption) text = rule->Caption;  // otherwise the page keeps the last caption
}
