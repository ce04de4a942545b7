#include "undo/UProgress.h"

#include <commctrl.h>

namespace {

void Show(HWND dialog, int id) { ShowWindow(GetDlgItem(dialog, id), SW_SHOW); }
void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }

}  // namespace

void TDialogProgress::Begin(const std::string& fullName, std::size_t span) {
  std::string text = "Performing uninstall of the \"" + fullName + "\"...";
  SetDlgItemTextA(Dialog, idUninstallText, text.c_str());
  Show(Dialog, idUninstallGroup);
  Show(Dialog, idUninstallProgress);
  Show(Dialog, idUninstallStatus);
  Enable(Dialog, idUninstallStart, false);
  // The bar's range is 16 bits wide: exact for replay sections below 64 KB,
  // which a shipped log (a few kilobytes) always is.
  WORD top = static_cast<WORD>(span - 1);
  SendDlgItemMessageA(Dialog, idUninstallProgress, PBM_SETRANGE, 0, MAKELPARAM(0, top));
  SendDlgItemMessageA(Dialog, idUninstallProgress, PBM_SETPOS, 0, 0);
  Enable(Dialog, idUninstallCancel, false);
  // The replay pumps no messages: paint now, or nothing shows until the end.
  UpdateWindow(Dialog);
}

void TDialogProgress::Status(const std::string& text) {
  SetDlgItemTextA(Dialog, idUninstallStatus, text.c_str());
}

void TDialogProgress::RecordDone(std::size_t length) {
  PauseAtLeast(RecordPauseMs);
  SendDlgItemMessageA(Dialog, idUninstallProgress, PBM_DELTAPOS, static_cast<WPARAM>(length), 0);
}

void TDialogProgress::End() { Enable(Dialog, idUninstallCancel, true); }

void PauseAtLeast(DWORD ms) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < ms) Sleep(1);
}
