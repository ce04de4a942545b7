// The user registry that the replay's package and search-path records act
// on. A log written with /ALLUSERS names the profile before each such record
// (urSelectProfile, kept in the replay's context); any other log names none,
// and its records act on the current user's registry, as they always have.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "common/UProfiles.h"

// The registry a record acts on, for the life of the object:
// HKEY_CURRENT_USER for an empty profile, or the named profile's (its hive loaded for the
// time when its user is not logged on). Root is null when the profile is
// not there any more or cannot be loaded: the record is then passed over.
class TUndoUserRegistry {
public:
  explicit TUndoUserRegistry(const std::string& profile);
  HKEY Root() const;

private:
  std::unique_ptr<TProfileRegistry> Profile;
  bool Missing = false;
};
