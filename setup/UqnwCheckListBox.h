// A list of check boxes made from an owner-drawn list box of a dialog.
//
// The list box keeps all the state: each item's check mark and enabled flag
// live in its 32-bit item data. The object subclasses the list box (mouse
// and space bar toggle the current item) and the list box's parent (which
// receives WM_DRAWITEM), and finds itself again through two window
// properties. One parent window carries at most one check list box.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

// The size of one image of the system check-box bitmap (OBM_CHECKBOXES),
// measured now: its width and height divided by 4 (0 by 0 when the bitmap
// cannot be loaded).
SIZE CheckBoxSize();

// Item-data bits; the other bits are kept as they are.
enum : LPARAM {
  clbChecked = 1,   // bit 0: the item is checked
  clbDisabled = 4,  // bit 2: the item cannot be toggled by the user
};

// The window properties that lead from a window to its check list box.
inline constexpr char ListBoxProperty[] = "qnwCLBWndProc";
inline constexpr char ParentProperty[] = "qnwParentCLBWndProc";

class TqnwCheckListBox {
public:
  // Attaches to a list box created with LBS_OWNERDRAWFIXED | LBS_HASSTRINGS
  // and measures the check box it draws: the box is made for a dialog that
  // shows, not at start-up, where loading the bitmap would initialise the
  // window library, which /X and the parameter box never use.
  explicit TqnwCheckListBox(HWND listBox);
  // Detaches from what is still there: both window procedures back, both
  // properties removed. A window that goes first (the dialog closes before
  // its pages are freed) detaches itself on its WM_NCDESTROY.
  virtual ~TqnwCheckListBox();
  TqnwCheckListBox(const TqnwCheckListBox&) = delete;
  TqnwCheckListBox& operator=(const TqnwCheckListBox&) = delete;

  void Clear();
  int AddItem(const std::string& text);
  int ItemCount() const;
  int ItemIndex() const;  // the current item, -1 if none
  std::string GetItemText(int index) const;
  LPARAM ItemData(int index) const;
  void SetItemData(int index, LPARAM value);
  bool IsChecked(int index) const;
  void SetChecked(int index, bool value);  // no redraw, no OnChange
  bool IsItemEnabled(int index) const;
  void SetItemEnabled(int index, bool value);  // no redraw
  RECT GetItemRect(int index) const;
  // Flips the current item unless it is disabled, redraws its check cell at
  // once and then reports the change through OnChange.
  void ToggleCurrent();

  void DrawItem(int itemId, HDC dc, UINT itemState, const RECT& itemRect);

  // The list box; null once it is gone.
  HWND Handle() const { return ListBox; }
  // The size of the check box that each item's check cell is built around
  // (CheckBoxSize when the box was attached).
  int CheckWidth() const { return Check.cx; }
  int CheckHeight() const { return Check.cy; }
  // 1 after a press; each release takes one off.
  int ClickState() const { return Clicks; }
  // The window procedures that the subclassing replaced.
  WNDPROC OldWndProc() const { return OldListProc; }
  WNDPROC OldParentWndProc() const { return OldParentProc; }
  // Called after every toggle by the user, never by the setters.
  std::function<void(TqnwCheckListBox&)> OnChange;

private:
  const SIZE Check;
  HWND ListBox = nullptr;
  HWND Parent = nullptr;  // null once it is gone
  int Clicks = 0;
  WNDPROC OldListProc = nullptr;
  WNDPROC OldParentProc = nullptr;

  void DetachListBox();
  void DetachParent();
  // The window procedures installed on the list box and on its parent; each
  // finds its object through its window property.
  static LRESULT CALLBACK ListBoxWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ParentWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void BeforeListBoxMessage(UINT msg, WPARAM wParam);
  bool HandleDrawItem(const DRAWITEMSTRUCT& item);
};

// Draws a flat check box of the size check centred in cell: the face and
// mark of the standard check box inside a 1-pixel frame in the
// button-shadow colour.
void DrawCheck(HDC dc, const RECT& cell, SIZE check, bool mark, bool active);
