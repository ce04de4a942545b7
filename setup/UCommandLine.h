// The setup program's switches.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The switches of the unattended installation, longer than two characters:
// introduced by '/', '-' or '\', their names in any letter case.
struct TUnattendedSwitches {
  bool Silent = false;     // /SILENT: no wizard, no window
  bool HasFolder = false;  // /DIR=<folder>: the destination
  std::string Folder;      // as given (the splitter has dropped its quotes)
  bool HasItems = false;   // /ITEMS=<list>: what to install
  std::string Items;       // the comma-separated list as given
  bool HasLog = false;     // /LOG=<file>: where the outcome of the run is written
  std::string LogFile;     // as given
  bool AllUsers = false;   // /ALLUSERS: the IDE registration for every user profile
  // The two-character switch that set the mode flags last ("/X"); empty
  // when there was none.
  std::string ModeSwitch;
  // Every argument that is neither a two-character switch nor one of these:
  // ignored by the wizard, refused by the unattended installation.
  std::vector<std::string> Unknown;
};

// Every switch of one command line, read once before anything else and
// never changed.
struct TSetupSwitches {
  bool CopyOnly = false;        // /C: the runner does only file and control items
  bool EnableControls = false;  // /E: recorded; nothing reads it
  bool ShowParameters = false;  // /? or /H: show the parameter description
  bool ExtractOnly = false;     // /X: extract the payload into the current folder
  TUnattendedSwitches Unattended;
};

// Examines every argument in order. A switch is exactly two characters, the
// first '-', '/' or '\'; each switch sets all four flags anew from its
// letter, so the last one decides and an unknown letter clears them all.
// Every other argument is one of the unattended switches (the last of a kind
// counts) or unknown.
TSetupSwitches ParseCommandLine(const std::vector<std::string>& arguments);

// The ItemBit values that the list of /ITEMS= names (comma-separated, names
// in any letter case, blanks around them and empty names ignored); false
// with the first unknown name in unknown.
bool ParseItemList(const std::string& list, int32_t& items, std::string& unknown);

// The parameter description of the two-character switches, as it has
// always read.
extern const char ParametersDescription[];
// The text of the parameter description box: the description above, then
// one line for each unattended switch (the /ITEMS= names from the install
// items' table).
std::string ParametersText();
