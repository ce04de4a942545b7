// Stand-in Borland IDEs for tests (see ide/standin/UStandinIde.h), and
// running a tool with its output captured.
#pragma once

#include <windows.h>

#include <string>

#include "ide/standin/UStandinIde.h"
#include "tests/support/ZTest.h"

namespace ztest {

// A stand-in IDE for the length of a test: installed by the constructor
// (a failure is reported, and Ok() is false), removed again with everything
// it made by the destructor. By default it lies where a real one would,
// C:\Program Files\Borland\<Name>; an earlier stand-in of the same IDE (left
// by a test that crashed) is replaced.
class TStandinIde {
public:
  explicit TStandinIde(const std::string& name, const TStandinOptions& options = TStandinOptions());
  ~TStandinIde();
  TStandinIde(const TStandinIde&) = delete;
  TStandinIde& operator=(const TStandinIde&) = delete;

  bool Ok() const { return Installed; }
  const TStandinRow& Row() const { return *IdeRow; }
  const std::string& Root() const { return RootFolder; }
  std::string Bin() const { return RootFolder + "\\bin"; }
  std::string Help() const { return RootFolder + "\\Help"; }
  std::string HelpFile(const std::string& name) const { return Help() + "\\" + name; }
  // bin\dcc32.exe or bin\make.exe.
  std::string Tool() const { return Bin() + "\\" + IdeRow->ToolFile(); }
  // bin\delphi32.exe or bin\bcb.exe, the IDE's own program.
  std::string IdeProgram() const { return Bin() + "\\" + IdeRow->IdeFile(); }
  // The tool with its full path quoted and the arguments after it.
  std::string ToolCommand(const std::string& arguments) const { return "\"" + Tool() + "\" " + arguments; }

  // The two keys under HKEY_CURRENT_USER, and the search path now (false
  // when the value is missing).
  std::string KnownPackagesKey() const { return std::string(IdeRow->RegKey) + "\\Known Packages"; }
  std::string LibraryKey() const { return std::string(IdeRow->RegKey) + "\\Library"; }
  bool LibrarySearchPath(std::string& value) const;

private:
  const TStandinRow* IdeRow;
  std::string RootFolder;
  bool Installed = false;
};

// The stand-in IDE's own program running for the length of a test (or until
// it is closed): started, and its main window waited for, by the
// constructor; closed (else ended) by the destructor.
class TRunningIde {
public:
  explicit TRunningIde(const TStandinIde& ide);
  ~TRunningIde();
  TRunningIde(const TRunningIde&) = delete;
  TRunningIde& operator=(const TRunningIde&) = delete;

  bool Ok() const { return Window != nullptr; }
  DWORD Id() const { return Process.Id(); }
  // WM_CLOSE to its main window, as a user closes the IDE; waits for its
  // end and returns its exit code (-2 when it did not end).
  int Close();

private:
  TProcess Process;
  HWND Window = nullptr;
};

// Runs a command line with its standard output and error captured; returns
// the exit code as RunProcess does (-1 not started, -2 timed out).
int RunProcessOutput(const std::string& commandLine, const std::string& currentDir, std::string& output,
                     DWORD timeoutMs = 60000);

}  // namespace ztest
