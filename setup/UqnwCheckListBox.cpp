#define OEMRESOURCE  // OBM_CHECKBOXES
#include "setup/UqnwCheckListBox.h"

#include <vector>

#include "common/UHandles.h"

SIZE CheckBoxSize() {
  TGdiObject<HBITMAP> bitmap(LoadBitmapA(nullptr, MAKEINTRESOURCEA(OBM_CHECKBOXES)));
  BITMAP info = {};
  if (!bitmap || !GetObjectA(bitmap.Get(), sizeof info, &info)) return SIZE{0, 0};
  // The bitmap holds the check box states in rows; its height divided by 4
  // (not by the number of rows) is what the check cell is built around:
  // DrawCheck adds 4 pixels to it.
  return SIZE{info.bmWidth / 4, info.bmHeight / 4};
}

// ---- Attaching --------------------------------------------------------------

TqnwCheckListBox::TqnwCheckListBox(HWND listBox)
    : Check(CheckBoxSize()), ListBox(listBox), Parent(GetParent(listBox)) {
  OldListProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(ListBox, GWLP_WNDPROC));
  SetPropA(ListBox, ListBoxProperty, this);
  SetWindowLongPtrA(ListBox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ListBoxWndProc));

  OldParentProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(Parent, GWLP_WNDPROC));
  SetPropA(Parent, ParentProperty, this);
  SetWindowLongPtrA(Parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ParentWndProc));
}

TqnwCheckListBox::~TqnwCheckListBox() {
  DetachParent();
  DetachListBox();
}

// A window handle outlives its window only as a number, which the system may
// give to another window: each window is let go of while it still exists.
void TqnwCheckListBox::DetachListBox() {
  if (!ListBox) return;
  SetWindowLongPtrA(ListBox, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OldListProc));
  RemovePropA(ListBox, ListBoxProperty);
  ListBox = nullptr;
}

void TqnwCheckListBox::DetachParent() {
  if (!Parent) return;
  SetWindowLongPtrA(Parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OldParentProc));
  RemovePropA(Parent, ParentProperty);
  Parent = nullptr;
}

// ---- Window procedures ------------------------------------------------------

LRESULT CALLBACK TqnwCheckListBox::ListBoxWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<TqnwCheckListBox*>(GetPropA(wnd, ListBoxProperty));
  if (!self) return DefWindowProcA(wnd, msg, wParam, lParam);
  WNDPROC old = self->OldListProc;
  if (msg == WM_NCDESTROY) {
    self->DetachListBox();
    return CallWindowProcA(old, wnd, msg, wParam, lParam);
  }
  try {
    self->BeforeListBoxMessage(msg, wParam);
  } catch (...) {
    // A failing OnChange must not unwind through the list box's caller;
    // the message still reaches the list box.
  }
  return CallWindowProcA(old, wnd, msg, wParam, lParam);
}

void TqnwCheckListBox::BeforeListBoxMessage(UINT msg, WPARAM wParam) {
  switch (msg) {
    case WM_LBUTTONDOWN:
      Clicks = 1;
      break;
    case WM_LBUTTONUP:
      // The press has already made the pressed item current. After a double
      // click the release finds the count at 0 and brings it to -1, so the
      // double click itself is the second toggle.
      if (--Clicks == 0) ToggleCurrent();
      break;
    case WM_LBUTTONDBLCLK:
      ToggleCurrent();
      break;
    case WM_CHAR:
      if (wParam == ' ') ToggleCurrent();
      break;
    default:
      break;
  }
}

LRESULT CALLBACK TqnwCheckListBox::ParentWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* self = static_cast<TqnwCheckListBox*>(GetPropA(wnd, ParentProperty));
  if (!self) return DefWindowProcA(wnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    WNDPROC old = self->OldParentProc;
    self->DetachParent();
    return CallWindowProcA(old, wnd, msg, wParam, lParam);
  }
  if (msg == WM_DRAWITEM && lParam) {
    try {
      if (self->HandleDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return TRUE;
    } catch (...) {
      return TRUE;  // the item stays as it was; nothing unwinds into the dialog
    }
  }
  return CallWindowProcA(self->OldParentProc, wnd, msg, wParam, lParam);
}

bool TqnwCheckListBox::HandleDrawItem(const DRAWITEMSTRUCT& item) {
  if (item.CtlType != ODT_LISTBOX || item.hwndItem != ListBox) return false;
  DrawItem(static_cast<int>(item.itemID), item.hDC, item.itemState, item.rcItem);
  return true;
}

// ---- Items ------------------------------------------------------------------

void TqnwCheckListBox::Clear() { SendMessageA(ListBox, LB_RESETCONTENT, 0, 0); }

int TqnwCheckListBox::AddItem(const std::string& text) {
  return static_cast<int>(SendMessageA(ListBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
}

int TqnwCheckListBox::ItemCount() const { return static_cast<int>(SendMessageA(ListBox, LB_GETCOUNT, 0, 0)); }

int TqnwCheckListBox::ItemIndex() const { return static_cast<int>(SendMessageA(ListBox, LB_GETCURSEL, 0, 0)); }

std::string TqnwCheckListBox::GetItemText(int index) const {
  // The buffer is sized from the item's own length: an item longer than any
  // fixed buffer is read back whole.
  LRESULT length = SendMessageA(ListBox, LB_GETTEXTLEN, index, 0);
  if (length == LB_ERR || length < 0) return std::string();
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
  LRESULT copied = SendMessageA(ListBox, LB_GETTEXT, index, reinterpret_cast<LPARAM>(buffer.data()));
  if (copied == LB_ERR || copied < 0) return std::string();
  if (copied > length) copied = length;
  return std::string(buffer.data(), static_cast<std::size_t>(copied));
}

LPARAM TqnwCheckListBox::ItemData(int index) const {
  return static_cast<LPARAM>(SendMessageA(ListBox, LB_GETITEMDATA, index, 0));
}

void TqnwCheckListBox::SetItemData(int index, LPARAM value) {
  SendMessageA(ListBox, LB_SETITEMDATA, index, value);
}

bool TqnwCheckListBox::IsChecked(int index) const { return (ItemData(index) & clbChecked) != 0; }

void TqnwCheckListBox::SetChecked(int index, bool value) {
  LPARAM data = ItemData(index);
  SetItemData(index, value ? (data | clbChecked) : (data & ~clbChecked));
}

bool TqnwCheckListBox::IsItemEnabled(int index) const { return (ItemData(index) & clbDisabled) == 0; }

void TqnwCheckListBox::SetItemEnabled(int index, bool value) {
  LPARAM data = ItemData(index);
  SetItemData(index, value ? (data & ~clbDisabled) : (data | clbDisabled));
}

RECT TqnwCheckListBox::GetItemRect(int index) const {
  RECT rect = {0, 0, 0, 0};
  int count = ItemCount();
  if (index < 0) return rect;  // no such item (Wine would answer the slot above the first)
  if (index == 0 || index < count) {
    if (SendMessageA(ListBox, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&rect)) == LB_ERR)
      rect = RECT{0, 0, 0, 0};
  } else if (index == count) {
    // The slot just below the last item.
    if (SendMessageA(ListBox, LB_GETITEMRECT, index - 1, reinterpret_cast<LPARAM>(&rect)) == LB_ERR)
      return RECT{0, 0, 0, 0};
    OffsetRect(&rect, 0, rect.bottom - rect.top);
  }
  return rect;
}

void TqnwCheckListBox::ToggleCurrent() {
  int index = ItemIndex();
  if (index < 0 || !IsItemEnabled(index)) return;
  SetChecked(index, !IsChecked(index));
  // Only the check cell changes: it is repainted now, before the owner hears
  // of the change.
  RECT cell = GetItemRect(index);
  cell.right = cell.left + Check.cx + 2;
  InvalidateRect(ListBox, &cell, TRUE);
  UpdateWindow(ListBox);
  if (OnChange) OnChange(*this);
}

// ---- Drawing ----------------------------------------------------------------

namespace {

// Keeps the background and text colours of a DC and puts them back.
class TDcColours {
public:
  TDcColours(HDC dc, COLORREF back, COLORREF fore)
      : DC(dc), OldBack(SetBkColor(dc, back)), OldText(SetTextColor(dc, fore)) {}
  ~TDcColours() {
    SetBkColor(DC, OldBack);
    SetTextColor(DC, OldText);
  }
  TDcColours(const TDcColours&) = delete;
  TDcColours& operator=(const TDcColours&) = delete;

private:
  HDC DC;
  COLORREF OldBack;
  COLORREF OldText;
};

// Replaces the clip region of a DC for its lifetime and puts the previous
// one back, also when the DC had none.
class TClipRegion {
public:
  TClipRegion(HDC dc, const RECT& clip) : DC(dc), Saved(CreateRectRgn(0, 0, 0, 0)) {
    // GetClipRgn answers 0 and leaves the region untouched when the DC has
    // no clip region: restoring that empty region would clip away everything
    // drawn afterwards.
    HadClip = Saved && GetClipRgn(DC, Saved.Get()) == 1;
    TGdiObject<HRGN> region(CreateRectRgn(clip.left, clip.top, clip.right, clip.bottom));
    SelectClipRgn(DC, region.Get());  // the DC keeps a copy
  }
  ~TClipRegion() { SelectClipRgn(DC, HadClip ? Saved.Get() : nullptr); }
  TClipRegion(const TClipRegion&) = delete;
  TClipRegion& operator=(const TClipRegion&) = delete;

private:
  HDC DC;
  TGdiObject<HRGN> Saved;
  bool HadClip = false;
};

}  // namespace

void DrawCheck(HDC dc, const RECT& cell, SIZE check, bool mark, bool active) {
  // Centred with the width in both directions; the box is its height + 4
  // high.
  int x0 = cell.left + (cell.right - cell.left - check.cx) / 2;
  int y0 = cell.top + (cell.bottom - cell.top - check.cx) / 2;
  int x1 = x0 + check.cx;
  int y1 = y0 + check.cy + 4;
  UINT state = DFCS_BUTTONCHECK | (mark ? DFCS_CHECKED : 0) | (active ? 0 : DFCS_INACTIVE);
  {
    TGdiObject<HPEN> pen(CreatePen(PS_SOLID, 0, GetSysColor(COLOR_BTNSHADOW)));
    TSelection selected(dc, pen.Get());
    Rectangle(dc, x0 + 1, y0 + 1, x1 - 1, y1 - 1);
  }
  // Clipped to the inside of the frame, the standard check box loses its
  // 3-D border and keeps its face and mark.
  TClipRegion clip(dc, RECT{x0 + 2, y0 + 2, x1 - 2, y1 - 2});
  RECT box = {x0, y0, x1, y1};
  DrawFrameControl(dc, &box, DFC_BUTTON, state);
}

void TqnwCheckListBox::DrawItem(int itemId, HDC dc, UINT itemState, const RECT& itemRect) {
  COLORREF back, fore;
  if (itemId >= 0 && (itemState & ODS_SELECTED)) {
    back = GetSysColor(COLOR_HIGHLIGHT);
    fore = GetSysColor(COLOR_HIGHLIGHTTEXT);
  } else {
    back = GetBkColor(dc);
    fore = GetTextColor(dc);
  }
  TGdiObject<HBRUSH> brush(CreateSolidBrush(back));
  TGdiObject<HPEN> pen(CreatePen(PS_SOLID, 0, fore));
  TSelection brushSelected(dc, brush.Get());
  TSelection penSelected(dc, pen.Get());
  TDcColours colours(dc, back, fore);

  RECT checkCell = itemRect;
  checkCell.right = itemRect.left + Check.cx + 2;
  RECT textCell = itemRect;
  textCell.left = checkCell.right;

  if (itemId < 0) {
    // An empty list box with the focus: only the focus rectangle shows.
    FillRect(dc, &textCell, brush.Get());
  } else {
    bool enabled = IsItemEnabled(itemId);
    DrawCheck(dc, checkCell, Check, IsChecked(itemId), enabled);
    if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    FillRect(dc, &textCell, brush.Get());
    std::string text = GetItemText(itemId);
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &textCell, DT_SINGLELINE | DT_VCENTER);
    if (!enabled) SetTextColor(dc, fore);
  }
  if (itemState & ODS_FOCUS) DrawFocusRect(dc, &textCell);
}
