#include "script/UDestination.h"

#include <algorithm>

#include "common/UHandles.h"
#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "ide/UConst.h"
#include "script/UScript.h"
#include "script/UScriptItems.h"
#include "script/UScriptLog.h"
#include "undo/UDeinstall.h"
#include "undo/USystemFolders.h"

namespace {

// The names that the script writes below the destination besides its items
// (the build log only when it builds, but it may).
const char* const LogNames[] = {"install.log", "uninst.log", BuildLogName};

// What this product's own runs can leave in a folder that holds nothing
// else of theirs: a removal started from Add/Remove Programs its running
// uninstaller, which it cannot delete; a run that stopped before its first
// change (killed, or without room for its undo log) its two logs. The next
// run writes all three anew.
const char* const LeftByOwnRuns[] = {"unqnw.exe", "install.log", "uninst.log", UninstallLeftName};

bool IsLeftByOwnRun(const std::string& name) {
  for (const char* left : LeftByOwnRuns)
    if (LowerCase(name) == left) return true;
  return false;
}

// The logs count as this product's only beside an undo log of its own.
bool HasOwnUndoLog(const std::string& folder) {
  TDeinstall log;
  return log.Open(JoinPath(folder, "uninst.log")) == orAccepted;
}

bool SameFolder(const std::string& a, const std::string& b) {
  std::string ca = CanonicalFolder(a);
  return !ca.empty() && ca == CanonicalFolder(b);
}

// The drive or share that a full path lies on, with its separator.
std::string RootOf(const std::string& folder) {
  if (folder.size() >= 2 && folder[1] == ':') return folder.substr(0, 2) + "\\";
  std::size_t share = folder.find_first_of("\\/", 2);
  std::size_t end = share == std::string::npos ? std::string::npos : folder.find_first_of("\\/", share + 1);
  return (end == std::string::npos ? folder : folder.substr(0, end)) + "\\";
}

// Whether folder is the root of its drive or share ("E:", "E:\",
// "\\server\share").
bool IsDriveRoot(const std::string& folder) {
  std::string path = folder;
  if (path.size() > 2 && IsSeparator(path.back())) path.pop_back();
  if (path.size() == 2) return path[1] == ':';
  return path.size() > 2 && IsSeparator(path[0]) && IsSeparator(path[1]) && RootOf(path) == path + "\\";
}

// Whether a drive letter of folder names no drive at all.
bool DriveMissing(const std::string& folder) {
  return folder.size() >= 2 && folder[1] == ':' && GetDriveTypeA(RootOf(folder).c_str()) == DRIVE_NO_ROOT_DIR;
}

// Whether the folder holds nothing but what this product's own runs leave;
// 0 or the error of its listing.
DWORD HoldsNothing(const std::string& folder, bool& empty) {
  empty = true;
  WIN32_FIND_DATAA entry;
  TFindHandle listing(FindFirstFileA((folder + "\\*").c_str(), &entry));
  if (!listing.Valid()) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES ? 0 : error;
  }
  bool logs = false;
  do {
    std::string name = entry.cFileName;
    if (name == "." || name == "..") continue;
    bool isFolder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (!isFolder && IsLeftByOwnRun(name)) {
      logs |= LowerCase(name) != LeftByOwnRuns[0];
      continue;
    }
    empty = false;
    break;
  } while (FindNextFileA(listing.Get(), &entry));
  if (empty && logs) empty = HasOwnUndoLog(folder);
  return 0;
}

// What is at the folder's place: refused for anything but a folder that does
// not exist yet or holds nothing of anybody else's.
TDestinationCheck CheckPlace(const std::string& folder) {
  TDestinationCheck check;
  if (GetFileAttributesA(RootOf(folder).c_str()) == INVALID_FILE_ATTRIBUTES) {
    check.Verdict = dvUnreachable;
    check.Error = GetLastError();
    return check;
  }
  DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return check;  // made by the run
    check.Verdict = dvUnreachable;
    check.Error = error;
    return check;
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) check.Verdict = dvNotAFolder;
  if (check.Verdict != dvAccepted || SameFolder(folder, PreviousInstallationFolder())) return check;
  bool empty = true;
  if (DWORD error = HoldsNothing(folder, empty)) {
    check.Verdict = dvUnreachable;
    check.Error = error;
  } else if (!empty) {
    check.Verdict = dvNotEmpty;
  }
  return check;
}

// The folder itself when it exists, else its nearest existing parent: where
// the run creates its first folder or file.
std::string NearestExistingFolder(std::string folder) {
  for (;;) {
    DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? folder : std::string();
    std::string parent = FolderOf(folder);
    if (parent.size() == 2 && parent[1] == ':') parent += '\\';  // the drive's root, not its current folder
    if (parent.empty() || parent.size() >= folder.size()) return std::string();
    folder = parent;
  }
}

// Whether the run can write at the destination at all, tried with a file
// created and deleted again there: before the previous installation is
// removed, which a folder that refuses every file would cost for nothing.
TDestinationCheck CheckWritable(const std::string& folder) {
  TDestinationCheck check;
  std::string place = NearestExistingFolder(folder);
  if (place.empty()) return check;  // what cannot be looked at is judged by the run itself
  for (int attempt = 0; attempt < 10; ++attempt) {
    std::string probe = JoinPath(place, "zvprobe" + std::to_string(GetCurrentProcessId()) + "-" +
                                            std::to_string(attempt) + ".tmp");
    TFileHandle file(CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (file) return check;  // deleted as it closes
    DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
    check.Verdict = dvNotWritable;
    check.Error = error;
    check.Probed = place;
    return check;
  }
  return check;
}

}  // namespace

std::vector<std::string> InstalledPaths(const std::string& folder, int32_t items, int32_t products) {
  std::vector<std::string> paths;
  auto below = [&](int32_t base, const char* path) {
    if (base == bfRootPath) paths.push_back(JoinPath(folder, path ? path : ""));
  };
  for (const char* name : LogNames) below(bfRootPath, name);
  ForEachSelectedItem(ScriptItems, ScriptItemCount, items, products, [&](const TScriptItem& item) {
    below(item.Base, item.Path);
    below(item.Base2, item.Path2);
    if (item.Target) below(item.Target->Base, item.Target->Path);
  });
  return paths;
}

std::size_t LongestInstalledPath(const std::string& folder, int32_t items, int32_t products) {
  std::size_t longest = 0;
  for (const std::string& path : InstalledPaths(folder, items, products)) longest = std::max(longest, path.size());
  return longest;
}

std::vector<std::string> InstallationFilesAt(const std::string& folder, const TMachine& machine) {
  std::vector<std::string> files;
  if (!folder.empty()) {
    files = InstalledPaths(folder, -1, -1);
    for (const char* own : LeftByOwnRuns) files.push_back(JoinPath(folder, own));
  }
  std::string previous = PreviousInstallationLog();
  TDeinstall log;
  if (previous.empty()) return files;
  files.push_back(previous);
  if (log.Open(previous) != orAccepted) return files;
  log.ReadFacts();
  for (const std::string& file : log.InstallationFiles(machine)) files.push_back(file);
  return files;
}

std::string PreviousInstallationFolder() {
  std::string path = PreviousInstallationLog();
  TDeinstall log;
  if (path.empty() || log.Open(path) != orAccepted) return std::string();
  log.ReadFacts();
  return log.LogRootPath();
}

TDestinationCheck CheckDestination(const std::string& folder, int32_t items, int32_t products,
                                   const TMachine& machine) {
  TDestinationCheck check;
  if (!IsFullFolderPath(folder)) {
    check.Verdict = dvNotFullPath;
    return check;
  }
  // A name that Windows would change as it makes it ("C:\Tools." is
  // C:\Tools), splits where the text does not ("/"), or refuses.
  if (folder.find('/') != std::string::npos || !IsHoldablePath(folder)) {
    check.Verdict = dvInvalidName;
    return check;
  }
  // A drive's root holds the whole drive: nothing on it is the
  // installation's own.
  if (IsDriveRoot(folder)) {
    check.Verdict = dvDriveRoot;
    return check;
  }
  if (DriveMissing(folder)) {
    check.Verdict = dvNoDrive;
    return check;
  }
  check.Longest = LongestInstalledPath(folder, items, products);
  if (check.Longest > MaxPathLength) {
    check.Verdict = dvTooLong;
    std::size_t over = check.Longest - MaxPathLength;
    check.Fitting = folder.size() > over ? folder.size() - over : 0;
    return check;
  }
  switch (DestinationRule(folder, machine)) {
    case frAccepted: break;
    case frNotFullPath: check.Verdict = dvNotFullPath; return check;
    case frCommandCharacter: check.Verdict = dvCommandCharacter; return check;
    case frSystemFolder: check.Verdict = dvSystemFolder; return check;
    case frKnownFolder: check.Verdict = dvKnownFolder; return check;
    case frIdeFolder: check.Verdict = dvIdeFolder; return check;
    case frLink: check.Verdict = dvLink; return check;
  }
  // The run removes the previous installation first: one whose log could
  // steer that removal outside a folder of its own stops the run here.
  if (PreviousInstallationRefused(check.Previous, machine)) {
    check.Verdict = dvPreviousRefused;
    return check;
  }
  check = CheckPlace(folder);
  if (check.Verdict != dvAccepted) return check;
  return CheckWritable(folder);
}

bool PreviousInstallationRefused(std::string& folder, const TMachine& machine) {
  folder.clear();
  std::string path = PreviousInstallationLog();
  TDeinstall log;
  if (path.empty() || log.Open(path) != orAccepted) return false;  // nothing that would be removed
  log.ReadFacts();
  folder = log.LogRootPath();
  return log.Destination(machine).empty();
}

std::string DestinationRefusal(const std::string& folder, const TDestinationCheck& check) {
  const std::string again = "\r\n\r\nPlease choose another folder.";
  const std::string own = "\r\n\r\nSetup installs only into a folder of its own.";
  switch (check.Verdict) {
    case dvAccepted: return std::string();
    case dvNotFullPath:
      return "Please enter the full path of the destination folder, beginning with a drive letter, "
             "for example C:\\Program Files\\Zorvane.\r\n\r\n"
             "A folder without a drive letter would be created inside the folder from which Setup was "
             "started, where no uninstall could remove it.";
    case dvTooLong:
      return "The destination folder is too long for the files that Setup installs: with it the longest "
             "path would have " + std::to_string(check.Longest) + " characters, and Windows allows at most " +
             std::to_string(MaxPathLength) + ".\r\n\r\nPlease choose a folder of at most " +
             std::to_string(check.Fitting) + " characters.";
    case dvUnreachable:
      return "Setup cannot look at the folder\r\n" + folder + "\r\nor at its drive.\r\n\r\n" +
             SystemMessage(check.Error) + again;
    case dvDriveRoot:
      return "The folder\r\n" + folder + "\r\nis the root folder of a drive, which holds everything on that drive." +
             own + again;
    case dvNoDrive:
      return "The folder\r\n" + folder + "\r\nlies on drive " + folder.substr(0, 2) +
             ", and this PC has no such drive." + again;
    case dvSystemFolder:
      return "The folder\r\n" + folder + "\r\nis one of Windows' own folders, holds one, or lies inside the Windows "
             "folder." + own + again;
    case dvKnownFolder:
      return "The folder\r\n" + folder + "\r\nis a folder that Windows keeps for its users (such as Documents or "
             "Downloads), a user's profile folder, or lies inside a profile's AppData folder." + own + again;
    case dvCommandCharacter:
      return "The folder\r\n" + folder + "\r\nholds the character %, which Windows would take for the start of a "
             "variable in the command that removes the component." + again;
    case dvPreviousRefused:
      return "The previous installation of " + std::string(ProductTitle) + " names the folder\r\n" + check.Previous +
             "\r\nwhich is not a folder of its own. Setup does not remove that installation and installs nothing "
             "while it is there.\r\n\r\nPlease remove the previous installation by hand.";
    case dvIdeFolder:
      return "The folder\r\n" + folder + "\r\nis the folder of an installed Borland IDE or holds one." + own +
             again;
    case dvLink:
      return "The folder\r\n" + folder + "\r\nis a link to another folder or lies inside one, and Windows cannot "
             "tell Setup where it leads." + again;
    case dvInvalidName:
      return "The folder\r\n" + folder + "\r\nis not a name that Windows can hold as it is written: a name in a "
             "path may not hold / \\ : * ? \" < > | or a control character, and may not end with a blank or a "
             "dot." + again;
    case dvNotAFolder:
      return "The name\r\n" + folder + "\r\nbelongs to a file, not to a folder." + again;
    case dvNotEmpty:
      return "The folder\r\n" + folder + "\r\nalready holds other files. Setup installs only into a new or empty "
             "folder, or into the folder of the previous installation, which it replaces.\r\n\r\nPlease choose "
             "another folder, for example " + JoinPath(folder, ProductFolderName) + ".";
    case dvNotWritable:
      return "Setup cannot create files in the folder\r\n" + check.Probed + "\r\nbecause Windows refuses it:\r\n\r\n" +
             SystemMessage(check.Error) +
             "\r\nNothing has been changed, and a previous installation is left as it is." + again;
  }
  return std::string();
}

std::string StoredFolder(std::string folder) {
  if (!folder.empty() && IsSeparator(folder.back())) folder.pop_back();
  return folder;
}

std::string WithProductFolder(std::string folder) {
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder + ProductFolderName;
}

std::string RecordedRootDir() {
  std::string folder;
  if (!ReadRegString(HKEY_LOCAL_MACHINE, ProductRegKey, "RootDir", folder)) folder.clear();
  return folder;
}

std::string ProposedFolder(const std::string& previousRootDir, const TMachineIdes& ides, int32_t proposed) {
  if (!previousRootDir.empty()) return previousRootDir;  // exactly as stored, nothing appended
  // Only the first proposed IDE counts: its root folder's parent.
  std::string candidate;
  for (const TBorlandProduct& row : ides) {
    if (!(row.ProductBit & proposed)) continue;
    candidate = row.RootFolder;
    if (candidate.find('\\') != std::string::npos) candidate = FolderOf(candidate);
    break;
  }
  if (candidate.empty() &&
      !ReadRegString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", candidate))
    candidate.clear();
  return candidate.empty() ? candidate : WithProductFolder(candidate);
}
