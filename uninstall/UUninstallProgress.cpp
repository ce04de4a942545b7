#include "uninstall/UUninstallProgress.h"

#include <commctrl.h>

#include "uninstall/UUninstallIds.h"

namespace {

void Show(HWND dialog, int id) { ShowWindow(GetDlgItem(dialog, id), SW_SHOW); }
void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }

}  // namespace

void TDialogProgress::Begin(const std::string& fullName, std::size_t span) {
  std::string text = "Performing uninstall of the \"" + fullName + "\"...";
  SetDlgItemTextA(Dialog, IDC_UNINSTALL_TEXT, text.c_str());
  Show(Dialog, IDC_UNINSTALL_GROUP);
  Show(Dialog, IDC_UNINSTALL_PROGRESS);
  Show(Dialog, IDC_UNINSTALL_STATUS);
  Enable(Dialog, IDC_UNINSTALL_START, false);
  // The bar's range is 16 bits wide: exact for replay sections below 64 KB,
  // which a shipped log (a few kilobytes) always is. A replay of nothing
  // gets a bar of one step, already at its end.
  WORD top = static_cast<WORD>(span > 0 ? span - 1 : 0);
  SendDlgItemMessageA(Dialog, IDC_UNINSTALL_PROGRESS, PBM_SETRANGE, 0, MAKELPARAM(0, top));
  SendDlgItemMessageA(Dialog, IDC_UNINSTALL_PROGRESS, PBM_SETPOS, 0, 0);
  Enable(Dialog, IDC_UNINSTALL_CANCEL, false);
  // The replay pumps no messages: paint now, or nothing shows until the end.
  UpdateWindow(Dialog);
}

void TDialogProgress::Status(const std::string& text) {
  SetDlgItemTextA(Dialog, IDC_UNINSTALL_STATUS, text.c_str());
}

void TDialogProgress::RecordDone(std::size_t length, bool step) {
  if (step) PauseAtLeast(RecordPauseMs);
  SendDlgItemMessageA(Dialog, IDC_UNINSTALL_PROGRESS, PBM_DELTAPOS, static_cast<WPARAM>(length), 0);
}

void TDialogProgress::End() { Enable(Dialog, IDC_UNINSTALL_CANCEL, true); }

void PauseAtLeast(DWORD ms) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < ms) Sleep(1);
}
