#include "undo/UUndoProfiles.h"

TUndoUserRegistry::TUndoUserRegistry(const std::string& profile) {
  if (profile.empty()) return;
  TUserProfile found;
  // A profile that is gone, or a system account's, is not acted on.
  if (!FindUserProfile(profile, found)) {
    Missing = true;
    return;
  }
  Profile = std::make_unique<TProfileRegistry>(found);
}

HKEY TUndoUserRegistry::Root() const {
  if (Missing) return nullptr;
  return Profile ? Profile->Root() : HKEY_CURRENT_USER;
}
