// A complete installation and removal without user interface: stand-in
// Delphi 5, Delphi 6 and C++Builder 6, every item that can be chosen, a
// destination folder with a blank; then the deinstall engine on its log.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "ide/UConst.h"
#include "script/UScriptItems.h"
#include "tests/support/ZGolden.h"
#include "tests/support/ZInstall.h"
#include "tests/support/ZScriptIndex.h"
#include "tests/support/ZStandin.h"
#include "tests/support/ZTest.h"
#include "tests/support/ZThreeIdes.h"
#include "undo/UDeinstall.h"

using namespace ztest;

namespace {

const char IndexText[] = "\r\n:Index Zorvane component help=zorvane.hlp";
const char LinkText[] = "\r\n:Link zorvane.hlp";

std::string SystemFolder() { return FixedFolder(bfSystem); }

class Integration : public TThreeIdeTest {
protected:
  // What an installation touches, and what its removal must give back.
  TSnapshot Watched() const { return TThreeIdeTest::Watched(Dest.Path()); }

  static bool RuntimePackagesThere() {
    return FileExists(SystemFolder() + "\\zorv50.bpl") && FileExists(SystemFolder() + "\\zorv60.bpl");
  }

  void Uninstall(bool keepMarked = false) {
    TDeinstall engine;
    engine.SetKeepMarked(keepMarked);
    ASSERT_EQ(engine.Open(Destination + "\\uninst.log"), 0);
    engine.ReadFacts();
    engine.Run(LookUpMachine());
  }

  // What differs from run to run in the logs, as their golden fixtures name
  // it: the destination, the system folder, the version, each IDE's folder
  // and its help folder.
  TPlaceholders Placeholders() const {
    return {{"{RootPath}", Destination},
            {"{System}", SystemFolder()},
            {"{Version}", ZORV_VERSION_TEXT},
            {"{Delphi5}", D5->Root()},
            {"{Delphi5Help}", D5->Help()},
            {"{Delphi6}", D6->Root()},
            {"{Delphi6Help}", D6->Help()},
            {"{CBuilder6}", B6->Root()},
            {"{CBuilder6Help}", B6->Help()}};
  }

  TTempDir Dest{"integration"};
  std::string Destination = Dest / "My Zorvane";
};

}  // namespace

TEST_F(Integration, InstallsIntoEveryIdeAndRemovesEveryTrace) {
  TSnapshot before = Watched().Take();
  std::string d6als = ReadFileBytes(D6->HelpFile("delphi6.als"));

  EXPECT_EQ(RunInstallation(Destination, AllChoosable), (std::map<int, int32_t>{}));
  std::string log = ReadFileBytes(Destination + "\\install.log");
  EXPECT_EQ(log, Golden("install-all.log", Placeholders(), log));
  std::string undo = ReadFileBytes(Destination + "\\uninst.log");
  EXPECT_EQ(UndoListing(undo), Golden("install-all-uninst.txt", Placeholders(), UndoListing(undo)));
  // Every build, the design packages' as well, in the build log.
  std::string builds = ReadFileBytes(Destination + "\\build.log");
  EXPECT_EQ(builds, Golden("install-all-build.log", Placeholders(), builds));
  // A few records as their bytes, written out here rather than by the
  // encoder that wrote the log: the first fact, the end of the facts with
  // the destination folder after it, a package, and the product key last.
  auto bytes = [](std::initializer_list<int> list) {
    std::string out;
    for (int b : list) out += static_cast<char>(b);
    return out;
  };
  std::string title = "UNQNW01" + bytes({0x0E, 0x40, 0x01, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x00}) +
                      "Zorvane component" + bytes({0x21, 0x00});
  EXPECT_EQ(undo.substr(0, title.size()), title);
  std::string reverse = bytes({0x0E, 0x40, 0x01, 0x00, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x00});
  std::string destination = bytes({0x01, 0x80, 0x01, 0x00, 0, 0, 0, 0, 0x03, 0, 0, 0, 0, 0, 0x10, 0x00});
  EXPECT_NE(undo.find(reverse + destination), std::string::npos);
  std::string package = bytes({0x08, 0x00, 0x01, 0x00, 0, 0, 0, 0, 0x03, 0, 0, 0, 0x15, 0x00}) +
                        "delphi5\\dclzorv50.bpl" + bytes({0x25, 0x00});
  EXPECT_NE(undo.find(package), std::string::npos);
  std::string productKey = bytes({0x0F, 0x00, 0x03, 0x00, 0x02, 0x00, 0x00, 0x80, 0, 0, 0, 0, 0x1D, 0x00}) +
                           "Software\\Quorvelworks\\Zorvane" + bytes({0x2D, 0x00});
  ASSERT_GE(undo.size(), productKey.size());
  EXPECT_EQ(undo.substr(undo.size() - productKey.size()), productKey);

  // Built by the stand-ins, copied and registered with the description.
  EXPECT_TRUE(FileExists(Destination + "\\delphi5\\dclzorv50.bpl"));
  EXPECT_TRUE(FileExists(Destination + "\\CBuilder6\\zorv60.bpl"));
  EXPECT_TRUE(RuntimePackagesThere());
  DWORD type;
  std::string data;
  ASSERT_TRUE(GetRegValue(HKEY_CURRENT_USER, D6->KnownPackagesKey(), Destination + "\\delphi6\\dclzorv60.bpl", type, data));
  EXPECT_EQ(data, std::string("Standard edition of Zorvane component v" ZORV_VERSION_TEXT) + '\0');
  std::string path, original;
  ASSERT_TRUE(B6->LibrarySearchPath(path));
  EXPECT_EQ(path, std::string(B6->Row().LibraryPath) + ";" + Destination + "\\CBuilder6;" + Destination + "\\Source");
  // The help texts, each on a line of its own at the end.
  auto endsWith = [](const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
  };
  EXPECT_TRUE(endsWith(ReadFileBytes(D5->HelpFile("delphi5.ohi")), std::string(IndexText) + "\r\n"));
  EXPECT_TRUE(endsWith(ReadFileBytes(B6->HelpFile("bcb6.ohl")), std::string(LinkText) + "\r\n"));
  EXPECT_FALSE(FileExists(D5->HelpFile("delphi5.gid")));
  EXPECT_NE(ReadFileBytes(D6->HelpFile("delphi6.als")), d6als);
  std::string folder;
  EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, WindowsHelpKey, "zorvane.hlp", folder));
  EXPECT_EQ(folder, Destination + "\\Help");
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, ProductRegKey));
  std::string command;
  ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, UninstallEntryKey("zorvane"), "UninstallString", command));
  EXPECT_EQ(command, "\"" + Destination + "\\unqnw.exe\" \"" + Destination + "\\uninst.log\"");

  Uninstall();
  // What stays: the help index caches, which the help system builds anew.
  // The merged keywords go, and the runtime packages with the last
  // reference to them.
  EXPECT_EQ(TSnapshot::Diff(before, Watched().Take()), LeftInIdes());
  EXPECT_EQ(ReadFileBytes(D6->HelpFile("delphi6.als")), d6als);
  EXPECT_FALSE(FileExists(SystemFolder() + "\\zorv50.bpl"));
  EXPECT_FALSE(FileExists(SystemFolder() + "\\zorv60.bpl"));
}

TEST_F(Integration, KeepModeLeavesTheProductKey) {
  RunInstallation(Destination, AllChoosable);
  ASSERT_TRUE(WriteProductRecord(ChoiceOf(Destination, AllChoosable)));
  Uninstall(true);
  EXPECT_FALSE(DirExists(Destination));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, UninstallEntryKey("zorvane")));
  std::string version;
  EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, ProductRegKey, "Version", version));
  EXPECT_EQ(version, ZORV_VERSION_TEXT);
}

TEST_F(Integration, ASecondInstallationRemovesTheFirstBeforeItWrites) {
  RunInstallation(Destination, AllChoosable);
  TSnapshot first = Watched().Take();
  // A file of the user's in the installation's folder, and an installed
  // file that the user changed.
  WriteFileBytes(Destination + "\\Source\\mine.txt", "the user's");
  WriteFileBytes(Destination + "\\readme.txt", "changed by the user");

  EXPECT_EQ(RunInstallation(Destination, AllChoosable), (std::map<int, int32_t>{}));
  EXPECT_EQ(TSnapshot::Diff(first, Watched().Take()), "+ " + Destination + "\\Source\\mine.txt\n");
  EXPECT_EQ(ReadFileBytes(Destination + "\\Source\\mine.txt"), "the user's");
}

TEST_F(Integration, AFailingBuildFailsItsItemAndNothingOfItIsRegistered) {
  D5.reset();
  TStandinOptions failing;
  failing.FailingBuilds = true;
  D5 = std::make_unique<TStandinIde>("Delphi5", failing);
  // The builds fail with the compiler's exit code, the checks after them
  // fail, and so does the copy of the runtime package that was never
  // built; the package that was not built is not registered.
  EXPECT_EQ(RunInstallation(Destination, 0x004),
            (std::map<int, int32_t>{{ItemIndex(itDelphi5, siCompilePackage, "zorv50.dpk"), 1},
                                    {ItemIndex(itDelphi5, siCheckFile, "delphi5\\zorv50.bpl"), 1},
                                    {ItemIndex(itDelphi5, siCopyFile), ERROR_FILE_NOT_FOUND},
                                    {ItemIndex(itDelphi5, siCompilePackage, "dclzorv50.dpk"), 1},
                                    {ItemIndex(itDelphi5, siCheckFile, "delphi5\\dclzorv50.bpl"), 1},
                                    {ItemIndex(itDelphi5, siRegisterPackage), ERROR_FILE_NOT_FOUND}}));
  std::string log = ReadFileBytes(Destination + "\\install.log");
  EXPECT_NE(log.find("Compiling package: zorv50.dpk...Fail\r\nCheck file: " + Destination +
                     "\\delphi5\\zorv50.bpl...Fail\r\n"),
            std::string::npos);
  DWORD type;
  std::string data;
  EXPECT_FALSE(GetRegValue(HKEY_CURRENT_USER, D5->KnownPackagesKey(), Destination + "\\delphi5\\dclzorv50.bpl", type,
                           data));
  // The removal takes the build log away with the rest.
  EXPECT_TRUE(FileExists(Destination + "\\build.log"));
  Uninstall();
  EXPECT_FALSE(FileExists(Destination + "\\build.log"));
}

TEST_F(Integration, AnIdeNeverStartedHasItsPackageRegisteredAndNoSearchPath) {
  D6.reset();
  TStandinOptions neverStarted;
  neverStarted.NoSearchPath = true;
  D6 = std::make_unique<TStandinIde>("Delphi6", neverStarted);
  std::map<int, int32_t> failures = RunInstallation(Destination, 0x008);
  EXPECT_EQ(failures, (std::map<int, int32_t>{{ItemIndex(itDelphi6, siRegisterPackage), -2}}));
  DWORD type;
  std::string data;
  EXPECT_TRUE(GetRegValue(HKEY_CURRENT_USER, D6->KnownPackagesKey(), Destination + "\\delphi6\\dclzorv60.bpl", type, data));
  std::string log = ReadFileBytes(Destination + "\\install.log");
  EXPECT_NE(log.find("Registering package: " + Destination + "\\delphi6\\dclzorv60.bpl...Success\r\nModifying file:"),
            std::string::npos);
}

// ---- What a removal gives back besides the installation's own files --------

// The runtime packages in the system folder are shared: each copy adds a
// reference to Windows' shared-file counts (zorv60.bpl gets two, from
// Delphi 6 and from C++Builder 6), and the removal gives each back, the
// package going with the last. A package that was there without a count
// has one user already, who keeps it; the count ends as it began.
TEST_F(Integration, RuntimePackagesAreCountedAndGoWithTheirLastReference) {
  const std::string zorv50 = SystemFolder() + "\\zorv50.bpl", zorv60 = SystemFolder() + "\\zorv60.bpl";
  const struct {
    const char* What;
    bool There;   // in the system folder before the installation
    DWORD Count;  // its count then; 0: none
  } cases[] = {
      {"not there before", false, 0},
      {"there without a count", true, 0},
      {"there with a count of 3", true, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    RemoveRuntimePackages();
    for (const std::string& package : {zorv50, zorv60}) {
      if (c.There) WriteFileBytes(package, "another program's copy");
      if (c.Count) {
        ASSERT_TRUE(WriteSharedCount(package, c.Count));
      }
    }
    const DWORD users = c.There ? std::max<DWORD>(c.Count, 1) : 0;
    EXPECT_EQ(RunInstallation(Destination, AllChoosable), (std::map<int, int32_t>{}));
    DWORD count = 0;
    EXPECT_TRUE(ReadSharedCount(zorv50, count) && count == users + 1) << count;
    EXPECT_TRUE(ReadSharedCount(zorv60, count) && count == users + 2) << count;
    Uninstall();
    for (const std::string& package : {zorv50, zorv60}) {
      SCOPED_TRACE(package);
      EXPECT_EQ(FileExists(package), c.There);
      EXPECT_EQ(ReadSharedCount(package, count), c.Count != 0);
      EXPECT_EQ(count, c.Count);
    }
  }
  RemoveRuntimePackages();
}

// The keywords merged into Delphi 6's and C++Builder 6's keyword files go
// again, byte for byte; a keyword that another product added meanwhile
// stays.
TEST_F(Integration, MergedKeywordsAreTakenBackAndAnotherProductsStay) {
  const std::string d6 = D6->HelpFile("delphi6.als"), b6 = B6->HelpFile("bcb6.als");
  const std::string d6Before = ReadFileBytes(d6), b6Before = ReadFileBytes(b6);
  EXPECT_EQ(RunInstallation(Destination, AllChoosable), (std::map<int, int32_t>{}));
  EXPECT_NE(ReadFileBytes(d6).find("TqnwZorvane=zorvane.hlp\r\n"), std::string::npos);
  const std::string other = "TOtherProduct=other.hlp\r\n";
  WriteFileBytes(b6, ReadFileBytes(b6) + other);
  Uninstall();
  EXPECT_EQ(ReadFileBytes(d6), d6Before);
  EXPECT_EQ(ReadFileBytes(b6), b6Before + other);
  EXPECT_FALSE(FileExists(StagingPath(d6)));
}

// The maker's key goes with the product key when the installation made
// it; one that was there before stays, empty as it was.
TEST_F(Integration, TheMakersKeyGoesOnlyWhenTheInstallationMadeIt) {
  const std::string maker = "Software\\Quorvelworks";
  for (bool there : {false, true}) {
    SCOPED_TRACE(there ? "there before" : "made");
    DeleteKeyTree(HKEY_LOCAL_MACHINE, maker);
    if (there) {
      ASSERT_TRUE(CreateRegKey(HKEY_LOCAL_MACHINE, maker));
    }
    EXPECT_EQ(RunInstallation(Destination, AllChoosable), (std::map<int, int32_t>{}));
    ASSERT_TRUE(WriteProductRecord(ChoiceOf(Destination, AllChoosable)));
    Uninstall();
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, ProductRegKey));
    EXPECT_EQ(KeyExists(HKEY_LOCAL_MACHINE, maker), there);
  }
  DeleteKeyTree(HKEY_LOCAL_MACHINE, maker);
}
