// Stand-ins for the Borland IDEs: what the setup program and the
// uninstaller find of an installed IDE, made with real Win32 calls on the
// running machine (or Wine prefix), and taken away again.
//
// A stand-in IDE consists of
//   HKEY_LOCAL_MACHINE\<RegKey>   "RootDir" (the root folder) and "Standin"
//                                 (its catalogue name: marks the key as ours)
//   HKEY_CURRENT_USER\<RegKey>    \Known Packages with two of the IDE's own
//                                 packages, \Library with the search path
//   <root>\bin                    dcc32.exe (Delphi) or make.exe (C++Builder),
//                                 delphi32.exe or bcb.exe (the IDE, see ide.cpp),
//                                 standin.ini (the tool's settings, and the
//                                 mark that the folder is ours)
//   <root>\Help                   the help configuration files, the A-keyword
//                                 file and the help index cache (.gid)
//
// The table of the eight IDEs is kept here on its own, apart from the setup
// program's catalogue, so that a wrong catalogue row shows up as an IDE that
// does not match instead of being copied into the stand-in.
//
// Removal touches only what carries the stand-in's mark, never follows a
// link out of the root folder, and refuses a drive root or a Windows folder.
#pragma once

#include <string>
#include <vector>

struct TStandinPackage {
  const char* File;         // in the IDE's bin folder, e.g. "dclusr50.bpl"
  const char* Description;  // the Known Packages data
};

// One of the eight IDEs as a stand-in makes it.
struct TStandinRow {
  const char* Name;            // catalogue name, e.g. "Delphi5"
  const char* Title;           // as the IDE names itself, e.g. "Delphi 5"
  const char* RegKey;          // the same path under HKLM and HKCU
  bool Delphi;                 // builds with bin\dcc32.exe, else bin\make.exe
  const char* PackageExt;      // what the compiler writes: ".dpl" or ".bpl"
  const char* SearchPathName;  // "SearchPath" (Delphi 3) or "Search Path"
  const char* LibraryPath;     // the Library search path written (SearchPath is a windows.h macro)
  const char* HelpStem;        // e.g. "delphi5": the main help file's name
  const char* HelpFiles[3];    // the Help folder's configuration files, "" for none
  const char* HelpIndexCache;  // the .gid file in the Help folder
  TStandinPackage KnownPackages[2];

  // "dcc32.exe" or "make.exe".
  const char* ToolFile() const { return Delphi ? "dcc32.exe" : "make.exe"; }
  // The IDE's own program in bin: "delphi32.exe" or "bcb.exe".
  const char* IdeFile() const { return Delphi ? "delphi32.exe" : "bcb.exe"; }
};

// The rows in catalogue order (Delphi3, Delphi4, Delphi5, CBuilder3,
// CBuilder4, CBuilder5, Delphi6, CBuilder6), StandinRowCount of them.
const TStandinRow* StandinRows();
int StandinRowCount();
// The row of a catalogue name (compared without regard to case); null if none.
const TStandinRow* FindStandinRow(const std::string& name);

// The file beside each tool that holds its settings, and their names.
inline constexpr char StandinSettingsFile[] = "standin.ini";
inline constexpr char StandinSettingsSection[] = "Standin";
// The settings: the IDE's catalogue name (also the mark that the root folder
// is a stand-in's), the package extension the compiler writes, whether every
// build fails, the name of the events that can hold a build, and the highest
// folder that installing created.
inline constexpr char StandinIdeKey[] = "Ide";
inline constexpr char StandinPackageExtKey[] = "PackageExt";
inline constexpr char StandinFailBuildsKey[] = "FailBuilds";
inline constexpr char StandinHoldKey[] = "Hold";
inline constexpr char StandinCreatedFolderKey[] = "CreatedFolder";
// The value under HKLM\<RegKey> that marks the key as a stand-in's.
inline constexpr char StandinMarkValue[] = "Standin";
// The programs of the build that become bin\dcc32.exe and bin\make.exe.
inline constexpr char StandinCompilerProgram[] = "standin-dcc32.exe";
inline constexpr char StandinMakeProgram[] = "standin-make.exe";
// The program of the build that becomes bin\delphi32.exe or bin\bcb.exe, and
// the class of its main window.
inline constexpr char StandinIdeProgram[] = "standin-ide.exe";
inline constexpr char StandinIdeWindowClass[] = "ZorvStandinIde";

struct TStandinOptions {
  std::string RootFolder;      // empty: DefaultStandinRoot
  bool NoSearchPath = false;   // leave the search-path value out (an IDE never started)
  bool FailingBuilds = false;  // the compiler or make fails every build
  // The compiler or make waits before each build while a test holds it
  // (StandinHeldEvent, StandinGoEvent of this name); empty: never waits.
  std::string HoldName;
  std::string ToolsFolder;     // where the stand-in programs are; empty: this program's folder
};

// The two named events of a held build (both auto-reset, made by the test
// that holds the builds): the tool sets the first when a build is waiting
// and builds once the second is set. Without both events the tool builds
// at once, so a stand-in with a hold name builds as any other when no test
// holds it.
inline std::string StandinHeldEvent(const std::string& holdName) { return holdName + ".held"; }
inline std::string StandinGoEvent(const std::string& holdName) { return holdName + ".go"; }
// While the test has made this third event too, the tool builds first and
// is held once its package is written: it runs on with its work done.
inline std::string StandinAfterEvent(const std::string& holdName) { return holdName + ".after"; }

// C:\Program Files\Borland\<Name>, as on a real PC.
std::string DefaultStandinRoot(const TStandinRow& row);

// The full form of a root folder (absolute, no trailing backslash), or an
// error text when it cannot be a stand-in's root: not on a drive, a drive
// root, the Windows or system folder, inside one or above one, or too long.
bool CheckStandinRoot(const std::string& folder, std::string& full, std::string& error);

// Installs the stand-in of an IDE. An earlier stand-in of the same IDE is
// removed first; a registration or a root folder that is not a stand-in's is
// refused and left as it is. On failure nothing of the new stand-in stays.
bool InstallStandinIde(const TStandinRow& row, const TStandinOptions& options, std::string& error);

enum class TStandinRemoval { Removed, NotInstalled, Failed };

// Removes the stand-in of an IDE: its root folder and its two registry keys
// (and the empty parents that installing created). The root folder is the
// one RootDir names or, when that is not the stand-in's, rootHint. Anything
// without the stand-in's mark is left alone (Failed, with the reason).
TStandinRemoval RemoveStandinIde(const TStandinRow& row, std::string& error,
                                 const std::string& rootHint = std::string());
