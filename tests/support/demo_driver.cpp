// The demo's driver, run under Wine by tools/demo.sh on the demo's own
// display: it uses the setup program the way a person would and says what
// it sees. It drives with the code of the wizard tests (ZWizardDriver).
//
//   demo-driver install            pkgsetup.exe through its six pages, a
//                                  picture of each into <build>\demo
//   demo-driver record             the product record and install.log
//   demo-driver uninstall          presses Start in the uninstaller's window
//   demo-driver remains FOLDER     what is left of the installation
//
// Exit code 0 when everything went as a user would expect, else 1.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "ide/UConst.h"
#include "script/UScriptItems.h"
#include "setup/UControlIds.h"
#include "tests/support/ZTest.h"
#include "tests/support/ZWizardDriver.h"
#include "tests/wizard_support.h"

using namespace ztest;

namespace {

// Both window searches and the messages use this title, which carries the build's version: an
// uninstaller of another version is not found.
const char UninstallTitle[] = "Uninstall for Zorvane component v" ZORV_VERSION_TEXT;
// The id under which Uninstall looks up the Start button in the uninstaller's dialog.
constexpr int UninstallStart = 1000;

std::string DemoDir() { return BuildDir() + "\\demo"; }

// The flush after each line keeps the report in step with the run, also when the output is a pipe
// or a file and would otherwise be buffered.
void Say(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// A text of the wizard, each of its lines indented.
void SayIndented(const std::string& text, const char* indent = "     ") {
  std::string line;
  // The loop goes one past the end so that the last line is said without a closing newline:
  // "a\r\nb" gives "a" and "b". A text that ends in a newline gives one more line holding just the
  // indent, and so does an empty text.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      Say(indent + line);
      line.clear();
    } else {
      line += text[i];
    }
  }
}

// What the screen shows of a window, as a PNG file in the demo folder.
void Picture(HWND wnd, const std::string& name) {
  Sleep(400);  // the window has painted what it has just changed
  RECT r;
  GetWindowRect(wnd, &r);
  TPixelCanvas shot(r.right - r.left, r.bottom - r.top, RGB(255, 255, 255));
  // The copy is taken from the screen's DC because GetWindowRect gives screen coordinates.
  // Whatever covers the window at that moment is therefore in the picture too.
  HDC screen = GetDC(nullptr);
  bool ok = BitBlt(shot.DC(), 0, 0, shot.Width(), shot.Height(), screen, r.left, r.top, SRCCOPY) != FALSE;
  ReleaseDC(nullptr, screen);
  MakeDirs(DemoDir());
  // A picture that cannot be made is reported but does not fail the run.
  if (ok && shot.SavePng(DemoDir() + "\\" + name))
    Say("     picture: build/demo/" + name);
  else
    Say("     (no picture: the screen could not be read)");
}

// Returns false so that a caller can report and leave in one statement, return Fail(...); main
// turns that into exit code 1.
bool Fail(const std::string& why) {
  Say("");
  Say("Not as a user would expect: " + why);
  return false;
}

// ---- install ------------------------------------------------------------------

bool Next(const TWizardDriver& wizard, const char* button, const char* pageText) {
  // The same control, IDC_NEXT, is pressed on each page; the parameter button just names it in the
  // message. Click refuses a hidden or disabled button, so a page that blocks the user blocks the
  // driver too.
  if (!wizard.Click(IDC_NEXT)) return Fail(std::string("the ") + button + " button cannot be pressed.");
  // Waiting for the exact text ensures that what the caller prints and pictures next belongs to
  // the new page and not to the one being left.
  if (!wizard.WaitPageText(pageText)) return Fail("the next page did not appear; the wizard shows:\n" + wizard.PageText());
  return true;
}

void SayChecklist(const TWizardDriver& wizard) {
  for (int i = 0; i < wizard.ItemCount(); ++i) {
    std::string line = std::string(wizard.ItemChecked(i) ? "[x] " : "[ ] ") + wizard.ItemText(i);
    if (!wizard.ItemEnabled(i)) line += "   (greyed: not installed)";
    Say("       " + line);
  }
}

bool Install() {
  Say("Starting T:\\bin\\pkgsetup.exe (the build folder is drive T: in the demo's Wine prefix).");
  TProcess setup;
  // The path is quoted because a build folder with a space in it would otherwise split the command
  // line.
  if (!setup.Start("\"" + BinDir() + "\\pkgsetup.exe\"")) return Fail("pkgsetup.exe could not be started.");
  TWizardDriver wizard;
  if (!wizard.Attach(setup.Id())) return Fail(std::string("no window \"") + WizardTitle + "\" appeared.");
  Say(std::string("The wizard is open: \"") + WizardTitle + "\".");
  Say("");

  if (!wizard.WaitPageText(pagetext::Welcome)) return Fail("the welcome page did not appear.");
  Say("1. Welcome");
  SayIndented(wizard.PageText());
  Picture(wizard.Wnd(), "1-welcome.png");

  Say("");
  Say("   Next >");
  // The text expected here is the one of a first installation. A wizard that shows
  // pagetext::SelectAgain instead ends the run at this step.
  if (!Next(wizard, "Next", pagetext::Select)) return false;
  Say("2. Which IDEs and extras (the installed IDEs and all extras are proposed; kept as they are)");
  SayIndented(wizard.PageText());
  SayChecklist(wizard);
  Picture(wizard.Wnd(), "2-select.png");

  Say("");
  Say("   Next >");
  if (!Next(wizard, "Next", pagetext::Folder)) return false;
  Say("3. Destination folder (the proposal beside the first IDE's folder is kept)");
  SayIndented(wizard.PageText());
  Say("       Destination Folder: " + wizard.Text(IDC_FOLDER_EDIT));
  Picture(wizard.Wnd(), "3-folder.png");

  Say("");
  Say("   Next >");
  if (!Next(wizard, "Next", pagetext::Ready)) return false;
  Say("4. Ready");
  SayIndented(wizard.PageText());
  Picture(wizard.Wnd(), "4-ready.png");

  Say("");
  Say("   " + wizard.Text(IDC_NEXT));
  if (!wizard.Click(IDC_NEXT)) return Fail("the Start button cannot be pressed.");
  // The bar's range is 0 to the last item's index, one step per item: it
  // stands at n once n items are done and is full before the last one.
  const std::string range = "0 to " + std::to_string(ScriptItemCount - 1);
  Say("5. Installing: the " + std::to_string(ScriptItemCount) + " items of the install script, " + range +
      ", on a bar of range " + range);
  // RunToFinish calls back for each new position; this flag limits the picture to the first
  // suitable one.
  bool pictured = false;
  TWizardRun run = wizard.RunToFinish(600000, [&](int position) {
    // The bar is sampled, so a given position may be skipped. With 118 and then 123 seen, the
    // picture is taken at 123.
    if (pictured || position < 120) return;
    pictured = true;
    Say("     the bar at " + std::to_string(position) + " of " + range + ": " + std::to_string(position) +
        " items done");
    Picture(wizard.Wnd(), "5-progress.png");
  });
  // RunToFinish has already answered these boxes. They are listed before the timeout check so that
  // a run that got stuck still shows its errors.
  for (const std::string& error : run.Errors) {
    Say("     an error box (answered OK):");
    SayIndented(error, "       ");
  }
  if (!run.Finished) return Fail("the finish page did not appear within ten minutes.");
  Say("     " + std::to_string(run.Errors.size()) + " error boxes; the bar ended at " +
      std::to_string(wizard.ProgressPos()) + " of 0 to " + std::to_string(wizard.ProgressHigh()) +
      (wizard.ProgressPos() == wizard.ProgressHigh() ? ", full." : "."));

  Say("");
  Say("6. Finished");
  SayIndented(wizard.PageText());
  Picture(wizard.Wnd(), "6-finish.png");
  Say("");
  Say("   " + wizard.Text(IDCANCEL));
  // On the finish page the button with the id IDCANCEL is the one that reads Finish, so this click
  // ends the wizard normally.
  if (!wizard.Click(IDCANCEL)) return Fail("the Finish button cannot be pressed.");
  if (setup.Wait(30000) != 0) return Fail("pkgsetup.exe did not end.");
  Say("pkgsetup.exe has ended.");
  // A run with error boxes is followed to its end and described in full, but still counts as
  // failed.
  return run.Errors.empty();
}

// ---- record -------------------------------------------------------------------

bool Record() {
  std::string folder;
  // RootDir is read first because it decides whether there is a record at all and also tells where
  // install.log lies.
  if (!ReadRegString(HKEY_LOCAL_MACHINE, ProductRegKey, "RootDir", folder))
    return Fail(std::string("there is no product record HKLM\\") + ProductRegKey + ": nothing was installed.");
  Say(std::string("The product record, HKLM\\") + ProductRegKey + ":");
  for (const char* name : {"InstallVersions", "InstallItems"}) {
    DWORD value = 0;
    // The question mark stays when the value cannot be read. Sixteen bytes are enough: "0x", at
    // most eight digits and the terminator make eleven.
    char hex[16] = "?";
    if (ReadRegDword(HKEY_LOCAL_MACHINE, ProductRegKey, name, value)) std::snprintf(hex, sizeof hex, "0x%lx", value);
    Say(std::string("     ") + name + " = " + hex);
  }
  for (const char* name : {"RootDir", "Version", "Type", "InstallDate"}) {
    // A new string for each name, so that no value can carry over from the one before.
    std::string text;
    ReadRegString(HKEY_LOCAL_MACHINE, ProductRegKey, name, text);
    Say(std::string("     ") + name + " = " + text);
  }
  MakeDirs(DemoDir());
  // Written without a line end, so the content is the bare folder name that the remains mode takes
  // as its FOLDER argument.
  WriteFileBytes(DemoDir() + "\\destination.txt", folder);
  Say("");
  std::string log = folder + "\\install.log";
  if (!FileExists(log)) return Fail(log + " is missing.");
  Say(log + ":");
  SayIndented(ReadFileBytes(log), "   ");
  return true;
}

// ---- uninstall ----------------------------------------------------------------

bool Uninstall() {
  // Nothing is started here: the uninstaller must already be running or about to show. The wait
  // ends with its window, with one of two error boxes, or after 30 seconds with neither.
  HWND window = nullptr, error = nullptr;
  TWizardDriver::WaitFor(
      [&] {
        // "#32770" is the window class of Windows dialogs and message boxes; asking for it leaves
        // out other windows that happen to have the same title.
        window = FindTopWindow(UninstallTitle, "#32770");
        error = FindTopWindow("Unistall error", "#32770");
        if (!error) error = FindTopWindow("Fatal Error", "#32770");
        return window || error;
      },
      30000);
  // The error is looked at first, so it decides the outcome even if the main window is up as well.
  // Its text is read before OK is posted, since the box is gone afterwards.
  if (error) {
    std::string text = WindowText(GetDlgItem(error, MessageBoxTextId));
    PostMessageA(error, WM_COMMAND, IDOK, 0);
    return Fail("the uninstaller reported \"" + text + "\" (answered OK).");
  }
  if (!window)
    return Fail(std::string("the uninstaller's window \"") + UninstallTitle +
                "\" did not appear within 30 seconds, so nothing was removed.");
  Say(std::string("The uninstaller's window is open: \"") + UninstallTitle + "\".");
  SayIndented(WindowText(GetDlgItem(window, IDC_PAGE_TEXT)));
  Picture(window, "7-uninstall.png");
  HWND start = GetDlgItem(window, UninstallStart);
  // A posted click could reach a button that a user could not press, so visibility and state are
  // checked first.
  if (!start || !IsWindowVisible(start) || !IsWindowEnabled(start))
    return Fail("its Start button cannot be pressed.");
  Say("   " + WindowText(start));
  // Posted, not sent: SendMessage would return only after the uninstaller had handled the click,
  // and the one-minute limit below could not take effect.
  PostMessageA(start, BM_CLICK, 0, 0);
  // A hidden window counts as closed, as does a destroyed one. The handle found earlier is
  // watched, not the title.
  if (!TWizardDriver::WaitFor([&] { return !IsWindow(window) || !IsWindowVisible(window); }, 60000))
    return Fail("the uninstaller's window is still open a minute after Start.");
  Say("The uninstaller has done its work and closed its window.");
  return true;
}

// ---- remains --------------------------------------------------------------------

// The folder's files, those of a subfolder as one line.
void SayFolder(const std::string& folder) {
  if (!DirExists(folder)) {
    Say("   " + folder + ": gone");
    return;
  }
  std::vector<std::string> files = ListFiles(folder);
  Say("   " + folder + ": " + std::to_string(files.size()) + " files");
  for (std::size_t i = 0; i < files.size();) {
    std::size_t slash = files[i].find('\\');
    if (slash == std::string::npos) {
      Say("       " + files[i++]);
      continue;
    }
    // The backslash is kept in the prefix so that "Lib\" does not also take in "Library\x". Deeper
    // files such as "Lib\a\b" count under "Lib\".
    std::string sub = files[i].substr(0, slash + 1);
    std::size_t n = 0;
    for (; i < files.size() && files[i].compare(0, sub.size(), sub) == 0; ++i) ++n;
    Say("       " + sub + " (" + std::to_string(n) + " files)");
  }
}

void SayKey(HKEY root, const std::string& name, const std::string& key) {
  Say("   " + name + "\\" + key + ": " + (KeyExists(root, key) ? "still there" : "gone"));
}

// The names of a key's values that mention text.
std::vector<std::string> ValuesNaming(HKEY root, const std::string& key, const std::string& text) {
  std::vector<std::string> found;
  HKEY k;
  // A key that cannot be opened gives the same empty list as a key without a match.
  if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return found;
  std::string lower = LowerCase(text);
  for (DWORD i = 0;; ++i) {
    // Room for the longest value name the registry allows, 16383 characters, and its terminator.
    char name[16384];
    // Set anew for each value, because the call replaces the buffer size with the length of the
    // name it returned.
    DWORD size = sizeof name;
    if (RegEnumValueA(k, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    if (LowerCase(name).find(lower) != std::string::npos) found.push_back(name);
  }
  RegCloseKey(k);
  return found;
}

// Reports without judging: it returns true whatever is left, so the reader of the output has to
// decide whether the removal was complete.
bool Remains(const std::string& folder) {
  Say("What remains of the installation:");
  SayFolder(folder);
  SayKey(HKEY_LOCAL_MACHINE, "HKLM", ProductRegKey);
  SayKey(HKEY_LOCAL_MACHINE, "HKLM", UninstallEntryKey(UninstallKeyName));
  std::vector<std::string> help = ValuesNaming(HKEY_LOCAL_MACHINE, WindowsHelpKey, "zorvane");
  Say(std::string("   HKLM\\") + WindowsHelpKey + ": " +
      (help.empty() ? "no value of the component" : std::to_string(help.size()) + " values of the component"));
  const TMachineIdes ides = DetectProducts();
  for (int i = 1; i <= BorlandProductCount; ++i) {
    const TBorlandProduct& ide = ides.Row(i);
    if (!ide.Installed) continue;
    std::string packages = std::string(ide.RegKey) + KnownPackagesSubKey;
    // The folder is searched for in the names of the values, not in their data.
    std::vector<std::string> ours = ValuesNaming(HKEY_CURRENT_USER, packages, folder);
    std::string path;
    // The name of the search path value depends on the IDE, "SearchPath" for row 1 and "Search
    // Path" for row 3, hence the row number.
    ReadRegString(HKEY_CURRENT_USER, std::string(ide.RegKey) + LibrarySubKey, SearchPathValueName(i), path);
    bool inPath = LowerCase(path).find(LowerCase(folder)) != std::string::npos;
    Say(std::string("   ") + ide.Name + ": " + std::to_string(ours.size()) +
        " known packages from the folder, search path " + (inPath ? "still names it" : "clean"));
  }
  std::string system = FixedFolder(bfSystem);
  for (const char* package : {"zorv50.bpl", "zorv60.bpl"})
    if (FileExists(system + "\\" + package))
      Say("   " + system + "\\" + package + ": stays (a runtime package other programs may use)");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Child processes inherit this mode by default, so a crash or a missing disk in the setup
  // program does not put up a system box that would hold up an unattended run.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  std::string mode = argc > 1 ? argv[1] : "";
  bool ok;
  if (mode == "install") ok = Install();
  else if (mode == "record") ok = Record();
  else if (mode == "uninstall") ok = Uninstall();
  else if (mode == "remains" && argc > 2) ok = Remains(argv[2]);
  else {
    // Also reached by remains without a folder. Exit code 2 tells a wrong call from a run that
    // failed, which gives 1.
    Say("usage: demo-driver install | record | uninstall | remains FOLDER");
    return 2;
  }
  return ok ? 0 : 1;
}
