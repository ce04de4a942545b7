// The selection page on a real display (the x11 session's Xvfb): the real
// pages in this process's wizard, drawn by Wine's x11 driver, read back from
// the screen and kept as screenshots/select-page.png in the build tree.
//
// The page's text is a third of the picture's height: it reaches over the
// top of the list box and is raised above it. What matters is that the
// first items show and take the mouse all the same.
#include <gtest/gtest.h>

#include <windows.h>

#include "setup/UControlIds.h"
#include "setup/UPage.h"
#include "setup/UqnwCheckListBox.h"
#include "tests/support/ZInstall.h"
#include "tests/support/ZTest.h"
#include "tests/wizard_support.h"

using namespace ztest;

namespace {

// A rectangle of a child in the coordinates of the dialog's window.
RECT InWindow(RECT r, HWND from, HWND dialog) {
  MapWindowPoints(from, nullptr, reinterpret_cast<POINT*>(&r), 2);
  RECT window;
  GetWindowRect(dialog, &window);
  OffsetRect(&r, -window.left, -window.top);
  return r;
}

RECT WindowRectIn(HWND child, HWND dialog) {
  RECT r;
  GetClientRect(child, &r);
  return InWindow(r, child, dialog);
}

// A real press and release of the left button at a point of the screen.
void ClickAt(POINT p) {
  // Moved there first, with the move itself in the input: the pointer of
  // the X display then is where the press happens.
  const int w = GetSystemMetrics(SM_CXSCREEN) - 1, h = GetSystemMetrics(SM_CYSCREEN) - 1;
  for (DWORD flags : {MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE,
                      MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE}) {
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dx = p.x * 65535 / w;
    input.mi.dy = p.y * 65535 / h;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof input);
    PumpMessages(100);
  }
}

class TRealPages {
public:
  TRealPages() {
    Pages[1] = std::make_unique<TPageWelcome>();
    Pages[2] = std::make_unique<TPageSelectDelphi>();
    Pages[3] = std::make_unique<TPageSelectDirectory>();
    Pages[4] = std::make_unique<TPageReadyForInstall>();
    Pages[5] = std::make_unique<TPageProgress>();
    Pages[6] = std::make_unique<TPageFinish>();
    PageIndex = 1;
  }
  ~TRealPages() {
    for (auto& page : Pages) page.reset();
    PageIndex = 0;
  }
  TRealPages(const TRealPages&) = delete;
  TRealPages& operator=(const TRealPages&) = delete;
};

}  // namespace

TEST(PagesScreen, TheSelectionPagesTextLeavesTheFirstItemsVisibleAndClickable) {
  RemoveProductRegistration();  // no IDE, no previous installation: Delphi 3 and 4 greyed
  TRealPages pages;
  TWizardDialog wizard;
  HWND dialog = wizard.Wnd();
  ASSERT_NE(dialog, nullptr);
  // In, out and back again, so that the text has been painted anew after
  // the list.
  ASSERT_TRUE(wizard.Click(IDC_NEXT));
  ASSERT_TRUE(wizard.Click(IDC_NEXT));
  ASSERT_TRUE(wizard.Click(IDC_BACK));
  ASSERT_EQ(PageIndex, 2);
  SetForegroundWindow(dialog);
  InvalidateRect(dialog, nullptr, TRUE);
  PumpMessages(500);

  RECT window;
  GetWindowRect(dialog, &window);
  TPixelCanvas shot(window.right - window.left, window.bottom - window.top, RGB(1, 200, 3));
  HDC screen = GetDC(nullptr);
  ASSERT_TRUE(BitBlt(shot.DC(), 0, 0, shot.Width(), shot.Height(), screen, window.left, window.top, SRCCOPY));
  ReleaseDC(nullptr, screen);
  MakeDirs(BuildDir() + "\\screenshots");
  EXPECT_TRUE(shot.SavePng(BuildDir() + "\\screenshots\\select-page.png"));

  HWND list = wizard.Item(IDC_CHECK_LIST);
  RECT text = WindowRectIn(wizard.Item(IDC_PAGE_TEXT), dialog);
  const COLORREF grey = GetSysColor(COLOR_GRAYTEXT), shadow = GetSysColor(COLOR_BTNSHADOW);
  for (int index : {0, 1}) {
    SCOPED_TRACE("item " + std::to_string(index));
    RECT item;
    ASSERT_NE(SendMessageA(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item)), LB_ERR);
    RECT cell = InWindow(item, list, dialog);
    RECT overlap;
    ASSERT_TRUE(IntersectRect(&overlap, &cell, &text));  // under the text control
    RECT textCell = cell;
    textCell.left += CheckWidth + 3;
    EXPECT_GT(shot.Count(textCell, grey), 10);  // its caption, greyed
    RECT checkCell = cell;
    checkCell.right = checkCell.left + CheckWidth + 2;
    EXPECT_GT(shot.Count(checkCell, shadow), 10);  // its check box's frame

    // A real click on it reaches the list box: the item becomes current.
    POINT middle = {(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    ClientToScreen(list, &middle);
    ClickAt(middle);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), index);
  }
}
