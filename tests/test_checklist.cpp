// The check list box on the wizard's list box 1013: toggling by mouse and
// space bar, the item-data state, long items, and the drawing, read back
// from a DIB section.
#include <gtest/gtest.h>

#define OEMRESOURCE
#include <windows.h>

#include <algorithm>

#include "setup/UControlIds.h"
#include "setup/UqnwCheckListBox.h"
#include "tests/support/ZTest.h"
#include "tests/wizard_support.h"

using namespace ztest;

TEST(CheckSize, IsAQuarterOfTheSystemCheckBoxBitmap) {
  HBITMAP bitmap = LoadBitmapA(nullptr, MAKEINTRESOURCEA(OBM_CHECKBOXES));
  ASSERT_NE(bitmap, nullptr);
  BITMAP info = {};
  GetObjectA(bitmap, sizeof info, &info);
  DeleteObject(bitmap);
  const SIZE size = CheckBoxSize();
  EXPECT_GT(size.cx, 0);
  EXPECT_EQ(size.cx, info.bmWidth / 4);
  EXPECT_EQ(size.cy, info.bmHeight / 4);  // a quarter, although the bitmap has three rows
}

namespace {

// Four items: unchecked, checked, disabled, disabled and checked.
enum { itemPlain, itemChecked, itemDisabled, itemDisabledChecked };

class CheckList : public testing::Test {
protected:
  TWizardDialog Wizard;
  HWND List = nullptr;
  std::unique_ptr<TqnwCheckListBox> Box;
  int Changes = 0;

  void SetUp() override {
    ASSERT_NE(Wizard.Wnd(), nullptr);
    List = Wizard.Item(IDC_CHECK_LIST);
    ShowWindow(List, SW_SHOW);
    Box = std::make_unique<TqnwCheckListBox>(List);
    Box->OnChange = [this](TqnwCheckListBox& sender) {
      EXPECT_EQ(&sender, Box.get());
      ++Changes;
    };
    Box->Clear();
    Box->AddItem("Delphi 5");
    Box->AddItem("C++Builder 5");
    Box->AddItem("Delphi 6");
    Box->AddItem("C++Builder 6");
    Box->SetChecked(itemChecked, true);
    Box->SetItemEnabled(itemDisabled, false);
    Box->SetItemEnabled(itemDisabledChecked, false);
    Box->SetChecked(itemDisabledChecked, true);
    UpdateWindow(Wizard.Wnd());
  }
  void TearDown() override { Box.reset(); }

  POINT InItem(int index, bool onText) const {
    RECT r = Box->GetItemRect(index);
    int checkWidth = Box->CheckWidth();
    return POINT{onText ? r.left + checkWidth + 20 : r.left + checkWidth / 2 + 1, (r.top + r.bottom) / 2};
  }
  // Mouse and keyboard messages as the list box receives them.
  void Send(char event, POINT p) const {
    LPARAM at = MAKELPARAM(p.x, p.y);
    switch (event) {
      case 'D': SendMessageA(List, WM_LBUTTONDOWN, MK_LBUTTON, at); break;
      case 'U': SendMessageA(List, WM_LBUTTONUP, 0, at); break;
      case 'd': SendMessageA(List, WM_LBUTTONDBLCLK, MK_LBUTTON, at); break;
      case 'K': SendMessageA(List, WM_KEYDOWN, VK_SPACE, 0x00390001); break;
      case 'C': SendMessageA(List, WM_CHAR, ' ', 0x00390001); break;
      case 'k': SendMessageA(List, WM_KEYUP, VK_SPACE, 0xC0390001); break;
      case 'x': SendMessageA(List, WM_CHAR, 'x', 0x002D0001); break;
    }
  }
};

}  // namespace

TEST_F(CheckList, AttachingSubclassesListAndParentAndDetachingRestoresThem) {
  EXPECT_EQ(GetPropA(List, "qnwCLBWndProc"), Box.get());
  EXPECT_EQ(GetPropA(Wizard.Wnd(), "qnwParentCLBWndProc"), Box.get());
  EXPECT_EQ(Box->Handle(), List);
  EXPECT_EQ(Box->ClickState(), 0);
  auto listProc = Box->OldWndProc();
  auto parentProc = Box->OldParentWndProc();
  EXPECT_NE(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(List, GWLP_WNDPROC)), listProc);
  EXPECT_NE(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(Wizard.Wnd(), GWLP_WNDPROC)), parentProc);
  Box.reset();
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(List, GWLP_WNDPROC)), listProc);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(Wizard.Wnd(), GWLP_WNDPROC)), parentProc);
  EXPECT_EQ(GetPropA(List, "qnwCLBWndProc"), nullptr);
  EXPECT_EQ(GetPropA(Wizard.Wnd(), "qnwParentCLBWndProc"), nullptr);
}

namespace {

// Subclasses a window on top of the check list and looks, inside the
// window's WM_NCDESTROY after the check list has seen it, at its property.
struct TLastLook {
  const char* Property;
  WNDPROC Next = nullptr;
  bool Looked = false;
  HANDLE Seen = nullptr;
};
TLastLook ListLook{ListBoxProperty}, ParentLook{ParentProperty};

template <TLastLook& Look>
LRESULT CALLBACK LookingProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = CallWindowProcA(Look.Next, wnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    Look.Looked = true;
    Look.Seen = GetPropA(wnd, Look.Property);
  }
  return result;
}

template <TLastLook& Look>
void LookAt(HWND wnd) {
  Look.Next = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LookingProc<Look>)));
}

}  // namespace

TEST_F(CheckList, WindowsThatGoFirstAreLetGoOfWhileTheyStillExist) {
  // The wizard's dialog closes before its pages are freed. A handle kept
  // past its window is only a number, which the system may give to another
  // window: each window is let go of on its own WM_NCDESTROY.
  TWizardDialog other;
  HWND list = other.Item(IDC_CHECK_LIST);
  auto late = std::make_unique<TqnwCheckListBox>(list);
  LookAt<ListLook>(list);
  LookAt<ParentLook>(other.Wnd());
  DestroyWindow(other.Wnd());
  EXPECT_TRUE(ListLook.Looked && ParentLook.Looked);
  EXPECT_EQ(ListLook.Seen, nullptr);
  EXPECT_EQ(ParentLook.Seen, nullptr);
  EXPECT_EQ(late->Handle(), nullptr);
  late.reset();  // touches no window any more
}

struct TInputCase {
  const char* Name;
  const char* Events;   // D press, U release, d double click, K C k space bar, x another key
  const char* Toggles;  // toggles counted after each event
};

TEST_F(CheckList, MouseAndSpaceBarToggleTheCurrentItemOncePerClick) {
  const TInputCase cases[] = {
      {"a click toggles on its release", "DU", "01"},
      {"a double click toggles twice", "DUdU", "0122"},
      {"three quick clicks toggle three times", "DUdUDU", "012223"},
      {"the space bar toggles once", "KCk", "011"},
      {"another key does not toggle", "x", "0"},
  };
  for (bool onText : {false, true})
    for (const TInputCase& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (onText ? ", on the text" : ", on the check box"));
      // The click goes to item 0 while item 3 is current: the press makes it
      // current before the release toggles.
      SendMessageA(List, LB_SETCURSEL, c.Events[0] == 'K' || c.Events[0] == 'x' ? itemPlain : itemDisabledChecked, 0);
      Box->SetChecked(itemPlain, false);
      Changes = 0;
      std::string counted;
      for (const char* e = c.Events; *e; ++e) {
        Send(*e, InItem(itemPlain, onText));
        counted += static_cast<char>('0' + Changes);
      }
      EXPECT_EQ(counted, c.Toggles);
      EXPECT_EQ(Box->IsChecked(itemPlain), (Changes % 2) == 1);
      EXPECT_EQ(Box->ItemIndex(), itemPlain);
      EXPECT_TRUE(Box->IsChecked(itemDisabledChecked));
    }
}

TEST_F(CheckList, ADisabledItemNeverChangesByMouseOrKey) {
  for (int item : {itemDisabled, itemDisabledChecked}) {
    bool before = Box->IsChecked(item);
    for (const char* events : {"DU", "DUdU", "KCk"}) {
      SendMessageA(List, LB_SETCURSEL, item, 0);
      for (const char* e = events; *e; ++e) Send(*e, InItem(item, true));
    }
    EXPECT_EQ(Box->IsChecked(item), before) << item;
  }
  EXPECT_EQ(Changes, 0);
  // The owner may still change it.
  Box->SetChecked(itemDisabled, true);
  EXPECT_TRUE(Box->IsChecked(itemDisabled));
  // With no current item nothing happens.
  SendMessageA(List, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  Box->ToggleCurrent();
  EXPECT_EQ(Changes, 0);
}

TEST_F(CheckList, TheSettersChangeOnlyTheirBitAndReportNothing) {
  int fresh = Box->AddItem("Demo projects");
  EXPECT_EQ(Box->ItemData(fresh), 0);  // unchecked and enabled
  EXPECT_TRUE(Box->IsItemEnabled(fresh));
  EXPECT_FALSE(Box->IsChecked(fresh));
  // Each setter changes its own bit and keeps every other bit.
  Box->SetItemData(fresh, 0xF0);
  Box->SetChecked(fresh, true);
  EXPECT_EQ(Box->ItemData(fresh), 0xF1);
  Box->SetItemEnabled(fresh, false);
  EXPECT_EQ(Box->ItemData(fresh), 0xF5);
  EXPECT_FALSE(Box->IsItemEnabled(fresh));
  EXPECT_TRUE(Box->IsChecked(fresh));
  Box->SetChecked(fresh, false);
  EXPECT_EQ(Box->ItemData(fresh), 0xF4);
  Box->SetItemEnabled(fresh, true);
  EXPECT_EQ(Box->ItemData(fresh), 0xF0);
  EXPECT_EQ(Changes, 0);
  EXPECT_EQ(Box->ItemCount(), 5);
  Box->Clear();
  EXPECT_EQ(Box->ItemCount(), 0);
}

TEST_F(CheckList, ItemsOfAnyLengthAreReadBackWhole) {
  for (std::size_t length : {0u, 1u, 4095u, 4096u, 4097u, 20000u}) {
    std::string text(length, 'x');
    if (length) text.back() = 'z';
    int index = Box->AddItem(text);
    EXPECT_EQ(Box->GetItemText(index), text) << length;
  }
  EXPECT_EQ(Box->GetItemText(99), "");  // no such item
}

TEST_F(CheckList, ItemRectangleOfTheSlotBelowTheLastItem) {
  RECT last = Box->GetItemRect(itemDisabledChecked);
  RECT below = Box->GetItemRect(4);
  EXPECT_GT(last.bottom, last.top);
  EXPECT_EQ(below.left, last.left);
  EXPECT_EQ(below.right, last.right);
  EXPECT_EQ(below.top, last.bottom);
  EXPECT_EQ(below.bottom, last.bottom + (last.bottom - last.top));
  for (int outside : {5, 100, -1}) {
    RECT none = Box->GetItemRect(outside);

    EXPECT_TRUE(none.left == 0 && none.top == 0 && none.right == 0 && none.bottom == 0) << outside;
  }
}

namespace {

// Records the update rectangle of every WM_PAINT of a window, outside every
// other window procedure of it.
struct TPaintRecorder {
  static std::vector<RECT> Painted;
  static WNDPROC Old;
  static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
      RECT r = {};
      GetUpdateRect(wnd, &r, FALSE);
      Painted.push_back(r);
    }
    return CallWindowProcA(Old, wnd, msg, wParam, lParam);
  }
};
std::vector<RECT> TPaintRecorder::Painted;
WNDPROC TPaintRecorder::Old = nullptr;

}  // namespace

TEST_F(CheckList, AToggleRepaintsOnlyTheCheckCellAtOnceAndThenReports) {
  SendMessageA(List, LB_SETCURSEL, itemChecked, 0);
  UpdateWindow(List);
  PumpMessages();
  TPaintRecorder::Old = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(List, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TPaintRecorder::Proc)));
  TPaintRecorder::Painted.clear();
  std::size_t paintedBeforeChange = 99;
  Box->OnChange = [&](TqnwCheckListBox&) { paintedBeforeChange = TPaintRecorder::Painted.size(); };
  Send('C', InItem(itemChecked, true));
  SetWindowLongPtrA(List, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TPaintRecorder::Old));

  EXPECT_FALSE(Box->IsChecked(itemChecked));
  ASSERT_EQ(paintedBeforeChange, 1u);
  RECT item = Box->GetItemRect(itemChecked);
  RECT painted = TPaintRecorder::Painted[0];
  EXPECT_EQ(painted.left, item.left);
  EXPECT_EQ(painted.top, item.top);
  EXPECT_EQ(painted.right, item.left + Box->CheckWidth() + 2);
  EXPECT_EQ(painted.bottom, item.bottom);
}

// ---- Drawing ----------------------------------------------------------------

namespace {

const COLORREF Untouched = RGB(1, 200, 3);  // the canvas before drawing
const COLORREF Paper = RGB(255, 255, 255);  // the list box DC's colours
const COLORREF Ink = RGB(0, 0, 0);

struct TDrawing {
  RECT Item, CheckCell, TextCell, Frame, Inside;
};

// Where DrawItem and DrawCheck place everything in an item rectangle, for
// a check box of the size check.
TDrawing Layout(int width, int height, SIZE check) {
  const int CheckWidth = check.cx, CheckHeight = check.cy;
  TDrawing d;
  d.Item = {0, 0, width, height};
  d.CheckCell = {0, 0, CheckWidth + 2, height};
  d.TextCell = {CheckWidth + 2, 0, width, height};
  int x0 = (CheckWidth + 2 - CheckWidth) / 2;
  int y0 = (height - CheckWidth) / 2;
  d.Frame = {x0 + 1, y0 + 1, x0 + CheckWidth - 1, y0 + CheckHeight + 4 - 1};
  d.Inside = {x0 + 2, y0 + 2, x0 + CheckWidth - 2, y0 + CheckHeight + 4 - 2};
  return d;
}

int CountOutside(const TPixelCanvas& canvas, const RECT& area, const RECT& hole, COLORREF c) {
  int n = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      POINT p = {x, y};
      if (!PtInRect(&hole, p) && canvas.Pixel(x, y) == c) ++n;
    }
  return n;
}

}  // namespace

class CheckListDrawing : public CheckList {
protected:
  int Width = 160;
  int Height = 0;

  SIZE CheckSize() const { return SIZE{Box->CheckWidth(), Box->CheckHeight()}; }

  void SetUp() override {
    CheckList::SetUp();
    Height = static_cast<int>(SendMessageA(List, LB_GETITEMHEIGHT, 0, 0));
    ASSERT_GE(Height, Box->CheckHeight() + 4);
  }
  // WM_DRAWITEM as the list box sends it to its parent, onto canvas.
  void Draw(TPixelCanvas& canvas, int item, UINT state, HWND from = nullptr) const {
    SetBkColor(canvas.DC(), Paper);
    SetTextColor(canvas.DC(), Ink);
    DRAWITEMSTRUCT dis = {};
    dis.CtlType = ODT_LISTBOX;
    dis.CtlID = IDC_CHECK_LIST;
    dis.itemID = static_cast<UINT>(item);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = state;
    dis.hwndItem = from ? from : List;
    dis.hDC = canvas.DC();
    dis.rcItem = {0, 0, Width, Height};
    SendMessageA(Wizard.Wnd(), WM_DRAWITEM, IDC_CHECK_LIST, reinterpret_cast<LPARAM>(&dis));
  }
};

struct TDrawCase {
  const char* Name;
  int Item;
  UINT State;
};

TEST_F(CheckListDrawing, DrawsAFlatCheckBoxAndTheTextInTheirCells) {
  const TDrawCase cases[] = {
      {"unchecked", itemPlain, 0},
      {"checked", itemChecked, 0},
      {"disabled", itemDisabled, 0},
      {"disabled and checked", itemDisabledChecked, 0},
      {"selected", itemChecked, ODS_SELECTED},
      {"selected with the focus", itemPlain, ODS_SELECTED | ODS_FOCUS},
      {"disabled with the focus", itemDisabled, ODS_FOCUS},
  };
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  const COLORREF highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
  TDrawing d = Layout(Width, Height, CheckSize());
  for (const TDrawCase& c : cases) {
    SCOPED_TRACE(c.Name);
    bool checked = Box->IsChecked(c.Item), enabled = Box->IsItemEnabled(c.Item);
    bool selected = (c.State & ODS_SELECTED) != 0, focus = (c.State & ODS_FOCUS) != 0;
    TPixelCanvas canvas(Width, Height, Untouched);
    HGDIOBJ brushBefore = GetCurrentObject(canvas.DC(), OBJ_BRUSH);
    HGDIOBJ penBefore = GetCurrentObject(canvas.DC(), OBJ_PEN);
    Draw(canvas, c.Item, c.State);

    // The check cell: a 1-pixel frame in the button-shadow colour around
    // the check box's face; nothing else of the cell is painted.
    EXPECT_EQ(canvas.Pixel(d.Frame.left, d.Frame.top), shadow);
    EXPECT_EQ(canvas.Pixel(d.Frame.right - 1, d.Frame.bottom - 1), shadow);
    EXPECT_EQ(CountOutside(canvas, d.CheckCell, d.Frame, Untouched),
              (d.CheckCell.right - d.CheckCell.left) * Height - (d.Frame.right - d.Frame.left) * (d.Frame.bottom - d.Frame.top));
    // Its face: window colour when enabled, button face when not, never the
    // highlight; a mark when checked. Where the box is not square (Wine's
    // check-box bitmap is 14 pixels wide) one line of the standard box's
    // 3-D border shows inside the frame as well.
    COLORREF face = GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE);
    int insideW = d.Inside.right - d.Inside.left, insideH = d.Inside.bottom - d.Inside.top;
    int notFace = insideW * insideH - canvas.Count(d.Inside, face);
    int strayBorder = insideW == insideH ? 0 : std::max(insideW, insideH);
    if (checked) {
      EXPECT_GT(notFace, strayBorder + 5);
    } else {
      EXPECT_LE(notFace, strayBorder);
      EXPECT_EQ(canvas.Count(d.Inside, Ink), 0);
    }
    EXPECT_EQ(canvas.Count(d.CheckCell, highlight), highlight == face ? canvas.Count(d.CheckCell, face) : 0);

    // The text cell: its background, the text in ink, highlight or grey.
    COLORREF background = selected ? highlight : Paper;
    COLORREF text = !enabled ? grey : selected ? highlightText : Ink;
    RECT inner = d.TextCell;
    InflateRect(&inner, -1, -1);  // inside the focus rectangle
    int backgroundCount = canvas.Count(inner, background);
    int textCount = canvas.Count(inner, text);
    EXPECT_GT(backgroundCount, (inner.right - inner.left) * (inner.bottom - inner.top) / 2);
    EXPECT_GT(textCount, 10);
    if (!enabled) {
      EXPECT_EQ(canvas.Count(inner, Ink), 0);
    }
    EXPECT_EQ(canvas.Count(d.TextCell, Untouched), 0);

    // The focus rectangle surrounds the text cell only.
    RECT topEdge = {d.TextCell.left, 0, d.TextCell.right, 1};
    int edgeBackground = canvas.Count(topEdge, background);
    if (focus) {
      EXPECT_LT(edgeBackground, topEdge.right - topEdge.left);
    } else {
      EXPECT_EQ(edgeBackground, topEdge.right - topEdge.left);
    }

    // The DC is left as it was found.
    EXPECT_EQ(GetBkColor(canvas.DC()), Paper);
    EXPECT_EQ(GetTextColor(canvas.DC()), Ink);
    EXPECT_EQ(GetCurrentObject(canvas.DC(), OBJ_BRUSH), brushBefore);
    EXPECT_EQ(GetCurrentObject(canvas.DC(), OBJ_PEN), penBefore);
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(canvas.DC(), clip), 0);  // it had no clip region
    DeleteObject(clip);
  }
}

TEST_F(CheckListDrawing, KeepsTheClipRegionOfTheDC) {
  TPixelCanvas canvas(Width, Height, Untouched);
  HRGN clip = CreateRectRgn(0, 0, Width - 10, Height);
  SelectClipRgn(canvas.DC(), clip);
  Draw(canvas, itemChecked, 0);
  HRGN after = CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(GetClipRgn(canvas.DC(), after), 1);
  EXPECT_TRUE(EqualRgn(clip, after));
  DeleteObject(after);
  DeleteObject(clip);
  // Drawn up to the clip, not beyond.
  EXPECT_EQ(canvas.Pixel(Width - 12, 1), Paper);
  EXPECT_EQ(canvas.Pixel(Width - 5, 1), Untouched);
}

TEST_F(CheckListDrawing, AnEmptyListWithTheFocusShowsOnlyTheFocusRectangle) {
  TPixelCanvas canvas(Width, Height, Untouched);
  TDrawing d = Layout(Width, Height, CheckSize());
  Draw(canvas, -1, ODS_FOCUS);
  EXPECT_EQ(canvas.Count(d.CheckCell, Untouched), (d.CheckCell.right - d.CheckCell.left) * Height);
  RECT inner = d.TextCell;
  InflateRect(&inner, -1, -1);
  EXPECT_EQ(canvas.Count(inner, Paper), (inner.right - inner.left) * (inner.bottom - inner.top));
  RECT topEdge = {d.TextCell.left, 0, d.TextCell.right, 1};
  EXPECT_LT(canvas.Count(topEdge, Paper), topEdge.right - topEdge.left);
}

TEST_F(CheckListDrawing, ItemsOfOtherControlsAreLeftToTheDialog) {
  TPixelCanvas canvas(Width, Height, Untouched);
  Draw(canvas, itemChecked, 0, Wizard.Item(IDC_PAGE_TEXT));
  EXPECT_EQ(canvas.Count(RECT{0, 0, Width, Height}, Untouched), Width * Height);
}
