// The "UnInstall Wizard" dialog: it shows what an undo log will remove and,
// on Start, lets the deinstall engine replay the log with its progress
// shown in the dialog.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "undo/UDeinstall.h"

class TDialogProgress;

// The dialog's text after a replay that left something: why, at most a few
// of the things left and how many more, and where the whole list is
// (listFile, empty when it could not be written).
std::string ReplayEndText(const TRemovalOutcome& outcome, const std::string& listFile);

// The dialog over an engine that holds a log with its facts read. The
// dialog finds it again through its window's user data, which
// WM_INITDIALOG takes from the dialog's creation parameter (the object's
// address).
class TUninstallDialog {
public:
  explicit TUninstallDialog(TDeinstall& engine);
  ~TUninstallDialog();  // the engine shows its progress nowhere again
  TUninstallDialog(const TUninstallDialog&) = delete;
  TUninstallDialog& operator=(const TUninstallDialog&) = delete;

  // The modal dialog from template IDD_UNINSTALL of module: how it ended
  // (the command's wParam), or -1 when it could not be created.
  INT_PTR Run(HINSTANCE module);
  // The dialog procedure: finds its object and dispatches; nothing unwinds
  // out of it.
  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

  // The dialog, from WM_INITDIALOG until it is destroyed.
  HWND Window() const { return Wnd; }
  // Start replayed the log: what it left decides how the dialog ended.
  bool Replayed() const { return FReplayed; }
  // The replay was left by a fault of its own.
  bool CutShort() const { return FCutShort; }

private:
  TDeinstall& Engine;
  std::unique_ptr<TDialogProgress> Progress;  // from WM_INITDIALOG on
  HWND Wnd = nullptr;
  bool FReplayed = false;
  bool FCutShort = false;

  INT_PTR Dispatch(UINT msg, WPARAM wParam);
  // WM_INITDIALOG: the engine's progress, the icon, the product's full name,
  // the introduction and the caption.
  void Init(HWND dialog);
  INT_PTR OnCommand(WPARAM wParam);
  void Start(WPARAM wParam);
};
