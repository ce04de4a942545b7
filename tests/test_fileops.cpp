// The file and folder operations of the script runner, each run as a
// one-item script against Wine's real file system. The payload comes from
// this program's own resources (fixtures/test_fileops.rc).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/UHandles.h"
#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "script/UScript.h"
#include "script/UScriptRun.h"
#include "tests/support/ZScriptReport.h"
#include "tests/support/ZTest.h"

using namespace ztest;

namespace {

// Payload resources of this program.
constexpr int32_t resPlain = 7;         // "seven\r\n\0", no version information
constexpr int32_t resUninstaller = 19;  // unqnw.exe, product version 1.0.0.0
constexpr int32_t resVersion1001 = 40;  // product version 1.0.0.1
constexpr int32_t resVersion2000 = 41;  // product version 2.0.0.0
// Must stay a number without a resource. ResourceBytes has no entry for it either, so expectations
// about it are written without asking for its bytes.
constexpr int32_t resMissing = 99;

// The bytes of a resource, from the file it was compiled from.
std::string ResourceBytes(int32_t n) {
  // Built at the first call and then shared. resPlain is left out because its bytes come from a
  // literal below; with a number that is in neither place, at() throws and the test fails.
  static const std::map<int32_t, std::string> files = {
      {resUninstaller, "unqnw.exe"},
      {resVersion1001, "version_fixture_1001.exe"},
      {resVersion2000, "version_fixture_2000.exe"},
  };
  // The length is given because the payload ends in a NUL. Without it the string would stop there
  // and hold 7 bytes instead of 8.
  if (n == resPlain) return std::string("seven\r\n\0", 8);
  return ReadFileBytes(BinDir() + "\\" + files.at(n));
}

// Fields not set here stay zero, so a test adds what else its opcode needs, such as Target for
// siCopyFile. With base 0 the path is taken as it stands, relative to the current directory; with
// the default it lies under RootPath, which is the test's own folder.
TScriptItem Item(uint16_t opcode, const char* path, int32_t value = 0, int32_t base = bfRootPath) {
  TScriptItem item = {};
  item.Opcode = opcode;
  item.Path = path;
  item.Value = value;
  item.Base = base;
  return item;
}

// An item with a second path, both in RootPath (siCopyFiles, siMergeFiles).
TScriptItem Item2(uint16_t opcode, const char* path, const char* path2, int32_t base = bfRootPath) {
  TScriptItem item = Item(opcode, path, 0, base);
  item.Path2 = path2;
  item.Base2 = base;
  return item;
}

struct TOutcome {
  int32_t Code;
  std::string Message;
  bool Restart;  // the runner's RestartNeeded
};

// Every file of the temporary-files folder, to see that nothing is left there.
std::vector<std::string> TempFiles() {
  std::string temp = FixedFolder(bfTemp);
  if (!temp.empty() && temp.back() == '\\') temp.pop_back();
  return ListFiles(temp);
}

// Share mode 0 makes other attempts to open or delete the file fail with ERROR_SHARING_VIOLATION
// while the handle lives, even from this same process. Tests must therefore release it before they
// read the file back. The file has to exist already; otherwise the handle is not valid.
TFileHandle HoldOpen(const std::string& path) {
  return TFileHandle(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
}

std::string CurrentDirectory() {
  char buf[MAX_PATH] = "";
  GetCurrentDirectoryA(MAX_PATH, buf);
  return buf;
}

class FileOps : public ::testing::Test {
protected:
  TTempDir Dir{"fileops"};
  std::string SavedCurrent = CurrentDirectory();
  TMachine Machine = LookUpMachine();  // the runs' machine

  void TearDown() override { SetCurrentDirectoryA(SavedCurrent.c_str()); }
  std::string At(const std::string& relative) const { return Dir / relative; }
  TChoice Choice() const {
    TChoice choice;
    choice.RootPath = Dir.Path();
    return choice;
  }

  // Runs items into Dir as a run of their own, through the runner's own
  // loop: each item's outcome. The run's two logs, which its start makes in
  // Dir, are taken away again: these tests look at what the items did.
  std::vector<TOutcome> Run(const std::vector<TScriptItem>& items) {
    std::vector<TOutcome> outcomes;
    {
      TScript script(Choice(), Machine, items.data(), static_cast<int32_t>(items.size()));
      TRecordingReport report(script);
      EXPECT_EQ(RunWholeScript(script, report), 0);
      for (std::size_t i = 0; i < report.Codes.size(); ++i)
        outcomes.push_back({report.Codes[i], report.Messages[i], script.RestartNeeded()});
      RunFolder = script.Context().CurrentDir;
    }
    for (const char* log : {"install.log", "uninst.log"}) DeleteFileA(At(log).c_str());
    outcomes.resize(items.size(), {-1, "not run", false});
    return outcomes;
  }
  TOutcome RunOne(const TScriptItem& item) { return Run({item})[0]; }
  // The outcome of the last item.
  TOutcome RunAll(const std::vector<TScriptItem>& items) { return Run(items).back(); }
  std::string RunFolder;  // the run's current folder after the last Run
};

}  // namespace

// ---- siCreateDirectory ---------------------------------------------------

TEST_F(FileOps, CreateDirectoryMakesEveryParentOrReportsTheError) {
  TOutcome made = RunOne(Item(siCreateDirectory, "a\\b"));
  EXPECT_EQ(made.Code, 0);
  EXPECT_EQ(made.Message, "Creating directory: " + At("a\\b") + "...Success");
  EXPECT_TRUE(DirExists(At("a\\b")));
  // Already there: success again.
  EXPECT_EQ(RunOne(Item(siCreateDirectory, "a\\b")).Code, 0);

  // A plain file stands where a parent folder is needed, so "file\sub" cannot be created, and the
  // system's error has to come back as the item's code.
  WriteFileBytes(At("file"), "x");
  TOutcome blocked = RunOne(Item(siCreateDirectory, "file\\sub"));
  EXPECT_EQ(blocked.Code, ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(blocked.Message, "Creating directory: " + At("file\\sub") + "...Fail");
}

// ---- siExtractFile, siExtractIfMissing -----------------------------------

TEST_F(FileOps, ExtractFileWritesThePayloadReplacingAFile) {
  // The old content is 27 bytes and the payload 8. If the file were opened without being cut to
  // length, 19 old bytes would remain behind the payload and the comparison below would fail.
  WriteFileBytes(At("seven.txt"), "an older and longer content");
  TOutcome written = RunOne(Item(siExtractFile, "seven.txt", resPlain));
  EXPECT_EQ(written.Code, 0);
  EXPECT_EQ(written.Message, "Copying file: " + At("seven.txt") + "...Success");
  EXPECT_EQ(ReadFileBytes(At("seven.txt")), ResourceBytes(resPlain));
}

TEST_F(FileOps, ExtractFileReportsTheSystemError) {
  struct Case {
    const char* Path;
    int32_t Resource;
    int32_t Code;
  };
  const Case cases[] = {
      {"missing\\seven.txt", resPlain, ERROR_PATH_NOT_FOUND},  // folders are not created
      {"none.txt", resMissing, ERROR_RESOURCE_NAME_NOT_FOUND},
  };
  for (const Case& c : cases) {
    TOutcome failed = RunOne(Item(siExtractFile, c.Path, c.Resource));
    EXPECT_EQ(failed.Code, c.Code) << c.Path;
    EXPECT_EQ(failed.Message, "Copying file: " + At(c.Path) + "...Fail");
    EXPECT_FALSE(failed.Restart);
  }
  EXPECT_FALSE(FileExists(At("none.txt")));
}

TEST_F(FileOps, ExtractFileHeldByAnotherProgramIsWrittenBesideItForTheRestart) {
  WriteFileBytes(At("busy.txt"), "keep me");
  TFileHandle holder = HoldOpen(At("busy.txt"));
  ASSERT_TRUE(holder.Valid());
  TOutcome written = RunOne(Item(siExtractFile, "busy.txt", resPlain));
  EXPECT_EQ(written.Code, 0);
  EXPECT_EQ(written.Message, "Copying file: " + At("busy.txt") + "...Success");
  EXPECT_TRUE(written.Restart);
  holder.Reset();
  // Until the restart moves it over the held file.
  EXPECT_EQ(ReadFileBytes(At("busy.txt")), "keep me");
  EXPECT_EQ(ReadFileBytes(StagingPath(At("busy.txt"))), ResourceBytes(resPlain));
  // Gone before any restart of this session could move it.
  DeleteFileA(StagingPath(At("busy.txt")).c_str());
}

TEST_F(FileOps, ExtractFileFailsOnAReadOnlyFile) {
  if (!ReadOnlyIsEnforced()) GTEST_SKIP() << "this platform lets the program write read-only files (Wine run by root)";
  WriteFileBytes(At("ro.txt"), "keep me");
  SetFileAttributesA(At("ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  TOutcome failed = RunOne(Item(siExtractFile, "ro.txt", resPlain));
  // The attribute is taken off as soon as the item has run, since DeleteFile refuses a read-only
  // file and the test's folder still has to be cleaned up.
  SetFileAttributesA(At("ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(failed.Code, ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadFileBytes(At("ro.txt")), "keep me");
}

TEST_F(FileOps, ExtractIfMissingLeavesAnyEntryOfThatName) {
  WriteFileBytes(At("there.txt"), "mine");
  // A folder with a file's name: the item asks whether the name is taken, not whether a file is
  // there, so this too gives "...Already".
  MakeDirs(At("folder.txt"));
  for (const char* name : {"there.txt", "folder.txt"}) {
    TOutcome kept = RunOne(Item(siExtractIfMissing, name, resPlain));
    EXPECT_EQ(kept.Code, 0) << name;
    EXPECT_EQ(kept.Message, "Copying file: " + At(name) + "...Already");
  }
  EXPECT_EQ(ReadFileBytes(At("there.txt")), "mine");

  TOutcome written = RunOne(Item(siExtractIfMissing, "new.txt", resPlain));
  EXPECT_EQ(written.Code, 0);
  EXPECT_EQ(written.Message, "Copying file: " + At("new.txt") + "...Success");
  EXPECT_EQ(ReadFileBytes(At("new.txt")), ResourceBytes(resPlain));

  TOutcome failed = RunOne(Item(siExtractIfMissing, "missing\\new.txt", resPlain));
  EXPECT_EQ(failed.Code, ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(failed.Message, "Copying file: " + At("missing\\new.txt") + "...Fail");
}

// ---- siExtractIfNewer ----------------------------------------------------

TEST_F(FileOps, ExtractIfNewerComparesProductVersions) {
  struct Case {
    const char* Installed;  // a program of the bin folder; "" plain bytes; null no file;
                            // "older"/"later": unqnw.exe of an earlier/later release
    int32_t Resource;
    bool Replaced;
  };
  const Case cases[] = {
      {nullptr, resUninstaller, true},                     // nothing installed
      {"", resUninstaller, true},                          // installed file without version
      {"unqnw.exe", resUninstaller, false},                // the same version
      {"unqnw.exe", resVersion1001, true},                 // 1.0.0.0 -> 1.0.0.1
      {"version_fixture_1001.exe", resUninstaller, false}, // the resource is older
      {"version_fixture_1001.exe", resVersion2000, true},  // higher half greater, lower smaller
      {"version_fixture_2000.exe", resVersion1001, false}, // lower half greater, higher smaller
      {"unqnw.exe", resPlain, true},                       // the resource has no version
      // the same product version 1.0.0.0: the file version decides
      {"older", resUninstaller, true},   // file version 1.1.0.18, as releases before 1.19 had it
      {"later", resUninstaller, false},  // a later release's file version
  };
  const std::map<std::string, std::string> releases = {
      {"older", WithFileVersion(ResourceBytes(resUninstaller), 0x00010001, 0x00000012)},
      {"later", WithFileVersion(ResourceBytes(resUninstaller), 0x00630000, 0)},
  };
  // The folder is shared with other programs and need not be empty, so its listing before the runs
  // is what later listings are compared with.
  const std::vector<std::string> tempBefore = TempFiles();
  for (const Case& c : cases) {
    std::string installed;
    // Null is tested first because a std::string cannot be made from it. "older" and "later" are
    // looked up before the name is taken for a program in the bin folder, where no such files are
    // expected.
    if (c.Installed && releases.count(c.Installed))
      installed = releases.at(c.Installed);
    else if (c.Installed)
      installed = *c.Installed ? ReadFileBytes(BinDir() + "\\" + c.Installed) : "no version here";
    // Removes what the case before left, so that a null Installed really means no file. In the
    // first case there is nothing to delete, and the failed call does not matter.
    DeleteFileA(At("unqnw.exe").c_str());
    if (c.Installed) WriteFileBytes(At("unqnw.exe"), installed);

    TOutcome outcome = RunOne(Item(siExtractIfNewer, "unqnw.exe", c.Resource));
    std::string label = std::string(c.Installed ? c.Installed : "(none)") + " / " + std::to_string(c.Resource);
    EXPECT_EQ(outcome.Code, 0) << label;
    EXPECT_EQ(outcome.Message, "Copying file: " + At("unqnw.exe") + (c.Replaced ? "...Success" : "...Already"))
        << label;
    // The code is 0 whether or not the file was replaced, so the content has to prove what the
    // line claims: the resource's bytes after "...Success", the installed bytes after
    // "...Already".
    EXPECT_EQ(ReadFileBytes(At("unqnw.exe")), c.Replaced ? ResourceBytes(c.Resource) : installed) << label;
    EXPECT_EQ(TempFiles(), tempBefore) << label << ": the temporary copy stays behind";
  }
}

TEST_F(FileOps, ExtractIfNewerFailsLikeExtractFile) {
  const std::vector<std::string> tempBefore = TempFiles();
  // A missing resource cannot be compared, so it is written, which fails.
  WriteFileBytes(At("unqnw.exe"), ResourceBytes(resUninstaller));
  TOutcome missing = RunOne(Item(siExtractIfNewer, "unqnw.exe", resMissing));
  EXPECT_EQ(missing.Code, ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(missing.Message, "Copying file: " + At("unqnw.exe") + "...Fail");
  EXPECT_EQ(ReadFileBytes(At("unqnw.exe")), ResourceBytes(resUninstaller));

  // A newer resource over an installed uninstaller that is running: written
  // beside it, for the next restart.
  TFileHandle holder = HoldOpen(At("unqnw.exe"));
  ASSERT_TRUE(holder.Valid());
  TOutcome busy = RunOne(Item(siExtractIfNewer, "unqnw.exe", resVersion1001));
  EXPECT_EQ(busy.Code, 0);
  EXPECT_EQ(busy.Message, "Copying file: " + At("unqnw.exe") + "...Success");
  EXPECT_TRUE(busy.Restart);
  holder.Reset();
  EXPECT_EQ(ReadFileBytes(At("unqnw.exe")), ResourceBytes(resUninstaller));
  EXPECT_EQ(ReadFileBytes(StagingPath(At("unqnw.exe"))), ResourceBytes(resVersion1001));
  DeleteFileA(StagingPath(At("unqnw.exe")).c_str());
  EXPECT_EQ(TempFiles(), tempBefore);
}

TEST_F(FileOps, ExtractIfNewerIgnoresAFilePlantedUnderTheUninstallersNameInTemp) {
  // Another program's file in the temporary-files folder, under the name of
  // the item's Path, held open so that it cannot be written either.
  const std::string planted = FixedFolder(bfTemp) + "unqnw.exe";
  ASSERT_FALSE(FileExists(planted));
  WriteFileBytes(planted, "planted");
  WriteFileBytes(At("unqnw.exe"), ResourceBytes(resUninstaller));
  TOutcome kept;
  {
    TFileHandle holder = HoldOpen(planted);
    ASSERT_TRUE(holder.Valid());
    kept = RunOne(Item(siExtractIfNewer, "unqnw.exe", resUninstaller));
  }
  EXPECT_EQ(kept.Message, "Copying file: " + At("unqnw.exe") + "...Already");
  EXPECT_EQ(ReadFileBytes(planted), "planted");

  // Not held: it is neither written over nor deleted.
  RunOne(Item(siExtractIfNewer, "unqnw.exe", resUninstaller));
  EXPECT_EQ(ReadFileBytes(planted), "planted");
  DeleteFileA(planted.c_str());
}

// ---- siClearDirectory ----------------------------------------------------

TEST_F(FileOps, ClearDirectoryDeletesOnlyWhatItsBlockWritesAndBuilds) {
  MakeDirs(At("ide\\sub\\deeper"));
  WriteFileBytes(At("ide\\a.dcu"), "a");
  WriteFileBytes(At("ide\\p.bpl"), "built by an earlier installation");
  WriteFileBytes(At("ide\\mine.pas"), "the user's");
  WriteFileBytes(At("ide\\sub\\deeper\\b.obj"), "the user's");
  SetFileAttributesA(At("ide\\a.dcu").c_str(), FILE_ATTRIBUTE_READONLY);
  // The block's extraction finds no payload, so that it writes nothing
  // back: what the clearing deleted stays away.
  const std::vector<TScriptItem> block = {
      Item(siClearDirectory, "\\ide"), Item(siExtractFile, "ide\\a.dcu", resMissing),
      Item(siCheckFile, "ide\\p.bpl"), Item(siSelectProduct, nullptr, 3),
      Item(siCheckFile, "ide\\mine.pas"),  // after the block: not its file
  };
  TOutcome cleared = Run(block)[0];
  EXPECT_EQ(cleared.Code, 0);
  EXPECT_EQ(cleared.Message, "Clearing directory: " + At("ide") + "...Success");
  EXPECT_EQ(ListFiles(At("ide")), (std::vector<std::string>{"mine.pas", "sub\\deeper\\b.obj"}));

  // Nothing to list is no failure.
  TOutcome missing = RunOne(Item(siClearDirectory, "nothing"));
  EXPECT_EQ(missing.Code, 0);
  EXPECT_EQ(missing.Message, "Clearing directory: " + At("nothing") + "...Success");
}

TEST_F(FileOps, ClearDirectoryShowsAFileInUseOnlyInItsLine) {
  MakeDirs(At("ide"));
  WriteFileBytes(At("ide\\a.txt"), "a");
  WriteFileBytes(At("ide\\busy.txt"), "busy");
  WriteFileBytes(At("ide\\c.txt"), "c");
  TFileHandle holder = HoldOpen(At("ide\\busy.txt"));
  ASSERT_TRUE(holder.Valid());
  TOutcome outcome = Run({Item(siClearDirectory, "ide"), Item(siExtractFile, "ide\\a.txt", resMissing),
                          Item(siExtractFile, "ide\\busy.txt", resMissing),
                          Item(siExtractFile, "ide\\c.txt", resMissing)})[0];
  holder.Reset();
  EXPECT_EQ(outcome.Code, 0);
  EXPECT_EQ(outcome.Message, "Clearing directory: " + At("ide") + "...Fail");
  EXPECT_EQ(ListFiles(At("ide")), std::vector<std::string>{"busy.txt"});
}

TEST_F(FileOps, ClearDirectoryNeverEmptiesAnIdesFolderOrItsParent) {
  // A destination chosen as the IDEs' own folder: RootPath\Delphi5 is the
  // Delphi 5 IDE itself.
  MakeDirs(At("Delphi5\\bin"));
  WriteFileBytes(At("Delphi5\\bin\\dcc32.exe"), "the IDE's compiler");
  TBorlandProduct& row = Machine.Ides.Row(3);
  row.Installed = true;
  row.RootFolder = At("Delphi5");
  TOutcome ide = RunOne(Item(siClearDirectory, "Delphi5"));
  TOutcome parent = RunOne(Item(siClearDirectory, ""));
  EXPECT_EQ(ide.Code, 0);
  EXPECT_EQ(ide.Message, "Clearing directory: " + At("Delphi5") + "...Fail");
  EXPECT_EQ(parent.Message, "Clearing directory: " + Dir.Path() + "...Fail");
  EXPECT_EQ(ReadFileBytes(At("Delphi5\\bin\\dcc32.exe")), "the IDE's compiler");
}

// ---- siSetCurrentDir -----------------------------------------------------

TEST_F(FileOps, SetCurrentDirLeavesNoLineAndReportsTheError) {
  MakeDirs(At("delphi3"));
  TOutcome set = RunOne(Item(siSetCurrentDir, "delphi3"));
  EXPECT_EQ(set.Code, 0);
  EXPECT_EQ(set.Message, "");
  EXPECT_EQ(RunFolder, At("delphi3"));
  // The folder is the run's: the process's current folder is its caller's.
  EXPECT_EQ(CurrentDirectory(), SavedCurrent);

  TOutcome missing = RunAll({Item(siSetCurrentDir, "delphi3"), Item(siSetCurrentDir, "missing")});
  EXPECT_EQ(missing.Code, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(missing.Message, "");
  EXPECT_EQ(RunFolder, At("delphi3"));
  EXPECT_EQ(CurrentDirectory(), SavedCurrent);
}

// ---- siDeleteFile, siDeleteFiles -----------------------------------------

TEST_F(FileOps, DeleteFileAlwaysSucceeds) {
  WriteFileBytes(At("delphi3.gid"), "index");
  WriteFileBytes(At("busy.gid"), "index");
  TFileHandle holder = HoldOpen(At("busy.gid"));
  // The three names stand for a file that can be deleted, one that does not exist and one in use.
  // The result is the same for all, so the listing at the end is what shows that busy.gid
  // survived.
  for (const char* name : {"delphi3.gid", "missing.gid", "busy.gid"}) {
    TOutcome outcome = RunOne(Item(siDeleteFile, name));
    EXPECT_EQ(outcome.Code, 0) << name;
    EXPECT_EQ(outcome.Message, "Deleting file: " + At(name) + "...Success");
  }
  holder.Reset();
  EXPECT_EQ(ListFiles(Dir.Path()), std::vector<std::string>{"busy.gid"});
}

TEST_F(FileOps, DeleteFilesDeletesTheFilesThatMatchTheMask) {
  for (const char* name : {"a.txt", "b.txt", "c.log"}) WriteFileBytes(At(name), name);
  MakeDirs(At("sub.txt"));
  WriteFileBytes(At("sub.txt\\inner.txt"), "inner");

  TOutcome outcome = RunOne(Item(siDeleteFiles, "*.txt"));
  EXPECT_EQ(outcome.Code, 0);
  EXPECT_EQ(outcome.Message, "Deleting files: " + At("*.txt") + "...Success");
  EXPECT_EQ(ListFiles(Dir.Path()), (std::vector<std::string>{"c.log", "sub.txt\\inner.txt"}));

  // Nothing matches: success all the same.
  EXPECT_EQ(RunOne(Item(siDeleteFiles, "*.none")).Code, 0);

  // A mask without a folder lists and deletes in the run's current folder.
  TOutcome relative = RunAll({Item(siSetCurrentDir, "sub.txt"), Item(siDeleteFiles, "*.txt", 0, 0)});
  EXPECT_EQ(relative.Message, "Deleting files: *.txt...Success");
  EXPECT_EQ(ListFiles(Dir.Path()), std::vector<std::string>{"c.log"});
}

// ---- siCopyFile, siCopyFiles ---------------------------------------------

TEST_F(FileOps, CopyFileCopiesToTheTargetReplacingIt) {
  // The item stores the address of this object, so the target must live as long as the item is
  // run.
  static const TScriptTarget target = {"out\\zorv30.dpl", bfRootPath};
  MakeDirs(At("out"));
  WriteFileBytes(At("zorv30.dpl"), "package");
  WriteFileBytes(At("out\\zorv30.dpl"), "an older package");
  TScriptItem item = Item(siCopyFile, "zorv30.dpl");
  item.Target = &target;

  TOutcome copied = RunOne(item);
  EXPECT_EQ(copied.Code, 0);
  EXPECT_EQ(copied.Message,
            "Copying file: from " + At("zorv30.dpl") + " to " + At("out\\zorv30.dpl") + " ...Success");
  EXPECT_EQ(ReadFileBytes(At("out\\zorv30.dpl")), "package");

  TFileHandle holder = HoldOpen(At("out\\zorv30.dpl"));
  ASSERT_TRUE(holder.Valid());
  TOutcome busy = RunOne(item);
  EXPECT_EQ(busy.Code, ERROR_SHARING_VIOLATION);
  EXPECT_EQ(busy.Message,
            "Copying file: from " + At("zorv30.dpl") + " to " + At("out\\zorv30.dpl") + " ...Fail");
  holder.Reset();

  DeleteFileA(At("zorv30.dpl").c_str());
  // With the source gone, the error must be about the source, even though the target still exists
  // from the first copy.
  EXPECT_EQ(RunOne(item).Code, ERROR_FILE_NOT_FOUND);
}

TEST_F(FileOps, CopyFilesCopiesEveryMatchingFile) {
  MakeDirs(At("src\\sub"));
  MakeDirs(At("dst"));
  // Each file holds its own name, so a copy that landed under the wrong name, or a target that was
  // not replaced, shows in its content.
  for (const char* name : {"a.txt", "b.txt", "c.log"}) WriteFileBytes(At(std::string("src\\") + name), name);
  WriteFileBytes(At("dst\\a.txt"), "older");

  TOutcome masked = RunOne(Item2(siCopyFiles, "src\\*.txt", "dst\\"));
  EXPECT_EQ(masked.Code, 0);
  EXPECT_EQ(masked.Message, "Copying file: from " + At("src\\*.txt") + " to " + At("dst\\") + " ...Success");
  EXPECT_EQ(ListFiles(At("dst")), (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(ReadFileBytes(At("dst\\a.txt")), "a.txt");

  // Every file, the folders (".", ".." and "sub") passed over; the second
  // path's own name part is not used.
  TOutcome all = RunOne(Item2(siCopyFiles, "src\\*.*", "dst\\*.*"));
  EXPECT_EQ(all.Code, 0) << all.Message;
  EXPECT_EQ(ListFiles(At("dst")), (std::vector<std::string>{"a.txt", "b.txt", "c.log"}));

  // Nothing matched: nothing to fail.
  EXPECT_EQ(RunOne(Item2(siCopyFiles, "src\\*.none", "dst\\")).Code, 0);

  TOutcome failed = RunOne(Item2(siCopyFiles, "src\\*.txt", "missing\\"));
  EXPECT_EQ(failed.Code, ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(failed.Message, "Copying file: from " + At("src\\*.txt") + " to " + At("missing\\") + " ...Fail");
}

TEST_F(FileOps, CopyFilesTakesAMaskWithoutFolderInTheCurrentDirectory) {
  MakeDirs(At("src"));
  MakeDirs(At("dst"));
  WriteFileBytes(At("src\\a.txt"), "a");
  TOutcome copied = RunAll({Item(siSetCurrentDir, "src"), Item2(siCopyFiles, "*.txt", "..\\dst\\", 0)});
  EXPECT_EQ(copied.Code, 0) << copied.Message;
  EXPECT_EQ(ReadFileBytes(At("dst\\a.txt")), "a");
}

// ---- siMergeFiles --------------------------------------------------------

TEST_F(FileOps, MergeFilesAddsTheMissingLinesInSortOrderOnce) {
  MakeDirs(At("Help"));
  // The second line ends in a bare LF and the others in CRLF. Both must be taken as line ends, and
  // the merged file has CRLF throughout.
  WriteFileBytes(At("Help\\zorvane.als"), "TqnwZorvane\r\nTComponent\nZorvane_Run\r\n");
  WriteFileBytes(At("delphi6.als"), "Alpha\r\nTComponent\r\nTForm\r\nWindows\r\n");
  const TScriptItem merge = Item2(siMergeFiles, "Help\\zorvane.als", "delphi6.als");

  TOutcome first = RunOne(merge);
  EXPECT_EQ(first.Code, 0);
  EXPECT_EQ(first.Message, "Merging files: " + At("Help\\zorvane.als") + ", " + At("delphi6.als") + "...Success");
  // TComponent is in both files and appears once. TqnwZorvane goes between TForm and Windows, and
  // Zorvane_Run after Windows.
  const std::string merged = "Alpha\r\nTComponent\r\nTForm\r\nTqnwZorvane\r\nWindows\r\nZorvane_Run\r\n";
  EXPECT_EQ(ReadFileBytes(At("delphi6.als")), merged);

  EXPECT_EQ(RunOne(merge).Code, 0);
  EXPECT_EQ(ReadFileBytes(At("delphi6.als")), merged);
  // The listing also shows that the merge leaves no working file beside its two inputs.
  EXPECT_EQ(ListFiles(Dir.Path()), (std::vector<std::string>{"Help\\zorvane.als", "delphi6.als"}));
}

TEST_F(FileOps, MergeFilesIntoAMissingFileWritesTheSortedLines) {
  // The input is neither sorted nor free of repeats: b, a, b must come out as a, b even when there
  // is no target to merge with.
  WriteFileBytes(At("zorvane.als"), "b\r\na\r\nb\r\n");
  TOutcome outcome = RunOne(Item2(siMergeFiles, "zorvane.als", "bcb6.als"));
  EXPECT_EQ(outcome.Code, 0);
  EXPECT_EQ(ReadFileBytes(At("bcb6.als")), "a\r\nb\r\n");

  // A keyword file that a running IDE holds is left as it was, and the merge
  // that did not happen is reported with the system's error.
  WriteFileBytes(At("zorvane.als"), "c\r\n");
  // The new source line "c" is not yet in bcb6.als, so the merge has something to write and cannot
  // succeed by finding nothing to do.
  TFileHandle holder = HoldOpen(At("bcb6.als"));
  ASSERT_TRUE(holder.Valid());
  outcome = RunOne(Item2(siMergeFiles, "zorvane.als", "bcb6.als"));
  holder.Reset();
  EXPECT_EQ(outcome.Code, ERROR_SHARING_VIOLATION);
  EXPECT_EQ(outcome.Message, "Merging files: " + At("zorvane.als") + ", " + At("bcb6.als") + "...Fail");
  EXPECT_EQ(ReadFileBytes(At("bcb6.als")), "a\r\nb\r\n");
  EXPECT_EQ(ListFiles(Dir.Path()), (std::vector<std::string>{"bcb6.als", "zorvane.als"}));
}
