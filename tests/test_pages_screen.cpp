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
#include "setup/UInstallFlow.h"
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
  // Every event carries the point: a press alone may be placed where the
  // pointer was before the move had been taken.
  const int w = GetSystemMetrics(SM_CXSCREEN) - 1, h = GetSystemMetrics(SM_CYSCREEN) - 1;
  for (DWORD button : {0, MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP}) {
    DWORD flags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | button;
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dx = p.x * 65535 / w;
    input.mi.dy = p.y * 65535 / h;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof input);
    PumpMessages(100);
  }
}

// The six real pages in a wizard, page index 1.
class TRealPages {
public:
  TRealPages() {
    Wizard.CreatePages();
    Wizard.SetPageIndex(1);
  }
  TRealPages(const TRealPages&) = delete;
  TRealPages& operator=(const TRealPages&) = delete;
  TInstallFlow Flow;
  TWizard Wizard{Flow};
};

}  // namespace

TEST(PagesScreen, TheSelectionPagesTextLeavesTheFirstItemsVisibleAndClickable) {
  RemoveProductRegistration();  // no IDE, no previous installation: Delphi 3 and 4 greyed
  TRealPages pages;
  TWizardDialog wizard(pages.Wizard);
  HWND dialog = wizard.Wnd();
  ASSERT_NE(dialog, nullptr);
  // In, out and back again, so that the text has been painted anew after
  // the list.
  ASSERT_TRUE(wizard.Click(IDC_NEXT));
  ASSERT_TRUE(wizard.Click(IDC_NEXT));
  ASSERT_TRUE(wizard.Click(IDC_BACK));
  ASSERT_EQ(pages.Wizard.PageIndex(), 2);
  SetForegroundWindow(dialog);
  InvalidateRect(dialog, nullptr, TRUE);

  HWND list = wizard.Item(IDC_CHECK_LIST);
  RECT text = WindowRectIn(wizard.Item(IDC_PAGE_TEXT), dialog);
  const COLORREF grey = GetSysColor(COLOR_GRAYTEXT), shadow = GetSysColor(COLOR_BTNSHADOW);
  // The caption and check-box frame of items 0 and 1, which lie under the
  // text control, in the window's coordinates.
  RECT captions[2], frames[2];
  for (int index : {0, 1}) {
    RECT item;
    ASSERT_NE(SendMessageA(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item)), LB_ERR);
    RECT cell = InWindow(item, list, dialog), overlap;
    ASSERT_TRUE(IntersectRect(&overlap, &cell, &text)) << index;
    captions[index] = frames[index] = cell;
    captions[index].left += CheckBoxSize().cx + 3;
    frames[index].right = cell.left + CheckBoxSize().cx + 2;
  }
  RECT window;
  GetWindowRect(dialog, &window);
  TPixelCanvas shot(window.right - window.left, window.bottom - window.top, RGB(1, 200, 3));
  auto shows = [&](int index) {
    return shot.Count(captions[index], grey) > 10 && shot.Count(frames[index], shadow) > 10;
  };
  // Read from the screen until both items show, or for five seconds: a busy
  // machine may paint late, a covered item never shows.
  WaitUntil(
      [&] {
        PumpMessages(100);
        HDC screen = GetDC(nullptr);
        BitBlt(shot.DC(), 0, 0, shot.Width(), shot.Height(), screen, window.left, window.top, SRCCOPY);
        ReleaseDC(nullptr, screen);
        return shows(0) && shows(1);
      },
      5000);
  MakeDirs(BuildDir() + "\\screenshots");
  EXPECT_TRUE(shot.SavePng(BuildDir() + "\\screenshots\\select-page.png"));
  for (int index : {0, 1}) {
    SCOPED_TRACE("item " + std::to_string(index));
    EXPECT_GT(shot.Count(captions[index], grey), 10);  // its caption, greyed
    EXPECT_GT(shot.Count(frames[index], shadow), 10);  // its check box's frame

    // A real click on it reaches the list box: the item becomes current.
    RECT item;
    SendMessageA(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&item));
    POINT middle = {(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    ClientToScreen(list, &middle);
    ClickAt(middle);
    EXPECT_TRUE(WaitUntil([&] { return SendMessageA(list, LB_GETCURSEL, 0, 0) == index; }, 5000));
  }
}
