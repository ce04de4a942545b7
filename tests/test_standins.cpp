// The stand-in IDEs against Wine's real registry and file system, their
// compiler and make tool run as real processes.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "common/UHandles.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "ide/standin/UStandinIde.h"
#include "tests/support/ZStandin.h"
#include "tests/support/ZTest.h"

using namespace ztest;

namespace {

const TStandinRow& Row(const char* name) {
  const TStandinRow* row = FindStandinRow(name);
  if (!row) throw std::runtime_error(std::string("no stand-in row ") + name);
  return *row;
}

DWORD ValueCount(HKEY root, const std::string& key) {
  HKEY k;
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return 0;
  DWORD values = 0;
  RegQueryInfoKeyA(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                   nullptr);
  RegCloseKey(k);
  return values;
}

bool SortsAfter(const std::string& a, const std::string& b) {
  return CompareStringA(LOCALE_USER_DEFAULT, SORT_STRINGSORT, a.data(), static_cast<int>(a.size()), b.data(),
                        static_cast<int>(b.size())) == CSTR_GREATER_THAN;
}

std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// A help file as the setup program appends to it: lines ending in CR LF,
// no bare line feed, a CR LF at the end.
void ExpectCrLfLines(const std::string& path) {
  std::string text = ReadFileBytes(path);
  ASSERT_GE(text.size(), 2u) << path;
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << path;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << path << " has a bare LF";
    }
  }
}

// The A-keyword file: keyword=help file lines in the order of the setup
// program's binary search.
void ExpectSortedKeywords(const std::string& path) {
  std::vector<std::string> lines = SplitCrLf(ReadFileBytes(path));
  ASSERT_GE(lines.size(), 5u) << path;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_NE(lines[i].find(".hlp"), std::string::npos) << lines[i];
    EXPECT_GT(lines[i].find('='), 0u) << lines[i];
    if (i > 0) {
      EXPECT_FALSE(SortsAfter(lines[i - 1], lines[i])) << lines[i - 1] << " before " << lines[i];
    }
  }
}

// The registry keys above the IDEs' keys, which removing must leave as found.
std::vector<bool> ParentKeys() {
  std::vector<bool> state;
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
    for (const char* key : {"Software\\Borland", "Software\\Borland\\Delphi", "Software\\Borland\\C++Builder"})
      state.push_back(KeyExists(root, key));
  return state;
}

// What the setup program and the uninstaller rely on of catalogue row i.
void ExpectInstalledIde(int i, const std::string& root) {
  const TMachineIdes ides = DetectProducts();
  const TBorlandProduct& product = ides.Row(i);
  SCOPED_TRACE(product.Name);
  EXPECT_TRUE(product.Installed);
  EXPECT_EQ(product.RootFolder, root);

  EXPECT_GE(ValueCount(HKEY_CURRENT_USER, std::string(product.RegKey) + KnownPackagesSubKey), 1u);
  std::string path, other = i == 1 ? "Search Path" : "SearchPath";
  EXPECT_TRUE(ReadRegString(HKEY_CURRENT_USER, std::string(product.RegKey) + LibrarySubKey,
                            SearchPathValueName(i), path));
  EXPECT_NE(path.find(';'), std::string::npos) << path;
  EXPECT_FALSE(ReadRegString(HKEY_CURRENT_USER, std::string(product.RegKey) + LibrarySubKey, other, path));

  for (int slot = 1; slot <= 3; ++slot) {
    std::string file = product.HelpFile(slot);
    if (file.empty()) continue;
    ASSERT_TRUE(FileExists(root + "\\Help\\" + file)) << file;
    ExpectCrLfLines(root + "\\Help\\" + file);
    if (file.size() > 4 && file.substr(file.size() - 4) == ".als") ExpectSortedKeywords(root + "\\Help\\" + file);
  }
  // The help index cache, as the install script names it.
  EXPECT_TRUE(FileExists(root + "\\Help\\" + IdeDescriptor(i).HelpIndex));
  EXPECT_EQ(FileExists(root + "\\bin\\dcc32.exe"), IsDelphiRow(i));
  EXPECT_EQ(FileExists(root + "\\bin\\make.exe"), !IsDelphiRow(i));
  // The IDE's own program, by which the installer knows that it runs.
  EXPECT_TRUE(FileExists(root + (IsDelphiRow(i) ? "\\bin\\delphi32.exe" : "\\bin\\bcb.exe")));
}

TEST(StandinIde, InstallsEveryCatalogueIdeAndRemovesItWithoutATrace) {
  TTempDir base("standins");
  // Removal takes empty Borland parent keys with it; empty ones that other
  // tests of this run left behind go first, so that "before" is a clean
  // machine's state.
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
    for (const char* key : {"Software\\Borland\\Delphi", "Software\\Borland\\C++Builder", "Software\\Borland"})
      RegDeleteKeyA(root, key);  // fails, as it should, for a key that is not empty
  std::vector<bool> keysBefore = ParentKeys();
  std::string borland = base / "Program Files\\Borland";
  for (int i = 1; i <= BorlandProductCount; ++i) {
    TStandinOptions options;
    options.RootFolder = borland + "\\" + IdeDescriptor(i).Name;
    std::string error;
    ASSERT_TRUE(InstallStandinIde(Row(IdeDescriptor(i).Name), options, error)) << error;
  }
  for (int i = 1; i <= BorlandProductCount; ++i) ExpectInstalledIde(i, borland + "\\" + IdeDescriptor(i).Name);

  // Removed in another order than installed: the last one takes the shared
  // parent folders with it.
  std::vector<int> order;  // the odd rows from the last down, then the even ones up
  for (int i = BorlandProductCount - (BorlandProductCount % 2 == 0); i >= 1; i -= 2) order.push_back(i);
  for (int i = 2; i <= BorlandProductCount; i += 2) order.push_back(i);
  for (int i : order) {
    std::string error;
    EXPECT_EQ(RemoveStandinIde(Row(IdeDescriptor(i).Name), error), TStandinRemoval::Removed) << error;
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, IdeDescriptor(i).RegKey));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, IdeDescriptor(i).RegKey));
    EXPECT_FALSE(DirExists(borland + "\\" + IdeDescriptor(i).Name));
  }
  for (const TBorlandProduct& row : DetectProducts()) EXPECT_FALSE(row.Installed) << row.Name;
  EXPECT_FALSE(DirExists(base / "Program Files"));
  EXPECT_EQ(ParentKeys(), keysBefore);
}

TEST(StandinIde, ReinstallReplacesTheStandinAndCanLeaveOutTheSearchPath) {
  bool borlandBefore = DirExists("C:\\Program Files\\Borland");
  {
    TStandinIde first("Delphi5");
    ASSERT_TRUE(first.Ok());
    std::string path;
    EXPECT_EQ(first.Root(), "C:\\Program Files\\Borland\\Delphi5");
    EXPECT_TRUE(first.LibrarySearchPath(path));

    TStandinOptions never;
    never.NoSearchPath = true;
    TStandinIde again("Delphi5", never);
    ASSERT_TRUE(again.Ok());
    EXPECT_FALSE(again.LibrarySearchPath(path));
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, again.LibraryKey()));
    EXPECT_GE(ValueCount(HKEY_CURRENT_USER, again.KnownPackagesKey()), 1u);
    EXPECT_TRUE(DetectProducts().Row(3).Installed);
  }
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, Row("Delphi5").RegKey));
  EXPECT_FALSE(DirExists("C:\\Program Files\\Borland\\Delphi5"));
  EXPECT_EQ(DirExists("C:\\Program Files\\Borland"), borlandBefore);

  // Delphi 3 names its value SearchPath; left out, neither name is there.
  TStandinOptions never;
  never.NoSearchPath = true;
  TStandinIde delphi3("Delphi3", never);
  std::string path;
  EXPECT_FALSE(ReadRegString(HKEY_CURRENT_USER, delphi3.LibraryKey(), "SearchPath", path));
  EXPECT_FALSE(ReadRegString(HKEY_CURRENT_USER, delphi3.LibraryKey(), "Search Path", path));
}

TEST(StandinIde, RefusesARootFolderThatIsNotSafe) {
  char windows[MAX_PATH], system[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  GetSystemDirectoryA(system, MAX_PATH);
  TTempDir taken("taken");
  WriteFileBytes(taken / "keep.txt", "someone's file");
  const std::string roots[] = {
      "C:\\",                              // a drive root
      "C:",                                // the same, without the backslash
      "C:\\ztest\\..",                     // a drive root in disguise
      windows,                             // the Windows folder
      std::string(windows) + "\\Borland",  // inside it
      std::string(system) + "\\Delphi5",   // inside the system folder
      "Borland\\Delphi5",                  // relative
      "\\\\server\\share\\Delphi5",        // not on a drive
      taken.Path(),                        // a folder that exists already
  };
  const TStandinRow& row = Row("Delphi4");
  for (const std::string& root : roots) {
    TStandinOptions options;
    options.RootFolder = root;
    std::string error;
    EXPECT_FALSE(InstallStandinIde(row, options, error)) << root;
    EXPECT_FALSE(error.empty()) << root;
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, row.RegKey)) << root;
  }
  EXPECT_EQ(ListFiles(taken.Path()), std::vector<std::string>{"keep.txt"});
  EXPECT_FALSE(DirExists(std::string(windows) + "\\Borland"));
}

TEST(StandinIde, RemoveLeavesAloneWhatIsNotTheStandins) {
  const TStandinRow& row = Row("CBuilder5");
  std::string error;
  EXPECT_EQ(RemoveStandinIde(row, error), TStandinRemoval::NotInstalled);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, row.RegKey));

  // A real IDE's registration and folder: neither removed nor installed over.
  TTempDir real("real-ide");
  WriteFileBytes(real / "bcb.exe", "the real thing");
  SetRegValue(HKEY_LOCAL_MACHINE, row.RegKey, "RootDir", REG_SZ, real.Path() + std::string(1, '\0'));
  EXPECT_EQ(RemoveStandinIde(row, error, real.Path()), TStandinRemoval::Failed);
  EXPECT_TRUE(FileExists(real / "bcb.exe"));
  TStandinOptions elsewhere;
  elsewhere.RootFolder = real / "sub";
  EXPECT_FALSE(InstallStandinIde(row, elsewhere, error));
  EXPECT_FALSE(DirExists(real / "sub"));
  DeleteKeyTree(HKEY_LOCAL_MACHINE, row.RegKey);

  // A stand-in whose RootDir was changed to point at someone's folder: the
  // stand-in goes, the folder stays.
  TTempDir base("standin");
  TStandinOptions options;
  options.RootFolder = base / "CBuilder5";
  ASSERT_TRUE(InstallStandinIde(row, options, error)) << error;
  SetRegValue(HKEY_LOCAL_MACHINE, row.RegKey, "RootDir", REG_SZ, real.Path() + std::string(1, '\0'));
  EXPECT_EQ(RemoveStandinIde(row, error, options.RootFolder), TStandinRemoval::Removed) << error;
  EXPECT_TRUE(FileExists(real / "bcb.exe"));
  EXPECT_FALSE(DirExists(options.RootFolder));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, row.RegKey));
}

TEST(StandinIde, RemoveNeverFollowsALinkOutOfTheRootFolder) {
  TTempDir base("linked");
  MakeDirs(base / "outside");  // empty: the case in which Wine would remove it
  const TStandinRow& row = Row("Delphi6");
  TStandinOptions options;
  options.RootFolder = base / "Delphi6";
  std::string error;
  ASSERT_TRUE(InstallStandinIde(row, options, error)) << error;
  ASSERT_TRUE(MakeFolderLink(options.RootFolder + "\\Help", "../../outside", "linked"));

  // Refused before anything is deleted.
  EXPECT_EQ(RemoveStandinIde(row, error), TStandinRemoval::Failed);
  EXPECT_NE(error.find("linked"), std::string::npos) << error;
  EXPECT_TRUE(DirExists(base / "outside"));
  EXPECT_TRUE(FileExists(options.RootFolder + "\\Help\\delphi6.ohi"));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, row.RegKey));

  ASSERT_TRUE(RemoveUnixLink(options.RootFolder + "\\Help", "linked"));
  EXPECT_EQ(RemoveStandinIde(row, error), TStandinRemoval::Removed) << error;
  EXPECT_TRUE(DirExists(base / "outside"));
  EXPECT_FALSE(DirExists(options.RootFolder));
}

// ---- The compiler and make tool ----------------------------------------------

// One build of a fixture project with an installed tool.
struct TBuildCase {
  const char* What;
  const char* Ide;
  bool Failing;         // installed with the failing option
  const char* Missing;  // a fixture file deleted before the build, or ""
  const char* Folder;   // the current folder, relative to the fixture's
  const char* Args;     // after the quoted tool
  int Exit;
  const char* Built;    // in the current folder; "" when nothing is built
};

void WriteFixture(const TTempDir& dir, const std::vector<std::pair<const char*, std::string>>& files) {
  for (const auto& file : files) WriteFileBytes(dir / file.first, file.second);
}

void RunBuildCase(const TBuildCase& c, const std::vector<std::pair<const char*, std::string>>& fixture) {
  SCOPED_TRACE(c.What);
  TStandinOptions options;
  options.FailingBuilds = c.Failing;
  TStandinIde ide(c.Ide, options);
  ASSERT_TRUE(ide.Ok());
  TTempDir dir("build");
  WriteFixture(dir, fixture);
  MakeDirs(dir / "out");
  if (*c.Missing) {
    ASSERT_TRUE(DeleteFileA((dir / c.Missing).c_str())) << c.Missing;
  }
  std::vector<std::string> before = ListFiles(dir.Path());

  std::string output, current = *c.Folder ? dir / c.Folder : dir.Path();
  EXPECT_EQ(RunProcessOutput(ide.ToolCommand(c.Args), current, output), c.Exit) << output;
  // The failing mode says why, as a real tool on a PC without the IDE's
  // runtime package would.
  if (c.Failing) {
    std::string digit(1, std::string(c.Ide).back());
    const std::string why = std::string(c.Ide).rfind("Delphi", 0) == 0
                                ? "Fatal: File not found: 'vcl" + digit + "0.dcp'"
                                : "Fatal: Unable to open file 'vcl" + digit + "0.bpi'";
    EXPECT_NE(output.find(why), std::string::npos) << output;
  }
  if (*c.Built) {
    std::string built = current + "\\" + c.Built;
    ASSERT_TRUE(FileExists(built)) << output;
    std::string text = ReadFileBytes(built);
    EXPECT_NE(text.find(c.Built), std::string::npos) << text;
    EXPECT_NE(text.find(c.Ide), std::string::npos) << text;
    EXPECT_EQ(ListFiles(dir.Path()).size(), before.size() + 1) << "one file more, the package";
  } else {
    EXPECT_EQ(ListFiles(dir.Path()), before) << "a failed build writes nothing";
    if (*c.Missing) {
      EXPECT_NE(output.find(c.Missing), std::string::npos) << output;
    }
  }
}

// A package project with units that only comments mention: a compiler that
// read them would miss their files.
const char PackageProject[] =
    "package zorvt;\r\n"
    "\r\n"
    "{$R *.res}\r\n"
    "{$R-}{$RUNONLY}\r\n"
    "{$DESCRIPTION 'Stand-in test package'}\r\n"
    "{ contains qnwGhostOne; }\r\n"
    "(* contains qnwGhostTwo, *)\r\n"
    "\r\n"
    "requires\r\n"
    "  vcl50,   // read, not checked\r\n"
    "  vclx50;\r\n"
    "\r\n"
    "contains\r\n"
    "  qnwZorvane in 'qnwZorvane.pas',\r\n"
    "  qnwZorvUtil, // qnwGhostThree,\r\n"
    "  qnwZorvReg {qnwGhostFour,};\r\n"
    "\r\n"
    "end.\r\n";

std::vector<std::pair<const char*, std::string>> PackageFixture() {
  return {{"zorvt.dpk", PackageProject},
          {"zorv t.dpk", PackageProject},
          {"zorvt.res", "resource"},
          {"qnwZorvane.pas", "unit qnwZorvane;"},
          {"qnwZorvUtil.dcu", "dcu"},
          {"qnwZorvReg.dcu", "dcu"}};
}

TEST(StandinCompiler, BuildsThePackageOnlyWhenEveryFileIsThere) {
  const TBuildCase cases[] = {
      {"a .bpl from a full project", "Delphi5", false, "", "", "zorvt.dpk", 0, "zorvt.bpl"},
      {"the extension left out", "Delphi5", false, "", "", "zorvt", 0, "zorvt.bpl"},
      {"a quoted name with a blank", "Delphi4", false, "", "", "\"zorv t.dpk\"", 0, "zorvt.bpl"},
      {"into the current folder", "Delphi6", false, "", "out", "..\\zorvt.dpk", 0, "zorvt.bpl"},
      {"Delphi 3 builds a .dpl", "Delphi3", false, "", "", "zorvt.dpk", 0, "zorvt.dpl"},
      {"a contained unit missing", "Delphi5", false, "qnwZorvUtil.dcu", "", "zorvt.dpk", 1, ""},
      {"the unit's source missing", "Delphi5", false, "qnwZorvane.pas", "", "zorvt.dpk", 1, ""},
      {"the resource missing", "Delphi5", false, "zorvt.res", "", "zorvt.dpk", 1, ""},
      {"the project missing", "Delphi5", false, "zorvt.dpk", "", "zorvt.dpk", 1, ""},
      {"installed to fail", "Delphi5", true, "", "", "zorvt.dpk", 1, ""},
  };
  for (const TBuildCase& c : cases) RunBuildCase(c, PackageFixture());
}

TEST(StandinCompiler, RejectsAProjectThatIsNoPackage) {
  const char* const projects[] = {
      "program zorvt;\r\nbegin\r\nend.\r\n",
      "package zorvt;\r\ncontains\r\n  qnwZorvUtil\r\n",             // contains never ended
      "package zorvt;\r\n{ an unterminated comment\r\ncontains qnwZorvUtil;\r\n",
  };
  TStandinIde ide("Delphi5");
  ASSERT_TRUE(ide.Ok());
  for (const char* project : projects) {
    TTempDir dir("bad");
    WriteFileBytes(dir / "zorvt.dpk", project);
    WriteFileBytes(dir / "qnwZorvUtil.dcu", "dcu");
    std::string output;
    EXPECT_EQ(RunProcessOutput(ide.ToolCommand("zorvt.dpk"), dir.Path(), output), 1) << project;
    EXPECT_FALSE(FileExists(dir / "zorvt.bpl")) << project;
  }
}

// A makefile as C++Builder writes it, with a comment that names a project
// and a continued OBJFILES line.
const char Makefile[] =
    "# ---------------------------------------------------------------------------\r\n"
    "VERSION = BCB.05.03\r\n"
    "# PROJECT = ghost.bpl\r\n"
    "PROJECT = ..\\Projects\\Bpl\\zorvm.bpl\r\n"
    "OBJFILES = zorvm.obj qnwZorvane.obj \\\r\n"
    "    qnwZorvUtil.obj\r\n"
    "RESFILES = zorvm.res   # the package's resources\r\n"
    "LIBFILES =\r\n"
    "# ---------------------------------------------------------------------------\r\n"
    "!ifdef IDEOPTIONS\r\n"
    "[Version Info]\r\n"
    "!endif\r\n"
    "\r\n"
    "$(PROJECT): $(OBJFILES) $(RESDEPEN) $(DEFFILE)\r\n"
    "    $(BCB)\\BIN\\$(LINKER) @&&!\r\n";

std::vector<std::pair<const char*, std::string>> MakeFixture() {
  return {{"zorvm.mak", Makefile},
          {"zorvm.bpk", Makefile},
          {"zorv m.mak", Makefile},
          {"zorvm.cpp", "// the package's source: compiled by make"},
          {"qnwZorvane.obj", "obj"},
          {"qnwZorvUtil.obj", "obj"},
          {"zorvm.res", "resource"}};
}

TEST(StandinMake, BuildsThePackageOnlyWhenEveryFileIsThere) {
  const TBuildCase cases[] = {
      {"a .mak, one object only as .cpp", "CBuilder5", false, "", "", "/fzorvm.mak", 0, "zorvm.bpl"},
      {"a .bpk", "CBuilder4", false, "", "", "/fzorvm.bpk", 0, "zorvm.bpl"},
      {"a quoted name with a blank", "CBuilder6", false, "", "", "/f\"zorv m.mak\"", 0, "zorvm.bpl"},
      {"the continued line's object missing", "CBuilder5", false, "qnwZorvUtil.obj", "", "/fzorvm.mak", 1, ""},
      {"neither .obj nor .cpp", "CBuilder5", false, "zorvm.cpp", "", "/fzorvm.mak", 1, ""},
      {"the resource missing", "CBuilder5", false, "zorvm.res", "", "/fzorvm.mak", 1, ""},
      {"the makefile missing", "CBuilder5", false, "zorvm.mak", "", "/fzorvm.mak", 1, ""},
      {"installed to fail", "CBuilder6", true, "", "", "/fzorvm.mak", 2, ""},
  };
  for (const TBuildCase& c : cases) RunBuildCase(c, MakeFixture());
}

TEST(StandinTools, FindTheirProjectBehindAnUnquotedPathWithBlanks) {
  // "C:\Program Files\Borland\Delphi5\bin\dcc32 zorvt.dpk": Windows finds the
  // program despite the blanks, and the tool must still find its project.
  TStandinIde delphi("Delphi5"), builder("CBuilder5");
  ASSERT_TRUE(delphi.Ok() && builder.Ok());
  ASSERT_NE(delphi.Root().find(' '), std::string::npos);
  TTempDir dir("unquoted");
  WriteFixture(dir, PackageFixture());
  WriteFixture(dir, MakeFixture());
  std::string output;
  EXPECT_EQ(RunProcessOutput(delphi.Bin() + "\\dcc32 zorvt.dpk", dir.Path(), output), 0) << output;
  EXPECT_TRUE(FileExists(dir / "zorvt.bpl"));
  EXPECT_EQ(RunProcessOutput(builder.Bin() + "\\make /fzorvm.mak", dir.Path(), output), 0) << output;
  EXPECT_TRUE(FileExists(dir / "zorvm.bpl"));
}

// A test that ends the setup program during a build holds the build: the
// tool says that it waits, builds nothing while it is held, and builds once
// it is let go. Without the test's events it builds at once.
TEST(StandinTools, WaitWhileATestHoldsTheBuild) {
  const struct {
    const char* Ide;
    const char* Args;
    const char* Built;
  } tools[] = {{"Delphi5", "zorvt.dpk", "zorvt.bpl"}, {"CBuilder6", "/fzorvm.mak", "zorvm.bpl"}};
  for (const auto& t : tools) {
    SCOPED_TRACE(t.Ide);
    TStandinOptions options;
    options.HoldName = std::string("ZorvaneStandinTest-") + t.Ide;
    TStandinIde ide(t.Ide, options);
    ASSERT_TRUE(ide.Ok());
    TTempDir dir("held");
    WriteFixture(dir, PackageFixture());
    WriteFixture(dir, MakeFixture());

    std::string output;
    EXPECT_EQ(RunProcessOutput(ide.ToolCommand(t.Args), dir.Path(), output, 20000), 0) << "no events: " << output;
    ASSERT_TRUE(DeleteFileA((dir / t.Built).c_str()));

    THandle held(CreateEventA(nullptr, FALSE, FALSE, StandinHeldEvent(options.HoldName).c_str()));
    THandle go(CreateEventA(nullptr, FALSE, FALSE, StandinGoEvent(options.HoldName).c_str()));
    ASSERT_TRUE(held && go);
    TProcess tool;
    ASSERT_TRUE(tool.Start(ide.ToolCommand(t.Args), dir.Path()));
    ASSERT_EQ(WaitForSingleObject(held.Get(), 20000), WAIT_OBJECT_0);
    Sleep(200);
    EXPECT_TRUE(tool.Running());
    EXPECT_FALSE(FileExists(dir / t.Built)) << "nothing built while held";
    ASSERT_TRUE(SetEvent(go.Get()));
    EXPECT_EQ(tool.Wait(20000), 0);
    EXPECT_TRUE(FileExists(dir / t.Built));
  }
}

// ---- The command --------------------------------------------------------------

TEST(IdeStandinCommand, InstallsAndRemovesByName) {
  TTempDir base("command");
  std::string tool = "\"" + BinDir() + "\\ide-standin.exe\" ";
  EXPECT_EQ(RunProcess(tool + "install --base " + base.Path() + " --failing Delphi6 cbuilder6"), 0);
  std::string root;
  EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, Row("Delphi6").RegKey, "RootDir", root));
  EXPECT_EQ(root, base / "Delphi6");
  EXPECT_TRUE(FileExists(base / "CBuilder6\\bin\\make.exe"));
  std::string output;
  EXPECT_EQ(RunProcessOutput("\"" + base / "Delphi6\\bin\\dcc32.exe\" zorv60.dpk", base.Path(), output), 1);

  EXPECT_EQ(RunProcess(tool + "remove Delphi6 CBuilder6"), 0);
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, Row("Delphi6").RegKey));
  EXPECT_TRUE(ListFiles(base.Path()).empty());
  EXPECT_EQ(RunProcess(tool + "install Delphi99"), 2);  // no such row
  EXPECT_EQ(RunProcess(tool + "install --root C:\\a Delphi5 Delphi6"), 2);
}

}  // namespace
