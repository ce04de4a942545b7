// The folder and payload helpers against Wine's real file system.
#include <gtest/gtest.h>

#include "common/UHandles.h"
#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/URunContext.h"
#include "tests/support/ZTest.h"
#include "UVersion.h"

using namespace ztest;

struct JoinCase {
  const char* Folder;
  const char* Relative;
  const char* Expected;
};

TEST(JoinPath, FollowsTheSeparatorRules) {
  const JoinCase cases[] = {
      {"C:\\Temp\\", "a.txt", "C:\\Temp\\a.txt"},   // folder ends with "\"
      {"C:\\Dest", "\\Delphi3", "C:\\Dest\\Delphi3"}, // relative begins with "\"
      {"", "a.txt", "a.txt"},                        // no folder: relative unchanged
      {"C:\\Dest", "", "C:\\Dest"},                  // no relative: the folder itself
      {"C:\\Dest", "Source", "C:\\Dest\\Source"},
      {"C:\\Dest\\", "\\x", "C:\\Dest\\\\x"},         // both: kept as they are
      {"", "", ""},
  };
  for (const JoinCase& c : cases)
    EXPECT_EQ(JoinPath(c.Folder, c.Relative), c.Expected) << c.Folder << " + " << c.Relative;
}

TEST(GetBaseFolder, ResolvesEverySelector) {
  char windows[MAX_PATH], system[MAX_PATH], temp[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  GetSystemDirectoryA(system, MAX_PATH);
  GetTempPathA(MAX_PATH, temp);
  TRunContext run;
  run.RootPath = "C:\\Dest";
  for (TRunContext fixed : {TRunContext(), run}) {
    EXPECT_EQ(GetBaseFolder(fixed, bfWindows), windows);
    EXPECT_EQ(GetBaseFolder(fixed, bfSystem), system);
    EXPECT_EQ(GetBaseFolder(fixed, bfTemp), temp);
    EXPECT_EQ(FixedFolder(bfSystem), system);
  }
  EXPECT_EQ(GetBaseFolder(run, bfRootPath), "C:\\Dest");
  EXPECT_EQ(FixedFolder(bfRootPath), "");
  // No product selected yet: the product folders are empty.
  EXPECT_EQ(GetBaseFolder(run, bfProductRoot), "");
  EXPECT_EQ(GetBaseFolder(run, bfProductHelp), "");
  for (int32_t other : {0, -1, 7, 1000}) EXPECT_EQ(GetBaseFolder(run, other), "") << other;

  run.Machine.Ides.Row(3).RootFolder = "C:\\Borland\\Delphi5";
  run.CurrentProduct = 3;
  EXPECT_EQ(GetBaseFolder(run, bfProductRoot), "C:\\Borland\\Delphi5");
  EXPECT_EQ(GetBaseFolder(run, bfProductHelp), "C:\\Borland\\Delphi5\\Help\\");
  run.CurrentProduct = 9;  // out of the catalogue
  EXPECT_EQ(GetBaseFolder(run, bfProductRoot), "");
}

TEST(ForceDirectories, CreatesEveryMissingParent) {
  TTempDir dir;
  EXPECT_EQ(ForceDirectories(dir / "a\\b/c"), 0u);
  EXPECT_TRUE(DirExists(dir / "a\\b\\c"));
  // All there already, with a trailing separator: still success.
  EXPECT_EQ(ForceDirectories(dir / "a\\b\\"), 0u);
  // A drive alone creates nothing.
  EXPECT_EQ(ForceDirectories("C:"), 0u);
  EXPECT_EQ(ForceDirectories("C:\\"), 0u);
}

TEST(ForceDirectories, ReportsTheSystemError) {
  TTempDir dir;
  WriteFileBytes(dir / "file", "x");
  // A file stands where a folder should be.
  EXPECT_NE(ForceDirectories(dir / "file\\sub"), 0u);
  // An empty path fails at its first, empty prefix.
  EXPECT_NE(ForceDirectories(""), 0u);
  // Too long for the A functions: refused before any folder is made.
  std::string deep = dir.Path() + "\\" + std::string(250, 'x');
  EXPECT_EQ(ForceDirectories(deep), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
  EXPECT_FALSE(DirExists(dir.Path() + "\\" + std::string(250, 'x').substr(0, 10)));
}

TEST(DeleteTree, EmptiesOrRemovesAFolder) {
  TTempDir dir;
  MakeDirs(dir / "t\\sub\\deeper");
  WriteFileBytes(dir / "t\\a.txt", "a");
  WriteFileBytes(dir / "t\\sub\\b.txt", "b");
  WriteFileBytes(dir / "t\\sub\\deeper\\c.txt", "c");
  EXPECT_EQ(DeleteTree(dir / "t", true), 0u);
  EXPECT_TRUE(DirExists(dir / "t"));
  EXPECT_TRUE(ListFiles(dir / "t").empty());
  EXPECT_FALSE(DirExists(dir / "t\\sub"));

  EXPECT_EQ(DeleteTree(dir / "t", true), 0u);  // an empty folder
  EXPECT_EQ(DeleteTree(dir / "t", false), 0u);
  EXPECT_FALSE(DirExists(dir / "t"));
  // A folder that is not there: only the missing-folder bit.
  EXPECT_EQ(DeleteTree(dir / "t", false), static_cast<DWORD>(dtFolderMissing));
  EXPECT_EQ(DeleteTree(dir / "t", true), 0u);
}

TEST(DeleteTree, RefusesADriveRoot) {
  // Q: does not exist: a DeleteTree that did not refuse would find nothing
  // there and answer otherwise, without any risk to this machine.
  for (const char* root : {"Q:", "Q:\\", "Q:/", "Q:\\\\"}) {
    EXPECT_EQ(DeleteTree(root, true), static_cast<DWORD>(dtFolderNotRemoved)) << root;
    EXPECT_EQ(DeleteTree(root, false), static_cast<DWORD>(dtFolderNotRemoved)) << root;
  }
}

TEST(DeleteTree, KeepsAReadOnlyFileAndDeletesTheRest) {
  TTempDir dir;
  MakeDirs(dir / "t");
  WriteFileBytes(dir / "t\\1.txt", "1");
  WriteFileBytes(dir / "t\\locked.txt", "locked");
  WriteFileBytes(dir / "t\\2.txt", "2");
  SetFileAttributesA((dir / "t\\locked.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  DWORD r = DeleteTree(dir / "t", false);
  EXPECT_TRUE(r & dtFileNotDeleted);
  EXPECT_TRUE(r & dtFolderNotRemoved);  // it still holds the file
  EXPECT_EQ(ListFiles(dir / "t"), std::vector<std::string>{"locked.txt"});
  SetFileAttributesA((dir / "t\\locked.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(DeleteTree, NeverFollowsALinkedFolder) {
  TTempDir dir;
  MakeDirs(dir / "elsewhere\\inner");
  MakeDirs(dir / "empty");
  WriteFileBytes(dir / "elsewhere\\precious.txt", "not ours");
  WriteFileBytes(dir / "elsewhere\\inner\\deep.txt", "not ours either");
  MakeDirs(dir / "install");
  WriteFileBytes(dir / "install\\ours.txt", "ours");
  ASSERT_TRUE(MakeFolderLink(dir / "install", "../elsewhere", "link"));
  ASSERT_TRUE(MakeFolderLink(dir / "install", "../empty", "tolink"));
  ASSERT_TRUE(GetFileAttributesA((dir / "install\\link").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);

  // The links stay, so the folder holding them does too.
  EXPECT_EQ(DeleteTree(dir / "install", false), static_cast<DWORD>(dtFolderNotRemoved));
  EXPECT_FALSE(FileExists(dir / "install\\ours.txt"));
  EXPECT_EQ(ReadFileBytes(dir / "elsewhere\\precious.txt"), "not ours");
  EXPECT_EQ(ReadFileBytes(dir / "elsewhere\\inner\\deep.txt"), "not ours either");
  EXPECT_TRUE(DirExists(dir / "empty"));  // an empty folder behind a link as well

  // The link itself as the folder to clear or remove: nothing behind it goes.
  ASSERT_TRUE(MakeFolderLink(dir.Path(), "elsewhere", "top"));
  EXPECT_EQ(DeleteTree(dir / "top", true), static_cast<DWORD>(dtFolderNotRemoved));
  EXPECT_EQ(DeleteTree(dir / "top", false), static_cast<DWORD>(dtFolderNotRemoved));
  EXPECT_EQ(ListFiles(dir / "elsewhere"), (std::vector<std::string>{"inner\\deep.txt", "precious.txt"}));
  // The links go before their targets, so that none is left dangling.
  EXPECT_TRUE(RemoveUnixLink(dir / "install", "link"));
  EXPECT_TRUE(RemoveUnixLink(dir / "install", "tolink"));
  EXPECT_TRUE(RemoveUnixLink(dir.Path(), "top"));
}

TEST(ExtractResource, WritesTheResourceBytes) {
  TTempDir dir;
  EXPECT_EQ(ExtractResource(7, dir / "seven.txt"), 0u);
  EXPECT_EQ(ReadFileBytes(dir / "seven.txt"), std::string("seven\r\n\0", 8));
  // Replaces what is there.
  WriteFileBytes(dir / "eight.txt", "old content");
  EXPECT_EQ(ExtractResource(8, dir / "eight.txt"), 0u);
  EXPECT_EQ(ReadFileBytes(dir / "eight.txt"), "");
}

TEST(ExtractResource, FailsWithTheSystemError) {
  TTempDir dir;
  EXPECT_EQ(ExtractResource(9, dir / "none.txt"), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_FALSE(FileExists(dir / "none.txt"));
  // Missing folders are not created.
  EXPECT_EQ(ExtractResource(7, dir / "no\\such.txt"), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // A file in use is left as it was.
  WriteFileBytes(dir / "busy.txt", "keep me");
  {
    HANDLE busy = CreateFileA((dir / "busy.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(busy, INVALID_HANDLE_VALUE);
    EXPECT_EQ(ExtractResource(7, dir / "busy.txt"), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    CloseHandle(busy);
  }
  EXPECT_EQ(ReadFileBytes(dir / "busy.txt"), "keep me");
  EXPECT_EQ(ExtractResource(7, dir.Path() + "\\" + std::string(260, 'x')),
            static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
}

TEST(ExtractResource, LeavesAReadOnlyFileAsItWas) {
  if (!ReadOnlyIsEnforced()) GTEST_SKIP() << "this platform lets the program write read-only files (Wine run by root)";
  TTempDir dir;
  WriteFileBytes(dir / "ro.txt", "keep me");
  SetFileAttributesA((dir / "ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(ExtractResource(7, dir / "ro.txt"), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(ReadFileBytes(dir / "ro.txt"), "keep me");
  SetFileAttributesA((dir / "ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Another program's handle on a file, without sharing unless told.
class THeldFile {
public:
  explicit THeldFile(const std::string& path, DWORD share = 0)
      : H(CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~THeldFile() { if (H != INVALID_HANDLE_VALUE) CloseHandle(H); }
  bool Ok() const { return H != INVALID_HANDLE_VALUE; }

private:
  HANDLE H;
};

TEST(ExtractResource, ReplacesAHardLinkAsAName) {
  TTempDir dir;
  WriteFileBytes(dir / "theirs.txt", "another name's content");
  ASSERT_TRUE(CreateHardLinkA((dir / "seven.txt").c_str(), (dir / "theirs.txt").c_str(), nullptr));
  EXPECT_EQ(ExtractResource(7, dir / "seven.txt"), 0u);
  EXPECT_EQ(ReadFileBytes(dir / "seven.txt"), std::string("seven\r\n\0", 8));
  EXPECT_EQ(ReadFileBytes(dir / "theirs.txt"), "another name's content");
}

// A change below a folder of its own stays inside it: judged by the final
// paths where Windows tells them (Vista and later, and Wine), by the
// attributes of the steps alone where it does not (Windows XP), where a
// link to a file shows as a plain file under Wine.
TEST(LeadsInside, FindsTheLinkOnTheWay) {
  TTempDir dir;
  MakeDirs(dir / "install\\sub");
  MakeDirs(dir / "elsewhere");
  WriteFileBytes(dir / "install\\ours.txt", "ours");
  WriteFileBytes(dir / "elsewhere\\precious.txt", "not ours");
  ASSERT_TRUE(MakeFolderLink(dir / "install", "../elsewhere", "folder"));
  ASSERT_TRUE(MakeFolderLink(dir / "install", "../elsewhere/precious.txt", "file"));
  // A link that leads nowhere, as one does once its target is gone.
  WriteFileBytes(dir / "elsewhere\\gone.txt", "gone");
  ASSERT_TRUE(MakeFolderLink(dir / "install", "../elsewhere/gone.txt", "nowhere"));
  ASSERT_TRUE(DeleteFileA((dir / "elsewhere\\gone.txt").c_str()));
  const std::string root = dir / "install";
  const struct {
    std::string Path;
    bool Inside;        // where final paths are known
    bool InsideOnXp;    // from the attributes alone
    std::string Link;   // the step named when not inside
  } cases[] = {
      {root, true, true, ""},
      {root + "\\ours.txt", true, true, ""},
      {root + "\\sub\\new\\file.txt", true, true, ""},  // not there yet: its nearest folder counts
      {root + "\\folder", false, false, root + "\\folder"},
      {root + "\\folder\\precious.txt", false, false, root + "\\folder"},
      {root + "\\FOLDER\\new.txt", false, false, root + "\\FOLDER"},
      {root + "\\file", false, true, root + "\\file"},
      {root + "\\nowhere", false, false, root + "\\nowhere"},  // a write would make its target
      {root + "\\sub\\..\\folder\\x.txt", false, false, root + "\\folder"},
      {dir / "elsewhere\\precious.txt", false, false, dir / "elsewhere\\precious.txt"},  // not in root at all
  };
  for (const auto& c : cases) {
    std::string link;
    EXPECT_EQ(LeadsInside(root, c.Path, &link), c.Inside) << c.Path;
    EXPECT_EQ(link, c.Inside ? "" : c.Link) << c.Path;
    EXPECT_EQ(LeadsInside(root, c.Path, nullptr, nullptr), c.InsideOnXp) << c.Path << " without final paths";
  }
  EXPECT_EQ(RealPath(root + "\\folder\\new.txt"), dir / "elsewhere\\new.txt");
  EXPECT_EQ(RealPath(root + "\\ours.txt", nullptr), "") << "Windows XP cannot tell";
  for (const char* name : {"folder", "file", "nowhere"}) EXPECT_TRUE(RemoveUnixLink(root, name)) << name;
}

TEST(IsHoldablePath, RefusesWhatWindowsWouldChangeOrRefuse) {
  for (const char* path : {"C:\\Zorvane", "C:\\Program Files\\Zorvane", "\\\\server\\share\\x", "Source\\a.pas",
                           "C:\\a\\..\\b", ".\\x", "C:/x", "C:\\x\\"})
    EXPECT_TRUE(IsHoldablePath(path)) << path;
  for (const char* path : {"C:\\Zorvane.", "C:\\Zorvane ", "C:\\a.\\b", "C:\\a \\b", "Source\\a|b.pas",
                           "C:\\a<b", "C:\\a>b", "C:\\a\"b", "C:\\a?b", "C:\\a*b", "C:\\a:b", "ab:", "C:\\a\tb",
                           "C:\\a\x01"})
    EXPECT_FALSE(IsHoldablePath(path)) << path;
}

TEST(WholeFiles, ReadWholeFileReportsWhyItCouldNot) {
  TTempDir dir;
  std::string content = "left over";
  EXPECT_EQ(ReadWholeFile(dir / "missing.txt", content), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(content, "");
  WriteFileBytes(dir / "a.txt", std::string("one\0two", 7));
  EXPECT_EQ(ReadWholeFile(dir / "a.txt", content), 0u);
  EXPECT_EQ(content, std::string("one\0two", 7));
  THeldFile held(dir / "a.txt");
  ASSERT_TRUE(held.Ok());
  EXPECT_EQ(ReadWholeFile(dir / "a.txt", content), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
}

TEST(WholeFiles, AShortWriteIsAFailureNeverAStaleError) {
  // A write that the system calls a success although it took fewer bytes:
  // a pipe in non-blocking mode whose buffer is full does that.
  const char* name = "\\\\.\\pipe\\zorvane-short-write";
  TFileHandle server(CreateNamedPipeA(name, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 64, 64, 0, nullptr));
  ASSERT_TRUE(server.Valid());
  TFileHandle client(CreateFileA(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(client.Valid());
  DWORD mode = PIPE_NOWAIT;
  ASSERT_TRUE(SetNamedPipeHandleState(client.Get(), &mode, nullptr, nullptr));
  std::string bytes(100000, 'x');
  SetLastError(ERROR_SUCCESS);  // what a stale GetLastError would report
  EXPECT_EQ(WriteAll(client.Get(), bytes.data(), bytes.size()), static_cast<DWORD>(ERROR_DISK_FULL));
}

TEST(WholeFiles, AReplacementIsWholeOrNotAtAll) {
  TTempDir dir;
  std::string help = dir / "bcb5.ohl";
  EXPECT_EQ(StagingPath(help), help + ".zvnew");
  WriteFileBytes(help, "old content");
  // A staging file left by a run that was cut short is taken over.
  WriteFileBytes(StagingPath(help), "stale");
  EXPECT_EQ(ReplaceFileContent(help, "new"), 0u);
  EXPECT_EQ(ReadFileBytes(help), "new");
  EXPECT_EQ(ListFiles(dir.Path()), std::vector<std::string>{"bcb5.ohl"});
  EXPECT_EQ(ReplaceFileContent(dir / "made.txt", ""), 0u);  // a missing target is made
  EXPECT_EQ(ReadFileBytes(dir / "made.txt"), "");
  DeleteFileA((dir / "made.txt").c_str());

  // A target held by another program keeps every byte, even when it shares
  // everything, and no staging file remains.
  for (DWORD share : {0ul, static_cast<unsigned long>(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)}) {
    THeldFile held(help, share);
    ASSERT_TRUE(held.Ok());
    EXPECT_NE(ReplaceFileContent(help, "other"), 0u) << share;
  }
  EXPECT_EQ(ReadFileBytes(help), "new");
  EXPECT_EQ(ListFiles(dir.Path()), std::vector<std::string>{"bcb5.ohl"});
  // A writer that fails leaves the target too.
  EXPECT_EQ(WriteFileStaged(help, [](HANDLE) -> DWORD { return ERROR_DISK_FULL; }),
            static_cast<DWORD>(ERROR_DISK_FULL));
  EXPECT_EQ(ReadFileBytes(help), "new");
  EXPECT_EQ(ListFiles(dir.Path()), std::vector<std::string>{"bcb5.ohl"});
  EXPECT_EQ(ReplaceFileContent(dir / "no folder\\x.ohl", "x"), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(DirExists(dir / "no folder"));
  // The staging name must fit as well as the target's.
  std::string longName = dir.Path() + "\\" + std::string(MaxPathLength - dir.Path().size() - 3, 'x');
  EXPECT_EQ(ReplaceFileContent(longName, "x"), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
}

TEST(WholeFiles, AStagedCopyReplacesTheTargetOrLeavesIt) {
  TTempDir dir;
  WriteFileBytes(dir / "zorv50.bpl", "built");
  WriteFileBytes(dir / "copy.bpl", "older");
  EXPECT_EQ(CopyFileStaged(dir / "zorv50.bpl", dir / "copy.bpl"), 0u);
  EXPECT_EQ(ReadFileBytes(dir / "copy.bpl"), "built");
  EXPECT_EQ(CopyFileStaged(dir / "missing.bpl", dir / "copy.bpl"), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  {
    THeldFile held(dir / "copy.bpl", FILE_SHARE_READ);
    ASSERT_TRUE(held.Ok());
    WriteFileBytes(dir / "zorv50.bpl", "rebuilt");
    EXPECT_NE(CopyFileStaged(dir / "zorv50.bpl", dir / "copy.bpl"), 0u);
  }
  EXPECT_EQ(ReadFileBytes(dir / "copy.bpl"), "built");
  EXPECT_EQ(ListFiles(dir.Path()), (std::vector<std::string>{"copy.bpl", "zorv50.bpl"}));
}

TEST(GetFileVersion, ReadsTheProductVersion) {
  DWORD ms = 0, ls = 0;
  // The uninstaller's product version is 1.0.0.0 (its file version the
  // product's release).
  ASSERT_TRUE(GetFileVersion(BinDir() + "\\unqnw.exe", ms, ls));
  EXPECT_EQ(ms, 0x00010000u);
  EXPECT_EQ(ls, 0x00000000u);
  TFileVersions versions;
  ASSERT_TRUE(GetFileVersions(BinDir() + "\\unqnw.exe", versions));
  EXPECT_EQ(versions.Product, 0x0001000000000000u);
  EXPECT_EQ(versions.File, (uint64_t{ZORV_VERSION_MAJOR} << 48) | (uint64_t{ZORV_VERSION_MINOR} << 32) |
                               (ZORV_VERSION_RELEASE << 16) | ZORV_VERSION_BUILD);

  TTempDir dir;
  WriteFileBytes(dir / "plain.exe", "no version here");
  EXPECT_FALSE(GetFileVersion(dir / "plain.exe", ms, ls));
  EXPECT_FALSE(GetFileVersion(dir / "missing.exe", ms, ls));
  EXPECT_FALSE(GetFileVersions(dir / "plain.exe", versions));
}

TEST(LoadSystemLibrary, NeverTakesADllBesideTheProgram) {
  // zmarker.dll lies beside this test program and nowhere else.
  ASSERT_TRUE(FileExists(BinDir() + "\\zmarker.dll"));
  HMODULE planted = LoadSystemLibrary("zmarker.dll");
  EXPECT_EQ(planted, nullptr);
  if (planted) FreeLibrary(planted);
  HMODULE version = LoadSystemLibrary("version.dll");
  ASSERT_NE(version, nullptr);
  char path[MAX_PATH] = "";
  GetModuleFileNameA(version, path, MAX_PATH);
  char system[MAX_PATH] = "";
  GetSystemDirectoryA(system, MAX_PATH);
  EXPECT_EQ(LowerCase(path), LowerCase(std::string(system) + "\\version.dll"));
  FreeLibrary(version);
}
