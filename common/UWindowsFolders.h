// The folders that Windows keeps for itself and for its users, as the
// folder rules judge a destination by them. Looking them up asks the shell
// and the registry some sixty times (under Wine each shell call also writes
// the registry), and none of them changes while a run runs: a run looks
// them up once and carries the value.
#pragma once

#include <string>
#include <vector>

struct TWindowsFolders {
  // Windows' own folders: the Windows and system folders, Program Files
  // and its common files, the temporary-files folder, the shell's folders
  // and the profiles' folder; each of them, and every folder that holds
  // one, is Windows'.
  std::vector<std::string> System;
  // The Windows folder (also as a terminal server's system Windows folder):
  // everything below it is Windows'.
  std::vector<std::string> Windows;
  // The known folders of Windows and of every user profile, and the profile
  // folders themselves: none of them is anybody's installation folder.
  std::vector<std::string> Known;
  // The folders below which everything is a profile's own data (AppData,
  // Local Settings, and where the shell puts them).
  std::vector<std::string> ProfileData;
  // Every user's profile folder (the default and the public one too): a
  // known folder in one of them is the users', not Windows' own.
  std::vector<std::string> Profiles;
};

// The machine's folders now, each in its canonical form (CanonicalFolder);
// one that Windows does not tell is left out.
TWindowsFolders LookUpWindowsFolders();
