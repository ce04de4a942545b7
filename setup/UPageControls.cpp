/*
 * Wraps Win32 calls on the wizard's controls, looking each one up by its id on every call and
 * keeping no state.
 */
#include "setup/UPageControls.h"

#include "setup/UControlIds.h"

void ShowControls(HWND dialog, std::initializer_list<int> ids, bool show) {
  for (int id : ids) ShowWindow(GetDlgItem(dialog, id), show ? SW_SHOW : SW_HIDE);
}

void SetTextHeight(HWND dialog, int divisor) {
  RECT picture = {}, text = {};
  GetClientRect(GetDlgItem(dialog, IDC_PICTURE), &picture);
  HWND textControl = GetDlgItem(dialog, IDC_PAGE_TEXT);
  GetWindowRect(textControl, &text);
  // SWP_NOMOVE makes the two zeros ignored; a picture 300 pixels high with divisor 3 gives 100,
  // any remainder dropped. The divisor must not be zero.
  SetWindowPos(textControl, HWND_TOP, 0, 0, text.right - text.left, (picture.bottom - picture.top) / divisor,
               SWP_NOMOVE | SWP_SHOWWINDOW);
}

void SetPageText(HWND dialog, const std::string& text) { SetControlText(dialog, IDC_PAGE_TEXT, text); }

void SetControlText(HWND dialog, int id, const std::string& text) { SetDlgItemTextA(dialog, id, text.c_str()); }
