// What the stand-in compiler and make tool share: their settings file, file
// lookups relative to the project's folder, and the package they build.
#pragma once

#include <string>
#include <vector>

struct TToolSettings {
  std::string Ide;                  // e.g. "Delphi5"; empty without a settings file
  std::string PackageExt = ".bpl";  // ".dpl" for Delphi 3
  bool FailBuilds = false;          // every build fails as a PC without the IDE's own runtime
                                    // package would: the compiler ends with 1, make with 2,
                                    // nothing written
  std::string Hold;                 // the name of the events that hold a build; empty: none
};

// The settings file beside the running program (written by the stand-in
// installer); the defaults when there is none.
TToolSettings ReadToolSettings();

// Waits while a test holds the builds (see StandinHeldEvent): tells it that
// a build is waiting, then waits until it lets the build go. Returns at once
// when the settings name no events or the events do not exist.
void WaitWhileHeld(const TToolSettings& settings);
// Runs build, held before it, or after it while the test has made the
// events' StandinAfterEvent.
int BuildHeld(const TToolSettings& settings, int (*build)(const std::string&, const TToolSettings&),
              const std::string& project);

// The arguments after the program's own name. The name may be quoted or
// not: the setup program may start "C:\Program Files\...\bin\dcc32 x.dpk"
// unquoted, which Windows resolves to this program even with the blanks.
// Blanks separate the arguments; double quotes group and are dropped.
std::vector<std::string> ToolArguments();

bool ReadWholeFile(const std::string& path, std::string& text);
// A file (not a folder) of that name exists.
bool FileIsThere(const std::string& path);

std::string FileNamePart(const std::string& path);
// Up to, not including, the last backslash or slash; empty when none.
std::string FolderPart(const std::string& path);
bool HasExtension(const std::string& fileName);
std::string ChangeExtension(const std::string& fileName, const std::string& ext);
// name taken relative to folder, unless it is absolute or folder is empty.
std::string InFolder(const std::string& folder, const std::string& name);

// The IDE's own runtime package that a failing build reports missing, as
// the real tools name it: "vcl50" + ext for Delphi5 (".dcp" for the
// compiler, ".bpi" for make).
std::string MissingRuntimePackage(const TToolSettings& settings, const char* ext);

// Writes the built package into the current folder: a few lines naming the
// package, its project and the IDE. Nothing stays behind when it fails.
bool WritePackage(const std::string& fileName, const std::string& project, const TToolSettings& settings,
                  const char* tool, std::string& error);
