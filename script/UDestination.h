// The check that every way of choosing the destination folder goes
// through. The installation clears its IDE subfolders there and its removal
// deletes the folder with everything in it, so only a folder that holds
// nothing of anybody else's is accepted: one that does not exist yet, an
// empty one, or the previous installation's own, which the run removes
// first. And every path that the chosen items write must fit.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "undo/USystemFolders.h"

enum TDestinationVerdict {
  dvAccepted,
  dvNotFullPath,   // no drive letter or server and share
  dvTooLong,       // a path of the chosen items would not fit
  dvUnreachable,   // its drive or share, or the folder itself, cannot be looked at
  dvSystemFolder,  // one of Windows' own folders, one that holds one, or one below
                   // the Windows folder
  dvIdeFolder,     // an installed IDE's folder, or one that holds one
  dvLink,          // a link, or a folder inside one, where Windows cannot tell where it
                   // leads (Windows XP)
  dvNotAFolder,    // a file of that name
  dvNotEmpty,      // it holds files that are not the previous installation's
  dvKnownFolder,   // a known folder of Windows or of a user, a profile folder, or one
                   // below a profile's AppData
  dvCommandCharacter,  // a "%", which the uninstall command would expand
  dvPreviousRefused,   // the previous installation's log names a folder that these
                       // rules refuse: it is not removed, so nothing is installed
  dvNotWritable,   // no file can be created in it (or in its nearest existing parent)
  dvInvalidName,   // a "/", a character that Windows allows in no name, or a name that
                   // ends with a blank or a dot
  dvDriveRoot,     // the root folder of a drive or of a share
  dvNoDrive,       // its drive letter names no drive of the PC
};

struct TDestinationCheck {
  TDestinationVerdict Verdict = dvAccepted;
  std::size_t Longest = 0;   // dvTooLong: the longest path the items would write
  std::size_t Fitting = 0;   // dvTooLong: the longest folder that would fit
  std::string Previous;      // dvPreviousRefused: the folder the previous log names
  DWORD Error = 0;           // dvUnreachable, dvNotWritable: the system's error
  std::string Probed;        // dvNotWritable: the folder in which no file could be created
};

// Every path that the items of this selection write below folder (the
// script's files, folders and logs), as JoinPath builds them, and the
// longest of them.
std::vector<std::string> InstalledPaths(const std::string& folder, int32_t items, int32_t products);
std::size_t LongestInstalledPath(const std::string& folder, int32_t items, int32_t products);

// The files that an installation into folder owns and that its runs leave
// (every path the script can write there, its logs, uninstaller and list of
// what was left), and those of the previous installation (its undo log and
// everything that log names, on the machine): what an outcome file of the
// setup program must never replace.
std::vector<std::string> InstallationFilesAt(const std::string& folder, const TMachine& machine);

// The destination folder that the previous installation's undo log records
// (the log that the Add/Remove Programs entry names, which the run replays
// first); empty when there is none.
std::string PreviousInstallationFolder();

// Whether a previous installation is there that a new run must not remove:
// its log names a destination that the folder rules refuse on the machine,
// or lies outside it. folder: what the log names.
bool PreviousInstallationRefused(std::string& folder, const TMachine& machine);

// Checks folder (without a trailing separator, as RootPath holds it) for the
// selection items / products on the machine of the run.
TDestinationCheck CheckDestination(const std::string& folder, int32_t items, int32_t products,
                                   const TMachine& machine);

// The message that tells the user why folder is refused.
std::string DestinationRefusal(const std::string& folder, const TDestinationCheck& check);

// ---- The folder proposed ------------------------------------------------------

// The folder as RootPath keeps it: without one trailing "\" or "/".
std::string StoredFolder(std::string folder);

// folder + "\Zorvane", with no second backslash.
std::string WithProductFolder(std::string folder);

// "RootDir" of the product record: the previous installation's folder as it
// was stored; empty when there is none.
std::string RecordedRootDir();

// The folder proposed for an installation: previousRootDir exactly as
// stored when it is not empty; else the folder beside the root folder of
// the first of the machine's IDEs in proposed (ProductBits, catalogue
// order: ApplyPreviousSelection's proposal), else the Program Files folder,
// each with "\Zorvane"; empty when none of them is known.
std::string ProposedFolder(const std::string& previousRootDir, const TMachineIdes& ides, int32_t proposed);
