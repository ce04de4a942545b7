// The two pages on which the user chooses: the IDEs and extras, and the
// destination folder.
#include <windows.h>

#include <shlobj.h>

#include "common/UTypes.h"
#include "ide/UBorland.h"
#include "ide/UConst.h"
#include "script/UDestination.h"
#include "setup/UControlIds.h"
#include "setup/UInstallFlow.h"
#include "setup/UPage.h"
#include "setup/UPageControls.h"

// ---- Selection of IDEs and extras -------------------------------------------

namespace {

std::string SelectionText(int previousProducts) {
  if (previousProducts > 0)
    return std::string("The previous version of ") + ProductTitle +
           " was found. Click to \"Next\" button for update it.";
  return std::string("Which versions of Delphi and/or CBuilder will you be installing ") + ProductTitle + " to ?";
}

}  // namespace

int TPageSelectDelphi::Enter() {
  if (FirstEnter) {
    CheckList = std::make_unique<TqnwCheckListBox>(GetDlgItem(Dialog, IDC_CHECK_LIST));
    CheckList->OnChange = [this](TqnwCheckListBox&) { UpdateNextButton(); };
    PreviousProducts = Flow().Propose();
    FirstEnter = false;
  }
  SetTextHeight(Dialog, 3);
  SetPageText(Dialog, SelectionText(PreviousProducts));
  ShowControls(Dialog, {IDC_PAGE_TEXT, IDC_CHECK_LIST}, true);
  FillCheckList();
  SetFocus(CheckList->Handle());
  UpdateNextButton();
  return 1;
}

// List position i is row i + 1 of the install items. An item of an IDE that
// is not installed cannot be chosen; the extras always can.
void TPageSelectDelphi::FillCheckList() {
  CheckList->Clear();
  for (int row = 0; row < InstallItemCount; ++row) {
    const TInstallItem& item = InstallItemTable[row];
    int i = CheckList->AddItem(item.Caption);
    CheckList->SetItemEnabled(i, CanBeChosen(item, Flow().Machine().Ides));
    if (Flow().IsChecked(row)) CheckList->SetChecked(i, true);
  }
}

void TPageSelectDelphi::Leave() {
  ShowControls(Dialog, {IDC_CHECK_LIST}, false);
  if (!CheckList) return;
  bool checked[InstallItemCount];
  for (int i = 0; i < InstallItemCount; ++i) checked[i] = i < CheckList->ItemCount() && CheckList->IsChecked(i);
  Flow().Select(checked);
}

INT_PTR TPageSelectDelphi::HandleCommand(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) != IDC_CHECK_LIST) return TPage::HandleCommand(msg, wParam, lParam);
  UpdateNextButton();
  return 1;
}

int TPageSelectDelphi::CheckedMask() const {
  int mask = 0;
  if (!CheckList) return mask;
  for (int i = 0; i < CheckList->ItemCount(); ++i)
    if (CheckList->IsChecked(i)) mask += 1 << i;
  return mask;
}

void TPageSelectDelphi::UpdateNextButton() {
  EnableWindow(GetDlgItem(Dialog, IDC_NEXT), CheckedMask() != 0 ? TRUE : FALSE);
}

// ---- Destination folder -----------------------------------------------------

namespace {

std::string FolderText() {
  return std::string("Setup will install ") + ProductTitle +
         " into following folder, click Browse, and select another folder.\r\n\r\n"
         "You can choose not to install " +
         ProductTitle + " by clicking Cancel to exit Setup.";
}

// The folder field's text, as Leave reads it.
std::string FolderFieldText(HWND dialog) {
  char text[MAX_PATH] = "";  // 260 characters with the terminating zero
  SendMessageA(GetDlgItem(dialog, IDC_FOLDER_EDIT), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

// The field's folder as the choice keeps it.
std::string FieldFolder(HWND dialog) { return StoredFolder(FolderFieldText(dialog)); }

// The shell's allocator, released at the end of the scope.
class TShellMalloc {
public:
  TShellMalloc() {
    if (FAILED(SHGetMalloc(&Malloc))) Malloc = nullptr;
  }
  ~TShellMalloc() {
    if (Malloc) Malloc->Release();
  }
  TShellMalloc(const TShellMalloc&) = delete;
  TShellMalloc& operator=(const TShellMalloc&) = delete;
  IMalloc* Get() const { return Malloc; }

private:
  IMalloc* Malloc = nullptr;
};

}  // namespace

int TPageSelectDirectory::Enter() {
  if (FirstEnter) {
    ComputeDefaultFolder();
    FirstEnter = false;
  } else {
    Folder = Flow().Choice().RootPath;  // as the page stored it when it was last left
  }
  SetTextHeight(Dialog, 2);
  SetPageText(Dialog, FolderText());
  ShowControls(Dialog, {IDC_PAGE_TEXT, IDC_BROWSE, IDC_FOLDER_FRAME, IDC_FOLDER_EDIT}, true);
  ShowFolder();
  return 1;
}

void TPageSelectDirectory::ComputeDefaultFolder() { Folder = Flow().ProposedFolder(); }

void TPageSelectDirectory::ShowFolder() {
  HWND edit = GetDlgItem(Dialog, IDC_FOLDER_EDIT);
  // The field takes no more than Leave reads, so that a cut shows.
  SendMessageA(edit, EM_SETLIMITTEXT, MaxPathLength, 0);
  SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Folder.c_str()));
  SendMessageA(edit, EM_SETSEL, Folder.size(), Folder.size());
  SetFocus(edit);
}

INT_PTR TPageSelectDirectory::HandleCommand(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_COMMAND || LOWORD(wParam) != IDC_BROWSE) return TPage::HandleCommand(msg, wParam, lParam);
  if (Browse()) {
    // The previous installation's folder is taken as it is; any other gets
    // the product's own folder inside it.
    if (Folder != Flow().PreviousRootDir() && !Folder.empty()) Folder = WithProductFolder(Folder);
    ShowFolder();
  }
  return 1;
}

bool TPageSelectDirectory::Browse() {
  Folder.clear();
  TShellMalloc shell;
  if (!shell.Get()) return false;
  auto* buffer = static_cast<char*>(shell.Get()->Alloc(MAX_PATH));
  if (!buffer) return false;
  buffer[0] = '\0';
  std::string title = std::string("Select directory for ") + ProductTitle;
  BROWSEINFOA info = {};
  info.hwndOwner = Dialog;
  info.pidlRoot = nullptr;  // the desktop
  info.pszDisplayName = buffer;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  info.lpfn = BrowseCallback;
  info.lParam = reinterpret_cast<LPARAM>(this);
  bool chosen = false;
  if (PIDLIST_ABSOLUTE list = SHBrowseForFolderA(&info)) {
    SHGetPathFromIDListA(list, buffer);
    shell.Get()->Free(list);
    Folder = buffer;
    chosen = true;
  }
  shell.Get()->Free(buffer);
  return chosen;
}

int CALLBACK TPageSelectDirectory::BrowseCallback(HWND wnd, UINT msg, LPARAM, LPARAM data) {
  if (msg == BFFM_INITIALIZED && data) reinterpret_cast<TPageSelectDirectory*>(data)->PlaceBrowseWindow(wnd);
  return 0;
}

void TPageSelectDirectory::PlaceBrowseWindow(HWND wnd) {
  RECT area = {}, button = {}, window = {};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  GetWindowRect(GetDlgItem(Dialog, IDC_BROWSE), &button);
  GetWindowRect(wnd, &window);
  int width = window.right - window.left, height = window.bottom - window.top;
  int left = button.right - width;
  int top = button.bottom + 1;
  if (top + height > area.bottom) top = area.bottom - height;
  SetWindowPos(wnd, HWND_TOPMOST, left, top, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
}

bool TPageSelectDirectory::CanLeave(int delta) {
  // Going back stores the field as it is; only going on towards the
  // installation needs a folder that the installation may fill and its
  // removal delete.
  if (delta <= 0) return true;
  std::string refusal = Flow().FolderRefusal(FieldFolder(Dialog));
  if (refusal.empty()) return true;
  MessageBoxA(Dialog, refusal.c_str(), "Destination Folder", MB_OK | MB_ICONEXCLAMATION);
  SetFocus(GetDlgItem(Dialog, IDC_FOLDER_EDIT));
  return false;
}

void TPageSelectDirectory::Leave() {
  Flow().SetFolder(FieldFolder(Dialog));
  ShowControls(Dialog, {IDC_BROWSE, IDC_FOLDER_FRAME, IDC_FOLDER_EDIT}, false);
}
