#include "undo/UUndoProfiles.h"

namespace {

// The profile that the last urSelectProfile record of the replay named;
// empty for the current user.
std::string SelectedProfile;

}  // namespace

int32_t UndoSelectProfile(const TUndoRecord& record) {
  SelectedProfile = record.Text;
  return 0;
}

void ResetUndoProfile() { SelectedProfile.clear(); }

TUndoUserRegistry::TUndoUserRegistry() {
  if (SelectedProfile.empty()) return;
  TUserProfile profile;
  // A profile that is gone, or a system account's, is not acted on.
  if (!FindUserProfile(SelectedProfile, profile)) {
    Missing = true;
    return;
  }
  Profile = std::make_unique<TProfileRegistry>(profile);
}

HKEY TUndoUserRegistry::Root() const {
  if (Missing) return nullptr;
  return Profile ? Profile->Root() : HKEY_CURRENT_USER;
}
