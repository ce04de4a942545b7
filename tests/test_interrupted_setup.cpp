// The setup program ended at points throughout an installation, as a power
// cut, a crash or the task manager would end it: pkgsetup.exe driven as a
// user beside stand-in Delphi 5, Delphi 6 and C++Builder 6, ended with
// TerminateProcess, then what it left removed with unqnw.exe through its
// dialog. The IDEs' registry and files must then be as before the
// installation, but for what an uninterrupted removal changes as well.
#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <memory>
#include <ostream>
#include <sstream>

#include "common/UHandles.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "ide/UConst.h"
#include "script/UScriptItems.h"
#include "setup/UControlIds.h"
#include "tests/support/ZInstall.h"
#include "tests/support/ZScriptIndex.h"
#include "tests/support/ZStandin.h"
#include "tests/support/ZTest.h"
#include "tests/support/ZWizardDriver.h"
#include "undo/UUndoLog.h"

using namespace ztest;

namespace {

// The exit code that TerminateProcess gives the setup program.
constexpr UINT KilledCode = 77;
// Long enough for a whole installation on a loaded machine.
constexpr DWORD RunTimeoutMs = 120000;

const char* const IdeNames[] = {"Delphi5", "Delphi6", "CBuilder6"};

// Where the setup program is ended.
enum TKillAt {
  kaNever,     // not at all: the uninterrupted run whose removal is the reference
  kaPosition,  // as soon as the progress bar stands at Position
  kaBuild,     // while the Build-th package build of Ide is held
  kaBuilt,     // while it is held with its package written, before its check
  kaHeldFile,  // in the error box of FailingItem, which fails on File held open
};

struct TKillCase {
  const char* Where;
  TKillAt At;
  int Position;
  const char* Ide;
  int Build;
  const char* File;  // in the IDE's Help folder
  int FailingItem;
};

// The uninterrupted run, whose removal is what every other case's must
// leave.
const TKillCase Uninterrupted = {"uninterrupted", kaNever, 0, "", 0, "", 0};

// The points, in the order of the script: the facts and the common part,
// the uninstaller's extraction (29) and registration (30), each IDE's block
// (its folder, its package builds and registration, its help texts and
// keyword file), the demos and the product key (296). The bar stands at n
// once item n - 1 is done; the setup program answers between two items, so
// a kill at a position lands at item n or a little later.
const TKillCase Cases[] = {
    {"at Start", kaPosition, 0, "", 0, "", 0},
    {"among the undo log's facts", kaPosition, 2, "", 0, "", 0},
    {"at the destination folder's record", kaPosition, 7, "", 0, "", 0},
    {"among the sources", kaPosition, 10, "", 0, "", 0},
    {"among the help files", kaPosition, 20, "", 0, "", 0},
    {"between the Windows help registrations", kaPosition, 27, "", 0, "", 0},
    {"at the uninstaller's extraction", kaPosition, 29, "", 0, "", 0},
    {"at the uninstaller's registration", kaPosition, 30, "", 0, "", 0},
    {"right after the uninstaller's registration", kaPosition, ItemIndex(0, siRegisterUninstall) + 1, "", 0, "", 0},
    {"at Delphi 5's folder", kaPosition, ItemIndex(itDelphi5, siClearDirectory), "", 0, "", 0},
    {"in Delphi 5's runtime package build", kaBuild, 0, "Delphi5", 1, "", 0},
    {"after Delphi 5's runtime package build, before its check", kaBuilt, 0, "Delphi5", 1, "", 0},
    {"between Delphi 5's design package build and its check", kaPosition,
     ItemIndex(itDelphi5, siCheckFile, "delphi5\\dclzorv50.bpl"), "", 0, "", 0},
    {"at Delphi 5's package registration", kaPosition, ItemIndex(itDelphi5, siRegisterPackage), "", 0, "", 0},
    {"between Delphi 5's help-file changes", kaHeldFile, 0, "Delphi5", 0, "delphi5.ohl", ItemIndex(itDelphi5, siAppendText, nullptr, 1)},
    {"at Delphi 5's block end", kaPosition, ItemIndex(itDelphi5, siSelectProduct, nullptr, 1), "", 0, "", 0},
    {"at Delphi 6's folder", kaPosition, ItemIndex(itDelphi6, siClearDirectory), "", 0, "", 0},
    {"in Delphi 6's design package build", kaBuild, 0, "Delphi6", 2, "", 0},
    {"at Delphi 6's help texts", kaPosition, ItemIndex(itDelphi6, siAppendText), "", 0, "", 0},
    {"at Delphi 6's keyword merge", kaHeldFile, 0, "Delphi6", 0, "delphi6.als", ItemIndex(itDelphi6, siMergeFiles)},
    {"in C++Builder 6's runtime package build", kaBuild, 0, "CBuilder6", 1, "", 0},
    {"in C++Builder 6's design package build", kaBuild, 0, "CBuilder6", 2, "", 0},
    {"after C++Builder 6's design package build, before its check", kaBuilt, 0, "CBuilder6", 2, "", 0},
    {"at C++Builder 6's search path", kaPosition, ItemIndex(itCBuilder6, siAddSearchPath), "", 0, "", 0},
    {"between C++Builder 6's search path and its help texts", kaHeldFile, 0, "CBuilder6", 0, "bcb6.ohi", ItemIndex(itCBuilder6, siAppendText)},
    {"at C++Builder 6's keyword merge", kaPosition, ItemIndex(itCBuilder6, siMergeFiles), "", 0, "", 0},
    {"among the demos", kaPosition, ItemIndex(itDelphiDemo, siExtractFile, nullptr, 1), "", 0, "", 0},
    {"at the product key", kaPosition, ItemIndex(0, siCreateRegKey), "", 0, "", 0},
};

void PrintTo(const TKillCase& c, std::ostream* out) { *out << c.Where; }

// A case's test name: its place in words, as one word ("in Delphi 5's
// runtime package build": InDelphi5sRuntimePackageBuild).
std::string CaseName(const testing::TestParamInfo<TKillCase>& info) {
  std::string name;
  bool wordStart = true;
  for (const char* at = info.param.Where; *at; ++at) {
    const unsigned char ch = static_cast<unsigned char>(*at);
    if (ch == '\'') continue;
    if (!std::isalnum(ch)) {
      wordStart = true;
      continue;
    }
    name += static_cast<char>(wordStart ? std::toupper(ch) : ch);
    wordStart = false;
  }
  return name;
}

std::string HoldName(const std::string& ide) { return "ZorvaneKillTest-" + ide; }

// The records that a replay of the log walks (those after its facts), and
// the last of them as "opcode/value text", for the case's report.
std::size_t ReplayRecords(const std::string& log, std::string& last) {
  std::size_t count = 0, length = 0;
  bool replaying = false;
  TUndoRecord record;
  for (std::size_t at = UndoLogMagicSize; ReadUndoRecordAt(log, at, log.size(), record, length); at += length) {
    if (replaying) {
      ++count;
      last = std::to_string(record.Opcode()) + "/" + std::to_string(record.Value) + " " + record.Text;
    }
    if (record.Opcode() == siUndoInfo && record.Value == ufReverse) replaying = true;
  }
  return count;
}

std::string LastLine(const std::string& text) {
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == '\r' || text[end - 1] == '\n')) --end;
  std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

class InterruptedSetup : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(Another.Ok()); }
  void TearDown() override {
    Ides.clear();
    Clean();
  }
  TAnotherProgram Another;

  // The stand-ins as new, nothing of an installation anywhere.
  void Fresh() {
    Ides.clear();
    Clean();
    for (const std::string& folder : {Borland, Destination})
      if (DirExists(folder)) RemoveTree(folder);
    for (const char* name : IdeNames) {
      TStandinOptions options;
      options.RootFolder = Borland + "\\" + name;
      options.HoldName = HoldName(name);
      Ides.push_back(std::make_unique<TStandinIde>(name, options));
      ASSERT_TRUE(Ides.back()->Ok()) << name;
    }
  }
  static void Clean() {
    RemoveProductRegistration();
    RemoveRuntimePackages();
  }
  const TStandinIde& Ide(const std::string& name) const {
    for (const auto& ide : Ides)
      if (ide->Row().Name == name) return *ide;
    throw std::runtime_error("no stand-in " + name);
  }

  TSnapshot Watched() const { return InstallationWatch({Work().Path()}); }

  // Runs one case up to its kill; the setup program has ended when it
  // returns (Killed: by the test).
  void RunToKill(const TKillCase& c, bool& killed);

  // The uninterrupted run and its removal, made once for all cases by the
  // first that needs them; false when they failed (reported there).
  bool HasReference();
  void TakeReference();
  struct TReference {
    bool Taken = false;
    bool Ok = false;
    TSnapshot Before, Normal;  // before the installation; after its removal
  };
  static TReference Reference;

  // One folder for every case, so that their snapshots compare.
  static const TTempDir& Work() {
    static const TTempDir work{"interrupted"};
    return work;
  }
  const std::string Borland = Work() / "Borland";
  const std::string Destination = Work() / "My Zorvane";
  const std::string UndoLog = Destination + "\\uninst.log", InstallLog = Destination + "\\install.log";
  std::vector<std::unique_ptr<TStandinIde>> Ides;
};

InterruptedSetup::TReference InterruptedSetup::Reference;

bool InterruptedSetup::HasReference() {
  if (!Reference.Taken) {
    Reference.Taken = true;
    TakeReference();
    Reference.Ok = !HasFailure();
  }
  return Reference.Ok;
}

void InterruptedSetup::TakeReference() {
  ASSERT_NO_FATAL_FAILURE(Fresh());
  Reference.Before = Watched().Take();
  bool killed = false;
  ASSERT_NO_FATAL_FAILURE(RunToKill(Uninterrupted, killed));
  // Removed from Add/Remove Programs: the uninstaller goes with its
  // folder.
  TLeftRemoval removal = RemoveWhatIsLeft(Destination);
  // A run ended while its undo log held less than its magic leaves a log
  // that the uninstaller refuses as invalid, with its code for that.
  EXPECT_EQ(removal.Exit, removal.Box.empty() ? 0 : 3) << removal.Box;
  EXPECT_EQ(removal.Way, TLeftRemoval::rwEntry);
  EXPECT_FALSE(DirExists(Destination)) << testing::PrintToString(ListFiles(Destination));
  Reference.Normal = Watched().Take().Without(Destination);
}

void InterruptedSetup::RunToKill(const TKillCase& c, bool& killed) {
  killed = false;
  // What holds the run at its point, made before the run starts.
  THandle held, go, after;
  if (c.At == kaBuild || c.At == kaBuilt) {
    held.Reset(CreateEventA(nullptr, FALSE, FALSE, StandinHeldEvent(HoldName(c.Ide)).c_str()));
    go.Reset(CreateEventA(nullptr, FALSE, FALSE, StandinGoEvent(HoldName(c.Ide)).c_str()));
    ASSERT_TRUE(held && go);
  }
  if (c.At == kaBuilt) {
    after.Reset(CreateEventA(nullptr, FALSE, FALSE, StandinAfterEvent(HoldName(c.Ide)).c_str()));
    ASSERT_TRUE(after);
  }
  TFileHandle heldFile;
  if (c.At == kaHeldFile) {
    heldFile.Reset(CreateFileA(Ide(c.Ide).HelpFile(c.File).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(heldFile) << c.File;
  }

  TProcess setup;
  TWizardDriver wizard;
  ASSERT_TRUE(setup.Start("\"" + BinDir() + "\\pkgsetup.exe\""));
  ASSERT_TRUE(wizard.Attach(setup.Id()));
  ASSERT_EQ(wizard.StartInstallation(Destination), "");

  switch (c.At) {
    case kaNever: {
      TWizardRun run = wizard.RunToFinish(RunTimeoutMs);
      ASSERT_TRUE(run.Finished);
      EXPECT_EQ(run.Errors, std::vector<std::string>{});
      ASSERT_TRUE(wizard.Click(IDCANCEL));  // Finish
      EXPECT_EQ(setup.Wait(20000), 0);
      return;
    }
    case kaPosition: {
      // Only the bar is asked: each question is answered between two items,
      // and every other one would move the kill on by an item.
      int pos = -1;
      ASSERT_TRUE(TWizardDriver::WaitFor([&] { return (pos = wizard.ProgressPos()) >= c.Position; }, RunTimeoutMs))
          << "the bar stood at " << pos;
      break;
    }
    case kaBuild:
    case kaBuilt:
      for (int build = 1; build <= c.Build; ++build) {
        ASSERT_EQ(WaitForSingleObject(held.Get(), RunTimeoutMs), WAIT_OBJECT_0) << "build " << build;
        if (build < c.Build) SetEvent(go.Get());
      }
      break;
    case kaHeldFile: {
      std::string text;
      ASSERT_TRUE(wizard.WaitFor([&] { return wizard.FindBox("Error") != nullptr; }, RunTimeoutMs));
      text = MessageBoxText(wizard.FindBox("Error"));
      EXPECT_EQ(text.rfind("Error in ScriptItem=" + std::to_string(c.FailingItem) + ",", 0), 0u) << text;
      break;
    }
  }
  ASSERT_TRUE(TerminateProcess(setup.Handle(), KilledCode));
  killed = setup.Wait(20000) == static_cast<int>(KilledCode);
  // A compiler that the setup program started outlives it, as on Windows;
  // only a held build is sure to be running.
  std::vector<std::string> tools = EndChildProcesses(setup);
  if (c.At == kaBuild || c.At == kaBuilt) {
    EXPECT_EQ(tools, std::vector<std::string>{Ide(c.Ide).Row().ToolFile()});
  } else {
    for (const std::string& tool : tools) EXPECT_TRUE(tool == "dcc32.exe" || tool == "make.exe") << tool;
  }
}

}  // namespace

TEST_F(InterruptedSetup, UninterruptedItsRemovalTakesTheWholeFolder) {
  EXPECT_TRUE(HasReference()) << "the uninterrupted run or its removal failed";
}

namespace {

class InterruptedSetupEnded : public InterruptedSetup, public testing::WithParamInterface<TKillCase> {};

}  // namespace

TEST_P(InterruptedSetupEnded, TheRemovalLeavesWhatAnUninterruptedOneLeaves) {
  const TKillCase& c = GetParam();
  ASSERT_TRUE(HasReference()) << "the uninterrupted run or its removal failed";
  ASSERT_NO_FATAL_FAILURE(Fresh());
  ASSERT_EQ(TSnapshot::Diff(Reference.Before, Watched().Take()), "") << "a clean start";

  bool killed = false;
  ASSERT_NO_FATAL_FAILURE(RunToKill(c, killed));
  EXPECT_TRUE(killed) << "ended by the test";
  // Where the run stood, for a failure's report.
  std::string last, lastLine = FileExists(InstallLog) ? LastLine(ReadFileBytes(InstallLog)) : "(no install.log)";
  const std::size_t records = FileExists(UndoLog) ? ReplayRecords(ReadFileBytes(UndoLog), last) : 0;
  SCOPED_TRACE("ended after install.log's \"" + lastLine + "\", " + std::to_string(records) +
               " records to replay, the last " + last);

  TLeftRemoval removal = RemoveWhatIsLeft(Destination);
  // A run ended while its undo log held less than its magic leaves a log
  // that the uninstaller refuses as invalid, with its code for that.
  EXPECT_EQ(removal.Exit, removal.Box.empty() ? 0 : 3) << removal.Box;
  const TSnapshot after = Watched().Take();
  if (records == 0) {
    // Ended before its first change: only the destination folder with the
    // logs that the run had opened, which an uninstaller cannot use or
    // which name nothing to remove.
    EXPECT_NE(removal.Way, TLeftRemoval::rwEntry);
    EXPECT_EQ(TSnapshot::Diff(Reference.Before, after.Without(Destination)), "");
    for (const std::string& file : ListFiles(Destination))
      EXPECT_TRUE(file == "install.log" || file == "uninst.log") << file;
    if (!removal.Box.empty()) {
      EXPECT_EQ(removal.Box, "Invalid " + UndoLog + " file.");
    }
    return;
  }
  EXPECT_NE(removal.Way, TLeftRemoval::rwNothing);
  EXPECT_EQ(removal.Box, "");
  EXPECT_EQ(TSnapshot::DiffBeyond(Reference.Before, Reference.Normal, after.Without(Destination)), "");
  // The destination is gone, with the uninstaller that was started from it.
  EXPECT_FALSE(DirExists(Destination)) << testing::PrintToString(ListFiles(Destination));
}

INSTANTIATE_TEST_SUITE_P(Anywhere, InterruptedSetupEnded, testing::ValuesIn(Cases), CaseName);
