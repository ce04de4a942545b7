#include "undo/USystemFolders.h"

#include <windows.h>

#include <vector>

#include "common/UHandles.h"
#include "common/UUtils.h"

namespace {

bool IsSameOrParent(const std::string& folder, const std::string& other) {
  if (other.size() < folder.size() || other.compare(0, folder.size(), folder) != 0) return false;
  return other.size() == folder.size() || other[folder.size()] == '\\' || folder.back() == '\\';
}

bool IsStrictlyBelow(const std::string& folder, const std::string& other) {
  return other.size() > folder.size() && IsSameOrParent(folder, other);
}

bool HoldsCommandCharacter(const std::string& folder) { return folder.find('%') != std::string::npos; }

// Whether folder is a link or lies inside one, or holds a name that
// cannot be looked at on its way: every existing step from the drive down.
bool PassesLink(const std::string& folder) {
  std::string full = FullPathName(folder);
  std::size_t root = PathRootLength(full);
  if (root == 0) return false;
  std::string drive = full.substr(0, root);
  return !LeadsInside(drive, full, nullptr, nullptr);
}

// A known folder that lies in a user's profile folder, or is one.
bool IsUsersKnownFolder(const std::string& folder, const TWindowsFolders& windows) {
  if (!IsKnownFolder(folder, windows)) return false;
  std::string canonical = CanonicalFolder(folder);
  for (const std::string& profile : windows.Profiles)
    if (IsSameOrParent(profile, canonical)) return true;
  return false;
}

// The rules that a folder's text is judged by.
TFolderRule RuleOfText(const std::string& folder, const TMachine& machine) {
  if (!IsFullFolderPath(folder)) return frNotFullPath;
  if (HoldsCommandCharacter(folder)) return frCommandCharacter;
  // A user's folder (Documents, a profile) is told as one, although the
  // shell's folders count as Windows' own as well.
  if (IsUsersKnownFolder(folder, machine.Folders)) return frKnownFolder;
  if (IsProtectedFolder(folder, machine.Folders) || IsBelowWindowsFolder(folder, machine.Folders))
    return frSystemFolder;
  if (IsKnownFolder(folder, machine.Folders)) return frKnownFolder;
  if (HoldsIdeFolder(folder, machine.Ides)) return frIdeFolder;
  return frAccepted;
}

}  // namespace

bool IsProtectedFolder(const std::string& folder, const TWindowsFolders& windows) {
  std::string canonical = CanonicalFolder(folder);
  if (canonical.empty()) return true;
  if (canonical.size() <= PathRootLength(canonical)) return true;
  for (const std::string& system : windows.System)
    if (IsSameOrParent(canonical, system)) return true;
  return false;
}

bool IsMachineFolder(const std::string& folder, const TMachine& machine) {
  return IsProtectedFolder(folder, machine.Folders) || IsKnownFolder(folder, machine.Folders) ||
         HoldsIdeFolder(folder, machine.Ides);
}

bool HoldsIdeFolder(const std::string& folder, const TMachineIdes& ides) {
  std::string canonical = CanonicalFolder(folder);
  if (canonical.empty()) return true;
  for (const TBorlandProduct& row : ides) {
    if (!row.Installed || row.RootFolder.empty()) continue;
    std::string ide = CanonicalFolder(row.RootFolder);
    if (!ide.empty() && IsSameOrParent(canonical, ide)) return true;
  }
  return false;
}

bool FolderHolds(const std::string& folder, const std::string& path) {
  std::string outer = CanonicalFolder(folder), inner = CanonicalFolder(path);
  return !outer.empty() && !inner.empty() && inner != outer && IsSameOrParent(outer, inner);
}

bool IsFullFolderPath(const std::string& folder) {
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  std::string path = folder;
  if (!path.empty() && separator(path.back())) path.pop_back();
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (path.size() >= 2 && letter(path[0]) && path[1] == ':') return path.size() == 2 || separator(path[2]);
  // \\server\share: two separators, a server name, one separator, a share name.
  if (path.size() < 5 || !separator(path[0]) || !separator(path[1])) return false;
  std::size_t shareStart = path.find_first_of("\\/", 2);
  return shareStart != std::string::npos && shareStart > 2 && shareStart + 1 < path.size() &&
         !separator(path[shareStart + 1]);
}

bool IsBelowWindowsFolder(const std::string& folder, const TWindowsFolders& windows) {
  std::string canonical = CanonicalFolder(folder);
  for (const std::string& w : windows.Windows)
    if (!canonical.empty() && IsStrictlyBelow(w, canonical)) return true;
  return false;
}

bool IsKnownFolder(const std::string& folder, const TWindowsFolders& windows) {
  std::string canonical = CanonicalFolder(folder);
  if (canonical.empty()) return false;
  for (const std::string& known : windows.Known)
    if (canonical == known) return true;
  for (const std::string& root : windows.ProfileData)
    if (IsSameOrParent(root, canonical)) return true;
  return false;
}

TFolderRule DestinationRule(const std::string& folder, const TMachine& machine) {
  TFolderRule rule = RuleOfText(folder, machine);
  if (rule != frAccepted) return rule;
  // A folder that is a link or lies inside one is judged by where it really
  // leads; where Windows cannot tell that (Windows XP), it is refused.
  TFinalPathFunction finalPath = FinalPathFunction();
  if (!finalPath) return PassesLink(folder) ? frLink : frAccepted;
  std::string real = RealPath(folder, finalPath);
  if (real.empty() || CanonicalFolder(real) == CanonicalFolder(folder)) return frAccepted;
  rule = RuleOfText(real, machine);
  return rule == frNotFullPath ? frLink : rule;  // a place that no drive letter names
}

bool IsOneOfPlaces(const std::string& path, const std::vector<std::string>& places) {
  std::string canonical = CanonicalFolder(path), real = CanonicalFolder(RealPath(path));
  if (canonical.empty()) return false;
  for (const std::string& place : places) {
    std::string other = CanonicalFolder(place);
    if (other.empty()) continue;
    if (other == canonical || other == real) return true;
    std::string otherReal = CanonicalFolder(RealPath(place));
    if (!otherReal.empty() && (otherReal == canonical || otherReal == real)) return true;
  }
  return false;
}
