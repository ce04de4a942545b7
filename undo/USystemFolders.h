// The folders that are never anybody's installation folder: a drive's root
// folder, Windows' own folders (Windows, system, Program Files, the temp
// folder, the user profile folders) and every folder that holds one of them;
// every folder below the Windows folder; the known folders of Windows and of
// every user profile (Downloads, Saved Games, what lies below AppData ...);
// an installed IDE's folder. The destination check refuses them, the
// installation never clears them and the removal never deletes them; the
// removal acts only inside a destination that passes the same rules.
#pragma once

#include <string>
#include <vector>

#include "common/UUtils.h"
#include "ide/URunContext.h"

// Whether a destination folder (as the field holds it, a trailing "\" or
// "/" allowed) names one fixed place: a drive letter, a colon and then
// nothing or a separator ("C:", "C:\", "D:/Work"), or a UNC path with server
// and share ("\\server\share"). Anything else ("", "Zorvane", "\Zorvane",
// "C:Zorvane") would be taken relative to the program's current folder.
bool IsFullFolderPath(const std::string& folder);

// Why a folder can never be the installation's destination, whatever it
// holds; frAccepted when none of the rules refuses it.
enum TFolderRule {
  frAccepted,
  frNotFullPath,       // no drive letter or server and share
  frCommandCharacter,  // a character that the command interpreter expands in the
                       // Add/Remove Programs command, even inside quotes ("%")
  frSystemFolder,      // one of Windows' own folders, one that holds one, or one below
                       // the Windows folder
  frKnownFolder,       // a known folder of Windows or of a user profile, a profile
                       // folder, or a folder below a profile's AppData
  frIdeFolder,         // an installed IDE's folder, or one that holds one
  frLink,              // a link to another folder, or a folder inside one, where Windows
                       // cannot tell where it leads (Windows XP)
};
// The rules in this order, applied to the folder's text and, where it is or
// lies inside a link, to where it really leads, on the machine of a run.
TFolderRule DestinationRule(const std::string& folder, const TMachine& machine);

// Whether path names the same file or folder as one of places: compared
// canonically and, where Windows tells final paths, by where they really
// lead, so that another spelling, a short name or a link cannot pass for
// another place.
bool IsOneOfPlaces(const std::string& path, const std::vector<std::string>& places);

// Whether folder lies below the Windows folder (not the folder itself).
bool IsBelowWindowsFolder(const std::string& folder, const TWindowsFolders& windows);
// Whether folder is a known folder of Windows or of any user profile, a
// profile folder itself, or lies below a profile's AppData.
bool IsKnownFolder(const std::string& folder, const TWindowsFolders& windows);

// Whether folder is a drive root (also \\server\share), one of Windows' own
// folders or a parent of one; also true when it cannot be resolved.
bool IsProtectedFolder(const std::string& folder, const TWindowsFolders& windows);

// Whether folder is one that a removal never deletes, whatever its log
// says: IsProtectedFolder, IsKnownFolder or HoldsIdeFolder on the machine.
bool IsMachineFolder(const std::string& folder, const TMachine& machine);

// Whether folder is the root folder of one of the machine's installed
// Borland IDEs or holds one: a folder that neither the installation may
// clear nor its removal delete with its content.
bool HoldsIdeFolder(const std::string& folder, const TMachineIdes& ides);

// Whether path (a file or a folder) lies inside folder, at any depth; false
// when either cannot be resolved.
bool FolderHolds(const std::string& folder, const std::string& path);
