// Small owners for the Win32 handles that the programs acquire: each one
// releases its handle in its destructor, so that every path out of a
// function (early returns included) closes what was opened.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

// A kernel handle whose "none" value is Invalid (INVALID_HANDLE_VALUE for
// files, null for processes and threads).
template <HANDLE (*Invalid)()>
class TKernelHandle {
public:
  TKernelHandle() = default;
  explicit TKernelHandle(HANDLE h) : H(h) {}
  ~TKernelHandle() { Reset(); }
  TKernelHandle(const TKernelHandle&) = delete;
  TKernelHandle& operator=(const TKernelHandle&) = delete;
  TKernelHandle(TKernelHandle&& o) noexcept : H(std::exchange(o.H, Invalid())) {}
  TKernelHandle& operator=(TKernelHandle&& o) noexcept {
    if (this != &o) { Reset(); H = std::exchange(o.H, Invalid()); }
    return *this;
  }

  HANDLE Get() const { return H; }
  bool Valid() const { return H != Invalid() && H != nullptr; }
  explicit operator bool() const { return Valid(); }

  // Closes the handle now; false when CloseHandle failed.
  bool Reset(HANDLE h = Invalid()) {
    bool ok = true;
    if (Valid()) ok = CloseHandle(H) != FALSE;
    H = h;
    return ok;
  }

private:
  HANDLE H = Invalid();
};

inline HANDLE InvalidFileHandle() { return INVALID_HANDLE_VALUE; }
inline HANDLE NullHandle() { return nullptr; }

using TFileHandle = TKernelHandle<InvalidFileHandle>;  // CreateFileA
using THandle = TKernelHandle<NullHandle>;             // processes, threads

// A FindFirstFileA listing.
class TFindHandle {
public:
  TFindHandle() = default;
  explicit TFindHandle(HANDLE h) : H(h) {}
  ~TFindHandle() { Close(); }
  TFindHandle(const TFindHandle&) = delete;
  TFindHandle& operator=(const TFindHandle&) = delete;

  bool Valid() const { return H != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return H; }
  // Closes the listing now; false when FindClose failed.
  bool Close() {
    if (!Valid()) return true;
    bool ok = FindClose(H) != FALSE;
    H = INVALID_HANDLE_VALUE;
    return ok;
  }

private:
  HANDLE H = INVALID_HANDLE_VALUE;
};

// An open registry key.
class TRegKey {
public:
  TRegKey() = default;
  ~TRegKey() { Close(); }
  TRegKey(const TRegKey&) = delete;
  TRegKey& operator=(const TRegKey&) = delete;

  HKEY Get() const { return K; }
  HKEY* Out() { Close(); return &K; }  // for RegOpenKeyExA and RegCreateKeyExA
  bool Valid() const { return K != nullptr; }
  void Close() {
    if (K) RegCloseKey(K);
    K = nullptr;
  }

private:
  HKEY K = nullptr;
};

// A GDI object created by the owner (brush, pen, font, region, bitmap).
template <class T>
class TGdiObject {
public:
  TGdiObject() = default;
  explicit TGdiObject(T h) : H(h) {}
  ~TGdiObject() { Reset(); }
  TGdiObject(const TGdiObject&) = delete;
  TGdiObject& operator=(const TGdiObject&) = delete;

  T Get() const { return H; }
  explicit operator bool() const { return H != nullptr; }
  void Reset(T h = nullptr) {
    if (H) DeleteObject(H);
    H = h;
  }
  T Release() { return std::exchange(H, nullptr); }

private:
  T H = nullptr;
};

// Selects an object into a device context and puts the previous one back.
class TSelection {
public:
  TSelection(HDC dc, HGDIOBJ obj) : DC(dc), Old(obj ? SelectObject(dc, obj) : nullptr) {}
  ~TSelection() { if (Old) SelectObject(DC, Old); }
  TSelection(const TSelection&) = delete;
  TSelection& operator=(const TSelection&) = delete;

private:
  HDC DC;
  HGDIOBJ Old;
};

// The device context of a window, from GetDC.
class TWindowDC {
public:
  explicit TWindowDC(HWND wnd) : Wnd(wnd), DC(GetDC(wnd)) {}
  ~TWindowDC() { if (DC) ReleaseDC(Wnd, DC); }
  TWindowDC(const TWindowDC&) = delete;
  TWindowDC& operator=(const TWindowDC&) = delete;
  HDC Get() const { return DC; }

private:
  HWND Wnd;
  HDC DC;
};

// A module loaded with LoadLibrary.
class TLibrary {
public:
  TLibrary() = default;
  explicit TLibrary(HMODULE h) : H(h) {}
  ~TLibrary() { if (H) FreeLibrary(H); }
  TLibrary(const TLibrary&) = delete;
  TLibrary& operator=(const TLibrary&) = delete;
  HMODULE Get() const { return H; }
  explicit operator bool() const { return H != nullptr; }

  template <class F>
  F Proc(const char* name) const {
    return H ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(H, name))) : nullptr;
  }

private:
  HMODULE H = nullptr;
};

// A uniquely named file that GetTempFileNameA creates in a folder, deleted
// when the owner goes unless it was released (moved into place).
class TTempFile {
public:
  TTempFile(const std::string& folder, const char* prefix) {
    char name[MAX_PATH] = "";
    if (GetTempFileNameA(folder.c_str(), prefix, 0, name)) Name = name;
  }
  ~TTempFile() {
    if (!Name.empty()) DeleteFileA(Name.c_str());
  }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  explicit operator bool() const { return !Name.empty(); }
  const std::string& Path() const { return Name; }
  void Release() { Name.clear(); }

private:
  std::string Name;
};
