// The wizard on a real display (the x11 session's Xvfb, in Wine's virtual
// desktop): the dialog with a filled check list, drawn by Wine's x11 driver,
// read back from the screen and kept as screenshots/wizard.png in the build
// tree.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "ide/UBorland.h"
#include "setup/UControlIds.h"
#include "setup/UqnwCheckListBox.h"
#include "tests/support/ZTest.h"
#include "tests/wizard_support.h"

using namespace ztest;

namespace {

// Where an item's cells lie in the capture of the dialog window.
struct TItemCells {
  RECT Inside;  // inside the check box's frame
  POINT FrameCorner;
  RECT Text;    // the text cell, inside its focus rectangle
};

TItemCells CellsOf(const TqnwCheckListBox& box, int index, HWND dialog) {
  RECT item = box.GetItemRect(index);
  MapWindowPoints(box.Handle(), nullptr, reinterpret_cast<POINT*>(&item), 2);
  RECT window;
  GetWindowRect(dialog, &window);
  OffsetRect(&item, -window.left, -window.top);
  const int CheckWidth = box.CheckWidth(), CheckHeight = box.CheckHeight();
  int x0 = item.left + (CheckWidth + 2 - CheckWidth) / 2;
  int y0 = item.top + (item.bottom - item.top - CheckWidth) / 2;
  TItemCells cells;
  cells.FrameCorner = {x0 + 1, y0 + 1};
  cells.Inside = {x0 + 2, y0 + 2, x0 + CheckWidth - 2, y0 + CheckHeight + 2};
  cells.Text = {item.left + CheckWidth + 3, item.top + 1, item.right - 1, item.bottom - 1};
  return cells;
}

RECT ChildRect(HWND child, HWND dialog) {
  RECT r, window;
  GetWindowRect(child, &r);
  GetWindowRect(dialog, &window);
  OffsetRect(&r, -window.left, -window.top);
  return r;
}

}  // namespace

TEST(WizardScreen, ShowsCheckedUncheckedAndDisabledItemsAsDrawn) {
  TInstallFlow flow;
  TWizard frame(flow);
  TWizardDialog wizard(frame);
  HWND dialog = wizard.Wnd();
  ASSERT_NE(dialog, nullptr);
  // The selection page's look: its text above the list of install items.
  HWND text = wizard.Item(IDC_PAGE_TEXT);
  SetDlgItemTextA(dialog, IDC_PAGE_TEXT,
                  "Which versions of Delphi and/or CBuilder will you be installing Zorvane component to ?");
  HWND list = wizard.Item(IDC_CHECK_LIST);
  // The text ends where the list begins, so that it hides no item.
  RECT textRect = ChildRect(text, dialog), listRect = ChildRect(list, dialog);
  SetWindowPos(text, nullptr, 0, 0, textRect.right - textRect.left, listRect.top - textRect.top - 2,
               SWP_NOMOVE | SWP_NOZORDER | SWP_SHOWWINDOW);
  ShowWindow(list, SW_SHOW);
  TqnwCheckListBox box(list);
  for (const TInstallItem& item : InstallItemTable) box.AddItem(item.Caption);
  const int disabled = 0, disabledChecked = 1, checked = 2, unchecked = 3, selected = 5;
  box.SetItemEnabled(disabled, false);
  box.SetItemEnabled(disabledChecked, false);
  box.SetChecked(disabledChecked, true);
  box.SetChecked(checked, true);
  box.SetChecked(selected, true);
  SendMessageA(list, LB_SETCURSEL, selected, 0);  // within the first screenful: no scrolling
  SetForegroundWindow(dialog);
  SetFocus(list);
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  PumpMessages(500);
  ASSERT_EQ(SendMessageA(list, LB_GETTOPINDEX, 0, 0), 0);

  RECT window;
  GetWindowRect(dialog, &window);
  TPixelCanvas shot(window.right - window.left, window.bottom - window.top, RGB(1, 200, 3));
  HDC screen = GetDC(nullptr);
  ASSERT_TRUE(BitBlt(shot.DC(), 0, 0, shot.Width(), shot.Height(), screen, window.left, window.top, SRCCOPY));
  ReleaseDC(nullptr, screen);
  MakeDirs(BuildDir() + "\\screenshots");
  EXPECT_TRUE(shot.SavePng(BuildDir() + "\\screenshots\\wizard.png"));

  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), white = GetSysColor(COLOR_WINDOW);
  const COLORREF face = GetSysColor(COLOR_BTNFACE), ink = GetSysColor(COLOR_WINDOWTEXT);
  const COLORREF grey = GetSysColor(COLOR_GRAYTEXT), highlight = GetSysColor(COLOR_HIGHLIGHT);
  auto area = [](const RECT& r) { return (r.right - r.left) * (r.bottom - r.top); };
  // One line of the standard box's border shows where the box is not square.
  auto stray = [](const RECT& r) {
    int w = r.right - r.left, h = r.bottom - r.top;
    return w == h ? 0 : std::max(w, h);
  };

  TItemCells on = CellsOf(box, checked, dialog);
  EXPECT_EQ(shot.Pixel(on.FrameCorner.x, on.FrameCorner.y), shadow);
  EXPECT_GT(shot.Count(on.Inside, ink), 5);  // the mark
  EXPECT_GT(shot.Count(on.Text, ink), 10);

  TItemCells off = CellsOf(box, unchecked, dialog);
  EXPECT_EQ(shot.Pixel(off.FrameCorner.x, off.FrameCorner.y), shadow);
  EXPECT_GE(shot.Count(off.Inside, white), area(off.Inside) - stray(off.Inside));
  EXPECT_EQ(shot.Count(off.Inside, ink), 0);

  for (int item : {disabled, disabledChecked}) {
    TItemCells grey_item = CellsOf(box, item, dialog);
    EXPECT_EQ(shot.Pixel(grey_item.FrameCorner.x, grey_item.FrameCorner.y), shadow) << item;
    EXPECT_GT(shot.Count(grey_item.Inside, face), 0) << item;  // the inactive face
    EXPECT_GT(shot.Count(grey_item.Text, grey), 10) << item;
    EXPECT_EQ(shot.Count(grey_item.Text, ink), 0) << item;
  }

  TItemCells current = CellsOf(box, selected, dialog);
  EXPECT_GT(shot.Count(current.Text, highlight), area(current.Text) / 2);
  EXPECT_EQ(shot.Count(current.Inside, highlight), 0);

  // The side picture's teal ground and the label's dark blue.
  EXPECT_GT(shot.Count(ChildRect(wizard.Item(IDC_PICTURE), dialog), RGB(0, 128, 128)), 1000);
  EXPECT_GT(shot.Count(ChildRect(frame.LinkLabel(), dialog), RGB(0, 0, 192)), 10);
}
