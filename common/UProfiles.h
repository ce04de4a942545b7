// The user profiles of the PC, for the IDE registration of every user
// (/ALLUSERS): the profiles that Windows lists, without its own service
// accounts, and the default profile from which new users' profiles are made.
// A profile whose registry is loaded (its user is logged on) is changed
// under HKEY_USERS\<SID>; any other has its hive file, NTUSER.DAT, loaded
// for the time of one change and unloaded again.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "common/UHandles.h"

// The name by which the default profile is recorded; every other profile is
// recorded by its account's SID.
inline constexpr char DefaultProfileName[] = "Default";

struct TUserProfile {
  std::string Name;      // the account's SID, or DefaultProfileName
  std::string HiveFile;  // the profile's NTUSER.DAT
};

// Windows' list of the profiles, below HKEY_LOCAL_MACHINE.
inline constexpr char ProfileListKey[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

// Local System, Local Service and Network Service (S-1-5-18, -19, -20):
// accounts of Windows' own, never registered for.
bool IsSystemAccount(const std::string& sid);

// Every profile of the profile list but the system accounts, in the list's
// order, then the default profile when its hive file is there.
std::vector<TUserProfile> UserProfiles();

// The profile recorded by name (a SID of the profile list, or
// DefaultProfileName); false when there is no such profile now, or it is a
// system account's.
bool FindUserProfile(const std::string& name, TUserProfile& profile);

// Whether the process runs as Local System: the user of its token.
bool TokenIsLocalSystem();

// The registry of one profile for the life of the object: its loaded hive
// under HKEY_USERS\<SID>, else its hive file loaded under HKEY_USERS (with
// the backup and restore privileges that this needs) and unloaded again by
// the destructor.
class TProfileRegistry {
public:
  explicit TProfileRegistry(const TUserProfile& profile);
  ~TProfileRegistry();
  TProfileRegistry(const TProfileRegistry&) = delete;
  TProfileRegistry& operator=(const TProfileRegistry&) = delete;

  // The profile's root key; null when it could not be opened or loaded.
  HKEY Root() const { return Key.Get(); }
  // Why Root is null: the system's error.
  DWORD Error() const { return FError; }
  // Whether this object loaded the hive file (the profile was not loaded).
  bool Loaded() const { return !LoadedName.empty(); }

private:
  TRegKey Key;
  std::string LoadedName;  // the subkey of HKEY_USERS it was loaded as
  DWORD FError = 0;
};

// The subkey of HKEY_USERS under which a profile that was not loaded is
// loaded for a change.
std::string LoadedProfileKeyName(const TUserProfile& profile);
