// An installation onto a disk that fills up: pkgsetup.exe run as a user
// (and once unattended) beside stand-in Delphi 5, Delphi 6 and C++Builder 6,
// into a folder on a small drive that tests/small_drive.sh makes for the
// run, with Delphi 6's root on the same drive so that its help texts and
// its keyword file meet the full disk too. The run must go to its end with
// its error boxes, leave no damaged file under a payload name and register
// the uninstaller only when its copy is whole; its removal, on the disk as
// full as it was, must then leave nothing of the component.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <sstream>

#include "common/UHandles.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "ide/UConst.h"
#include "script/UOpcodeRules.h"
#include "script/UScript.h"
#include "script/UScriptItems.h"
#include "setup/UControlIds.h"
#include "setup/USilentSetup.h"
#include "tests/support/ZInstall.h"
#include "tests/support/ZScriptReport.h"
#include "tests/support/ZStandin.h"
#include "tests/support/ZTest.h"
#include "tests/support/ZWizardDriver.h"
#include "undo/UUndoLog.h"
#include "uninstall/UUninstall.h"

using namespace ztest;

namespace {

// The drive that tests/small_drive.sh links (see tests/CMakeLists.txt).
const std::string Drive = ZORV_SMALL_DRIVE;
// A tmpfs gives room in pages.
constexpr uint64_t Page = 4096;

// Everything that the wizard proposes beside the three IDEs.
constexpr int32_t Chosen = itDelphi5 | itDelphi6 | itCBuilder6 | itHelp | itDelphiDemo | itCBuilderDemo;
constexpr int32_t Products = pbDelphi5 | pbDelphi6 | pbCBuilder6;

uint64_t FreeBytes() {
  ULARGE_INTEGER available = {}, total = {}, free = {};
  if (!GetDiskFreeSpaceExA((Drive + "\\").c_str(), &available, &total, &free)) return 0;
  return available.QuadPart;
}

// The drive's size; 0 when there is no such drive.
uint64_t DriveSize() {
  ULARGE_INTEGER available = {}, total = {}, free = {};
  if (!GetDiskFreeSpaceExA((Drive + "\\").c_str(), &available, &total, &free)) return 0;
  return total.QuadPart;
}

uint64_t Pages(uint64_t bytes) { return (bytes + Page - 1) / Page; }

// The pages that the run writes into the destination before item `before`:
// its payload files and its two logs (install.log a line of about 100 bytes
// per item).
uint64_t PagesBefore(int before) {
  std::map<int, std::string> payload = PayloadFiles();
  uint64_t pages = 1 + Pages(100 * static_cast<uint64_t>(before));
  for (int i : RunningItems(Chosen, Products))
    if (i < before && WritesPayload(ScriptItems[i].Opcode))
      pages += Pages(ReadFileBytes(payload.at(ScriptItems[i].Value)).size());
  return pages;
}

// When the drive fills up.
enum TFill {
  fBefore,       // before the run: Pages pages are left free
  fAtHeldBuild,  // nothing is left, filled while Delphi 6's first build is held
};

struct TDiskCase {
  const char* What;
  TFill Fill;
  uint64_t Pages;
  bool Silent;       // pkgsetup.exe /SILENT instead of the wizard
  bool Registered;   // the Add/Remove Programs entry is written
  bool LogsFailure;  // install.log has room for a failure's line
};

std::string HoldName() { return "ZorvaneFullDiskTest-Delphi6"; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

class FullDisk : public testing::Test {
protected:
  void SetUp() override {
    const uint64_t size = DriveSize();
    if (size == 0 || size > 64 * 1024 * 1024)
      GTEST_SKIP() << "no small drive " << Drive
                   << " (tests/small_drive.sh could not mount one: it needs the right to mount a tmpfs)";
    ASSERT_TRUE(Another.Ok());
  }
  void TearDown() override {
    Ides.clear();
    Clean();
    if (DirExists(OnDrive)) RemoveTree(OnDrive);
  }

  void Clean() {
    DeleteFileA(Filler.c_str());
    RemoveProductRegistration();
    RemoveRuntimePackages();
  }

  // The stand-ins as new, Delphi 6 on the small drive, nothing of an
  // installation anywhere and the drive empty.
  void Fresh() {
    Ides.clear();
    Clean();
    for (const std::string& folder : {Work / "Borland", OnDrive})
      if (DirExists(folder)) RemoveTree(folder);
    MakeDirs(OnDrive);
    for (const char* name : {"Delphi5", "Delphi6", "CBuilder6"}) {
      TStandinOptions options;
      bool small = std::string(name) == "Delphi6";
      options.RootFolder = (small ? OnDrive : Work.Path()) + "\\Borland\\" + name;
      if (small) options.HoldName = HoldName();
      Ides.push_back(std::make_unique<TStandinIde>(name, options));
      ASSERT_TRUE(Ides.back()->Ok()) << name;
    }
    // Delphi 6's index file a few bytes short of a whole page: the text
    // appended to it needs a page more, which a full disk does not have.
    const std::string index = Delphi6().HelpFile("delphi6.ohi");
    std::string content = ReadFileBytes(index);
    ASSERT_LT(content.size(), Page - 20);
    content += std::string(Page - 20 - content.size() - 2, ';') + "\r\n";
    WriteFileBytes(index, content);
    PaddedIndex = content;
  }
  const TStandinIde& Delphi6() const { return *Ides[1]; }

  // Fills the drive until pages pages are left (all of it for 0).
  void FillUpTo(uint64_t pages) {
    TFileHandle file(CreateFileA(Filler.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                 nullptr));
    ASSERT_TRUE(file);
    SetFilePointer(file.Get(), 0, nullptr, FILE_END);
    const uint64_t free = FreeBytes(), keep = pages * Page;
    ASSERT_GE(free, keep) << "the drive is too small for this case";
    std::string chunk(64 * 1024, 'f');
    for (uint64_t left = free - keep; pages > 0 ? left > 0 : true;) {
      DWORD n = static_cast<DWORD>(pages > 0 && left < chunk.size() ? left : chunk.size()), written = 0;
      if (!WriteFile(file.Get(), chunk.data(), n, &written, nullptr) || written == 0) break;
      if (pages > 0) left -= written;
    }
    ASSERT_EQ(FreeBytes(), keep);
  }

  TSnapshot Watched() const { return InstallationWatch({Work.Path(), OnDrive}); }

  TTempDir Work{"full-disk"};
  const std::string OnDrive = Drive + "\\ztest\\full-disk";
  const std::string Destination = OnDrive + "\\Zorvane";
  const std::string Filler = Drive + "\\filler";
  TAnotherProgram Another;
  std::vector<std::unique_ptr<TStandinIde>> Ides;
  std::string PaddedIndex;
};

// What a run showed: the text of every error box, in order.
struct TShown {
  std::vector<std::string> Boxes;
  int Exit = 0;
};

}  // namespace

TEST_F(FullDisk, TheRunGoesToItsEndAndItsRemovalLeavesNothingOfTheComponent) {
  const std::map<int, std::string> payload = PayloadFiles();
  const uint64_t UninstallerPages = Pages(ReadFileBytes(payload.at(19)).size());
  const TDiskCase cases[] = {
      {"the undo log cannot be created", fBefore, 1, false, false, false},
      {"during the uninstaller's copy", fBefore, PagesBefore(29) + UninstallerPages / 2, false, false, true},
      {"during Delphi 5's payload", fBefore, PagesBefore(97) + 6, true, true, true},
      {"at Delphi 6's build, on the drive of its help files", fAtHeldBuild, 0, false, true, false},
  };
  const std::string installLog = Destination + "\\install.log", undoLog = Destination + "\\uninst.log";
  for (const TDiskCase& c : cases) {
    SCOPED_TRACE(c.What);
    ASSERT_NO_FATAL_FAILURE(Fresh());
    const TSnapshot before = Watched().Take();
    THandle held, go;
    if (c.Fill == fAtHeldBuild) {
      held.Reset(CreateEventA(nullptr, FALSE, FALSE, StandinHeldEvent(HoldName()).c_str()));
      go.Reset(CreateEventA(nullptr, FALSE, FALSE, StandinGoEvent(HoldName()).c_str()));
      ASSERT_TRUE(held && go);
    } else {
      ASSERT_NO_FATAL_FAILURE(FillUpTo(c.Pages));
    }

    TShown shown;
    if (c.Silent) {
      std::vector<std::string> windows;
      shown.Exit = RunProcessWatchingWindows("\"" + BinDir() + "\\pkgsetup.exe\" /SILENT \"/DIR=" + Destination + "\"",
                                            windows);
      EXPECT_EQ(windows, std::vector<std::string>{});
      EXPECT_EQ(shown.Exit, seItemsFailed);
    } else {
      TProcess setup;
      TWizardDriver wizard;
      ASSERT_TRUE(setup.Start("\"" + BinDir() + "\\pkgsetup.exe\""));
      ASSERT_TRUE(wizard.Attach(setup.Id()));
      ASSERT_EQ(wizard.StartInstallation(Destination), "");
      if (c.Fill == fAtHeldBuild) {
        ASSERT_EQ(WaitForSingleObject(held.Get(), 120000), WAIT_OBJECT_0);
        ASSERT_NO_FATAL_FAILURE(FillUpTo(0));
        SetEvent(go.Get());
        // Gone once the held compiler ends: the next build is not held.
        held.Reset();
        go.Reset();
      }
      // The wizard ends with the code that /SILENT would give.
      int exitCode = 0;
      if (c.Pages == 1 && c.Fill == fBefore) {
        // No undo log: nothing runs, and the wizard is back on its ready page.
        std::string text;
        ASSERT_TRUE(wizard.AnswerBox("Error", IDOK, &text, 60000));
        shown.Boxes.push_back(text);
        ASSERT_TRUE(wizard.WaitPageText(pagetext::Ready));
        ASSERT_TRUE(wizard.Click(IDCANCEL));
        ASSERT_TRUE(wizard.AnswerBox("Install", IDYES));
        exitCode = seNoUndoLog;
      } else {
        TWizardRun run = wizard.RunToFinish(300000);
        ASSERT_TRUE(run.Finished) << "the run goes to its end";
        shown.Boxes = run.Errors;
        ASSERT_TRUE(wizard.Click(IDCANCEL));  // Finish
        exitCode = run.Errors.empty() ? seInstalled : seItemsFailed;
      }
      EXPECT_EQ(setup.Wait(20000), exitCode);
    }

    // No damaged file under a payload name, no staging file anywhere; the
    // disk filled up among the payload files.
    std::size_t whole = 0, missing = 0;
    for (int i : RunningItems(Chosen, Products)) {
      const TScriptItem& item = ScriptItems[i];
      if (!WritesPayload(item.Opcode)) continue;
      const std::string path = Destination + "\\" + item.Path;
      if (!FileExists(path)) {
        ++missing;
        continue;
      }
      ++whole;
      EXPECT_TRUE(ReadFileBytes(path) == ReadFileBytes(payload.at(item.Value))) << "damaged: " << path;
    }
    if (!(c.Pages == 1 && c.Fill == fBefore)) {
      EXPECT_GT(whole, 0u);
      EXPECT_GT(missing, 0u);
    }
    // The text appended to Delphi 6's index file needed a page more: under
    // Wine the write comes back short but successful, and nothing of the
    // text may stay.
    EXPECT_TRUE(ReadFileBytes(Delphi6().HelpFile("delphi6.ohi")) == PaddedIndex);
    const TSnapshot run = Watched().Take();
    for (const auto& [name, value] : run.Entries())
      EXPECT_EQ(name.find(".zvnew"), std::string::npos) << name;
    for (const char* package : {"zorv50.bpl", "zorv60.bpl"})
      EXPECT_FALSE(FileExists(FixedFolder(bfSystem) + "\\" + package + ".zvnew"));

    // The uninstaller registered only when it is whole.
    const bool registered = KeyExists(HKEY_LOCAL_MACHINE, UninstallEntryKey(UninstallKeyName));
    EXPECT_EQ(registered, c.Registered);
    if (registered) {
      EXPECT_TRUE(ReadFileBytes(Destination + "\\unqnw.exe") == ReadFileBytes(payload.at(19)));
    }

    // install.log names the failures as far as it could be written: each of
    // its failed lines in the order of the error boxes (unattended: with the
    // head of the box after it).
    const std::string log = FileExists(installLog) ? ReadFileBytes(installLog) : std::string();
    if (c.Pages == 1 && c.Fill == fBefore) {
      ASSERT_EQ(shown.Boxes.size(), 1u);
      EXPECT_EQ(shown.Boxes[0].rfind("Setup cannot create its undo log\r\n" + undoLog + "\r\n", 0), 0u)
          << shown.Boxes[0];
    } else if (!c.Silent) {
      EXPECT_FALSE(shown.Boxes.empty());
      std::size_t box = 0, logged = 0;
      for (const std::string& line : Lines(log)) {
        if (line.find("...Fail") == std::string::npos) continue;
        while (box < shown.Boxes.size() && shown.Boxes[box].find("\r\n" + line) == std::string::npos) ++box;
        EXPECT_LT(box, shown.Boxes.size()) << "no box for " << line;
        ++logged;
      }
      if (c.LogsFailure) {
        EXPECT_GT(logged, 0u) << log;
      }
    } else {
      EXPECT_NE(log.find("\r\nError in ScriptItem="), std::string::npos) << log;
    }

    // The removal, on the disk as full as it is: the registry and the IDEs'
    // folders as before, but for the help index caches that it deletes and
    // the merged keyword files; the destination gone, the uninstaller that
    // ran from it too, shortly after its end: on another volume than the
    // temporary-files folder it cannot be moved out, and its copy's
    // finisher deletes it once it has ended.
    TLeftRemoval removal = RemoveWhatIsLeft(Destination);
    // After the box about a log it cannot use, the code that says so.
    EXPECT_EQ(removal.Exit, removal.Box.empty() ? ueReplayed : ueInvalidLog);
    std::string changes = TSnapshot::Diff(before, Watched().Take().Without(Destination)), unexpected;
    for (const std::string& line : Lines(changes)) {
      bool cache = line.rfind("- ", 0) == 0 && line.size() > 4 && line.compare(line.size() - 4, 4, ".gid") == 0;
      bool keywords = line.rfind("~ ", 0) == 0 && line.size() > 4 && line.compare(line.size() - 4, 4, ".als") == 0;
      if (!cache && !keywords) unexpected += line + "\n";
    }
    EXPECT_EQ(unexpected, "");
    const std::vector<std::string> left = ListFiles(Destination);
    if (c.Pages == 1 && c.Fill == fBefore) {
      // Nothing ran: what the uninstaller cannot use is all there is.
      EXPECT_EQ(removal.Box, "Invalid " + undoLog + " file.");
      for (const std::string& file : left) EXPECT_TRUE(file == "install.log" || file == "uninst.log") << file;
    } else {
      EXPECT_NE(removal.Way, TLeftRemoval::rwNothing);
      EXPECT_TRUE(WaitUntil([&] { return !DirExists(Destination); }, 10000))
          << testing::PrintToString(ListFiles(Destination));
    }
  }
}

TEST_F(FullDisk, AChangeWhoseUndoRecordFindsNoRoomIsNotMade) {
  // The runner alone, on a log whose first page the records fill: the record
  // that would need a second page, which the full disk does not have, stops
  // its item, and the log keeps only whole records.
  ASSERT_NO_FATAL_FAILURE(Fresh());
  TChoice choice;
  choice.RootPath = OnDrive + "\\Runner";
  std::vector<std::string> names;
  std::vector<TScriptItem> items;
  for (char c = 'a'; c <= 't'; ++c) names.push_back(std::string(200, c));
  for (const std::string& name : names)
    items.push_back({siCreateDirectory, ifUndo, name.c_str(), 0, bfRootPath, nullptr, 0, 0, nullptr});
  // The disk is full from the moment the logs are made, before the first
  // item runs.
  struct TFullOnceBegun : TRecordingReport {
    std::function<void()> Fill;
    void Begin(int32_t count) override {
      TRecordingReport::Begin(count);
      Fill();
    }
  } report;
  report.Fill = [&] { FillUpTo(0); };
  std::string lastMessage;
  {
    TScript script(choice, LookUpMachine(), items.data(), static_cast<int32_t>(items.size()));
    ASSERT_EQ(RunWholeScript(script, report), 0);
    ASSERT_FALSE(HasFatalFailure()) << "the disk was not filled";
    lastMessage = script.Message;
  }
  const std::vector<int32_t>& codes = report.Codes;
  // 7 bytes of magic and 18 records of 216 bytes fill the page but for 201.
  const std::size_t fitting = (Page - UndoLogMagicSize) / (UndoRecordOverhead + 200);
  ASSERT_EQ(fitting, 18u);
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(codes[i], i < fitting ? 0 : ERROR_DISK_FULL);
    EXPECT_EQ(DirExists(choice.RootPath + "\\" + names[i]), i < fitting);
  }
  EXPECT_EQ(lastMessage, "Writing undo log: " + choice.RootPath + "\\uninst.log...Fail");
  std::string log = ReadFileBytes(choice.RootPath + "\\uninst.log");
  EXPECT_EQ(log.size(), UndoLogMagicSize + fitting * (UndoRecordOverhead + 200));
  EXPECT_EQ(EndOfWholeRecords(log), log.size());
  DeleteFileA(Filler.c_str());
}
