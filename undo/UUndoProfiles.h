// The user profile that the replay's package and search-path records act
// on. A log written with /ALLUSERS names the profile before each such record
// (urSelectProfile); any other log names none, and its records act on the
// current user's registry, as they always have.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "common/UProfiles.h"
#include "undo/UUndoLog.h"

// urSelectProfile: the records after it act on the profile it names.
int32_t UndoSelectProfile(const TUndoRecord& record);
// Back to the current user's registry: the state at the start of a replay.
void ResetUndoProfile();

// The registry the current record acts on, for the life of the object:
// HKEY_CURRENT_USER, or the selected profile's (its hive loaded for the
// time when its user is not logged on). Root is null when the profile is
// not there any more or cannot be loaded: the record is then passed over.
class TUndoUserRegistry {
public:
  TUndoUserRegistry();
  HKEY Root() const;

private:
  std::unique_ptr<TProfileRegistry> Profile;
  bool Missing = false;
};
