// The IDE registration for every user (/ALLUSERS): the package and
// search-path items run once for each user profile, each time recorded with
// the profile, so that the removal reverses them in that profile's registry
// too, whether its user is logged on then or not.
#include "common/UProfiles.h"
#include "ide/UBorland.h"
#include "script/UScript.h"
#include "script/UScriptLog.h"
#include "undo/UUndoLog.h"

namespace {

// Whether the IDE has ever been used in that profile: a user who never
// started it has none of its keys, and the IDE makes them, from its own
// defaults, when it first starts.
bool HasIdeKey(HKEY root, const TBorlandProduct& row) {
  TRegKey key;
  return RegOpenKeyExA(root, row.RegKey, 0, KEY_READ, key.Out()) == ERROR_SUCCESS;
}

}  // namespace

int32_t TScript::RunForEveryProfile(const TScriptItem& item) {
  const TBorlandProduct* row = CurrentRow(FContext);
  if (!row) return Dispatch(item);  // no IDE: the item fails as it would for one user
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
      // Before the change, as for every record: the profile, the item, and
      // the profile again, so that the replay meets the profile before the
      // item's record in either direction.
      DWORD error = UndoLog.WriteProfile(profile.Name);
      if (error == 0 && (item.Flags & ifUndo)) error = WriteUndoRecord();
      if (error == 0) error = UndoLog.WriteProfile(profile.Name);
      if (error != 0) {
        Message = head + "\r\nWriting undo log: " + UndoLog.Path() + "...Fail";
        result = static_cast<int32_t>(error);
      } else {
        UserRoot = registry.Root();
        result = Dispatch(item);
        UserRoot = HKEY_CURRENT_USER;
        Message = head + (Message.empty() ? std::string() : "\r\n" + Message);
      }
    }
    if (LogEnabled) WriteLog(Message);
    lines += (lines.empty() ? "" : "\r\n") + Message;
    if (first == 0) first = result;
  }
  // What an error box of the run shows: every profile's lines.
  Message = lines;
  return first;
}
