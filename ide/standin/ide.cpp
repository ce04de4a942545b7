// The stand-in of the IDE itself, installed as bin\delphi32.exe (Delphi) or
// bin\bcb.exe (C++Builder). It does with the IDE's settings what the setup
// program and the uninstaller must reckon with: at its start it reads the
// Known Packages values and the library search path and loads the design
// packages they name (held open, as loaded packages are: others may read
// them, not write, replace or delete them); when it is closed (WM_CLOSE to
// its main window, the end of the session, or the end of its message loop)
// it writes the values and the path that it read back, whatever was changed
// in between.
//
// Its main window has the class StandinIdeWindowClass and the IDE's title
// with " (stand-in)".
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "common/UHandles.h"
#include "ide/standin/UStandinIde.h"
#include "ide/standin/UStandinTool.h"

namespace {

// What the IDE read at its start.
struct TIdeSettings {
  std::vector<std::pair<std::string, std::string>> KnownPackages;  // file -> description
  bool HasSearchPath = false;
  std::string SearchPath;
};

const TStandinRow* Row = nullptr;
std::string Root;
TIdeSettings Start;
std::vector<HANDLE> Held;
bool WrittenBack = false;

std::string ProgramFolder() {
  char buf[MAX_PATH] = "";
  DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
  return FolderPart(std::string(buf, n < MAX_PATH ? n : 0));
}

std::string KnownPackagesKey() { return std::string(Row->RegKey) + "\\Known Packages"; }
std::string LibraryKey() { return std::string(Row->RegKey) + "\\Library"; }

// $(DELPHI) or $(BCB) at the start of a value name is the root folder.
std::string Expanded(const std::string& name) {
  for (const char* macro : {"$(DELPHI)", "$(BCB)"}) {
    std::string m = macro;
    if (name.size() >= m.size() && lstrcmpiA(name.substr(0, m.size()).c_str(), m.c_str()) == 0)
      return Root + name.substr(m.size());
  }
  return name;
}

bool ReadSz(HKEY key, const char* name, std::string& text) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ) return false;
  std::string data(size, '\0');
  if (size > 0 &&
      RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &size) != ERROR_SUCCESS)
    return false;
  text = data.c_str();
  return true;
}

TIdeSettings ReadSettings() {
  TIdeSettings settings;
  TRegKey packages;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, KnownPackagesKey().c_str(), 0, KEY_READ, packages.Out()) == ERROR_SUCCESS) {
    for (DWORD i = 0;; ++i) {
      char name[1024];
      DWORD nameSize = sizeof name;
      if (RegEnumValueA(packages.Get(), i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        break;
      std::string description;
      ReadSz(packages.Get(), name, description);
      settings.KnownPackages.emplace_back(std::string(name, nameSize), description);
    }
  }
  TRegKey library;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, LibraryKey().c_str(), 0, KEY_READ, library.Out()) == ERROR_SUCCESS)
    settings.HasSearchPath = ReadSz(library.Get(), Row->SearchPathName, settings.SearchPath);
  return settings;
}

// Each package that is there is held as a loaded one: shared for reading.
void LoadPackages() {
  for (const auto& package : Start.KnownPackages) {
    HANDLE file = CreateFileA(Expanded(package.first).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) Held.push_back(file);
  }
}

void UnloadPackages() {
  for (HANDLE file : Held) CloseHandle(file);
  Held.clear();
}

// The whole package list as it was read, and the search path.
void WriteBack() {
  if (WrittenBack) return;
  WrittenBack = true;
  TRegKey packages;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, KnownPackagesKey().c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                      packages.Out(), nullptr) == ERROR_SUCCESS) {
    for (;;) {
      char name[1024];
      DWORD nameSize = sizeof name;
      if (RegEnumValueA(packages.Get(), 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
          RegDeleteValueA(packages.Get(), name) != ERROR_SUCCESS)
        break;
    }
    for (const auto& package : Start.KnownPackages)
      RegSetValueExA(packages.Get(), package.first.c_str(), 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(package.second.c_str()),
                     static_cast<DWORD>(package.second.size() + 1));
  }
  TRegKey library;
  if (Start.HasSearchPath &&
      RegCreateKeyExA(HKEY_CURRENT_USER, LibraryKey().c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, library.Out(),
                      nullptr) == ERROR_SUCCESS)
    RegSetValueExA(library.Get(), Row->SearchPathName, 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(Start.SearchPath.c_str()),
                   static_cast<DWORD>(Start.SearchPath.size() + 1));
}

LRESULT CALLBACK MainWindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CLOSE:
      WriteBack();
      DestroyWindow(wnd);
      return 0;
    case WM_ENDSESSION:
      if (wParam) WriteBack();
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(wnd, msg, wParam, lParam);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  TToolSettings settings = ReadToolSettings();
  Row = FindStandinRow(settings.Ide);
  if (!Row) return 2;  // not in a stand-in's bin folder
  Root = FolderPart(ProgramFolder());
  Start = ReadSettings();
  LoadPackages();

  WNDCLASSA wc = {};
  wc.lpfnWndProc = MainWindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = StandinIdeWindowClass;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  RegisterClassA(&wc);
  std::string title = std::string(Row->Title) + " (stand-in)";
  HWND wnd = CreateWindowA(StandinIdeWindowClass, title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                           400, 200, nullptr, nullptr, instance, nullptr);
  if (!wnd) {
    UnloadPackages();
    return 1;
  }
  ShowWindow(wnd, show);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  WriteBack();  // a loop ended by WM_QUIT alone
  UnloadPackages();
  return 0;
}
