// The wizard frame: its template and pictures, initialisation, navigation
// over the page table, Cancel, the link label, and the entry's TWizard::Run,
// all with the real dialog under Wine driven by window messages.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>

#include "common/UHandles.h"
#include "common/UUtils.h"
#include "ide/UConst.h"
#include "setup/UControlIds.h"
#include "setup/UPage.h"
#include "setup/USilentSetup.h"
#include "setup/UWizard.h"
#include "tests/support/ZTest.h"
#include "tests/wizard_support.h"

using namespace ztest;

namespace {

// ---- The template as the resource holds it ----------------------------------

struct TTemplateItem {
  // The template stores the id as a 32-bit value; ReadDialogTemplate casts it to int, so that
  // 0xFFFFFFFF compares equal to the -1 written for the separator line.
  int Id;
  std::string Class;  // upper case; ordinals as their class names
  std::string Text;   // "#n" for an ordinal
  DWORD Style;
  DWORD ExStyle;
  short X, Y, W, H;
};

// When the resource is not found or is not an extended template, ReadDialogTemplate returns this
// with Extended false and the remaining members at their defaults, so a caller looks at Extended
// before the rest.
struct TTemplate {
  bool Extended = false;
  DWORD Style = 0, ExStyle = 0;
  short X = 0, Y = 0, W = 0, H = 0;
  std::string Menu, Class, Caption, Face;
  WORD PointSize = 0;
  std::vector<TTemplateItem> Items;
};

// A cursor over the raw template bytes: each read moves P past what it took. It does not know
// where the data ends, so the caller has to ask for the fields in exactly the order and number in
// which the template holds them.
class TTemplateReader {
public:
  explicit TTemplateReader(const BYTE* data) : P(data) {}
  // The bytes are copied rather than read through a cast pointer, so a read makes no demand on the
  // alignment of P.
  WORD Word() { WORD v; std::memcpy(&v, P, 2); P += 2; return v; }
  DWORD Dword() { DWORD v; std::memcpy(&v, P, 4); P += 4; return v; }
  short Short() { return static_cast<short>(Word()); }
  // Rounds the offset from the start of the template, not the address, up to a multiple of 4:
  // offset 58 becomes 60, and 60 stays as it is.
  void AlignDword(const BYTE* base) { while ((P - base) % 4) ++P; }
  // A name or an ordinal (0xFFFF n).
  std::string NameOrOrdinal() {
    // The first word decides the form. 0xFFFF announces an ordinal in the next word, 0 is an empty
    // string whose terminator is thereby consumed, and other values are already the first
    // character. The UTF-16 characters are cut to one byte, which is enough for the ASCII texts
    // compared here.
    WORD first = Word();
    if (first == 0xFFFF) return "#" + std::to_string(Word());
    std::string s;
    for (WORD c = first; c; c = Word()) s += static_cast<char>(c);
    return s;
  }
  // Open to ReadDialogTemplate, which skips a control's creation data by moving it directly.
  const BYTE* P;
};

// Brings both spellings of a window class to one form for comparison. The ordinals start at 0x80,
// so "#128" gives BUTTON and "#133" gives COMBOBOX; a class given by name is turned to upper case,
// because class names are not case-sensitive.
std::string ClassName(std::string name) {
  static const char* ordinals[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};
  for (int i = 0; i < 6; ++i)
    if (name == "#" + std::to_string(0x80 + i)) return ordinals[i];
  // The cast to unsigned char matters: toupper is undefined for a negative value other than EOF,
  // and a plain char may be negative.
  for (char& c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return name;
}

// Walks the header and then the controls in storage order. Fields that no test looks at are still
// read, because skipping one would shift what follows.
TTemplate ReadDialogTemplate(HMODULE module, int id) {
  TTemplate t;
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5));  // RT_DIALOG
  if (!found) return t;
  auto base = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  TTemplateReader r(base);
  WORD version = r.Word();
  // The second word is read just when the first is 1. An extended template opens with the words 1
  // and 0xFFFF, where the older format has its style, so other data is given up here before more
  // is interpreted.
  t.Extended = version == 1 && r.Word() == 0xFFFF;
  if (!t.Extended) return t;
  r.Dword();  // help id
  t.ExStyle = r.Dword();
  t.Style = r.Dword();
  WORD count = r.Word();
  // The comma operator fixes the order of the four reads; as arguments of one call they could be
  // evaluated in another order and mix up position and size.
  t.X = r.Short(), t.Y = r.Short(), t.W = r.Short(), t.H = r.Short();
  t.Menu = r.NameOrOrdinal();
  t.Class = r.NameOrOrdinal();
  t.Caption = r.NameOrOrdinal();
  // The font fields exist in the template just when DS_SETFONT is set. Reading them without it
  // would eat into the first control.
  if (t.Style & DS_SETFONT) {
    t.PointSize = r.Word();
    r.Word();   // weight
    r.Word();   // italic, charset
    t.Face = r.NameOrOrdinal();
  }
  for (WORD i = 0; i < count; ++i) {
    // A control starts on a DWORD boundary, while the strings and creation data before it may end
    // on an odd word, so the gap has to be skipped before the first field.
    r.AlignDword(base);
    TTemplateItem item;
    r.Dword();  // help id
    item.ExStyle = r.Dword();
    item.Style = r.Dword();
    item.X = r.Short(), item.Y = r.Short(), item.W = r.Short(), item.H = r.Short();
    item.Id = static_cast<int>(r.Dword());
    item.Class = ClassName(r.NameOrOrdinal());
    item.Text = r.NameOrOrdinal();
    // The right side of an assignment is evaluated first (C++17), so P already stands behind the
    // size word when the size is added. A size of 0 therefore moves P by just those two bytes.
    r.P += r.Word();  // creation data
    t.Items.push_back(item);
  }
  return t;
}

// The test program's own module: the wizard's dialog, picture and icon have to be linked into it
// for these tests to find them.
HMODULE Self() { return GetModuleHandleA(nullptr); }

}  // namespace

// The controls are compared by position as well as by content, because the dialog manager creates
// them in template order and that order is also the tab order.
TEST(WizardResources, DialogTemplateIsExactlyTheWizardsLayout) {
  TTemplate t = ReadDialogTemplate(Self(), IDD_WIZARD);
  ASSERT_TRUE(t.Extended);
  EXPECT_EQ(t.Style, DWORD(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFOREGROUND |
                           DS_NOIDLEMSG | DS_SETFONT));
  EXPECT_EQ(t.ExStyle, 0u);
  EXPECT_EQ((std::vector<short>{t.X, t.Y, t.W, t.H}), (std::vector<short>{0, 0, 251, 183}));
  EXPECT_EQ(t.Menu, "");
  EXPECT_EQ(t.Class, "");
  EXPECT_EQ(t.Caption, "Installation Wizard");
  EXPECT_EQ(t.Face, "MS Sans Serif");
  EXPECT_EQ(t.PointSize, 8);

  // Rows built on child lack WS_VISIBLE and so start hidden; those built on shown are on screen
  // from the beginning. Of the thirteen rows eight are hidden and five are shown.
  const DWORD child = WS_CHILD, shown = WS_CHILD | WS_VISIBLE;
  const TTemplateItem expected[] = {
      {IDC_CHECK_LIST, "LISTBOX", "List1",
       child | WS_VSCROLL | WS_BORDER | WS_TABSTOP | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT, 0,
       93, 34, 148, 120},
      {IDC_FOLDER_EDIT, "EDIT", "", child | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 98, 75, 106, 13},
      {IDC_BROWSE, "BUTTON", "Browse...", child | WS_TABSTOP | BS_PUSHBUTTON, 0, 206, 75, 35, 13},
      {IDC_BACK, "BUTTON", "< &Back", shown | WS_TABSTOP | BS_PUSHBUTTON, 0, 87, 165, 50, 14},
      {IDC_NEXT, "BUTTON", "&Next >", shown | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 137, 165, 50, 14},
      {IDCANCEL, "BUTTON", "&Cancel", shown | WS_TABSTOP | BS_PUSHBUTTON, 0, 193, 165, 50, 14},
      {IDC_PICTURE, "STATIC", "#1", shown | SS_BITMAP | SS_CENTERIMAGE | SS_SUNKEN, 0, 5, 2, 81, 154},
      {-1, "STATIC", "", shown | WS_DISABLED | WS_BORDER | SS_BLACKFRAME, WS_EX_STATICEDGE, 5, 159, 241, 1},
      {IDC_PAGE_TEXT, "STATIC", "text", child | WS_GROUP | SS_LEFT, 0, 93, 6, 148, 40},
      {IDC_FOLDER_FRAME, "BUTTON", "Destination Folder", child | BS_GROUPBOX, 0, 93, 65, 152, 28},
      {IDC_PROGRESS_FRAME, "BUTTON", "", child | BS_GROUPBOX, 0, 94, 100, 151, 39},
      {IDC_PROGRESS_BAR, "MSCTLS_PROGRESS32", "Progress1", child | WS_BORDER, 0, 98, 121, 143, 14},
      {IDC_STATUS_TEXT, "STATIC", "Copying", child | WS_GROUP | SS_LEFT, 0, 98, 108, 141, 8},
  };
  // Has to stop the test on a mismatch, since the loop uses one index for both lists.
  ASSERT_EQ(t.Items.size(), std::size(expected));
  for (std::size_t i = 0; i < t.Items.size(); ++i) {
    const TTemplateItem& a = t.Items[i];
    const TTemplateItem& e = expected[i];
    SCOPED_TRACE("control " + std::to_string(e.Id) + " at template position " + std::to_string(i));
    EXPECT_EQ(a.Id, e.Id);
    EXPECT_EQ(a.Class, e.Class);
    EXPECT_EQ(a.Text, e.Text);
    // On failure the exclusive or prints just the style bits in which the two differ.
    EXPECT_EQ(a.Style, e.Style) << std::hex << (a.Style ^ e.Style);
    EXPECT_EQ(a.ExStyle, e.ExStyle);
    EXPECT_EQ((std::vector<short>{a.X, a.Y, a.W, a.H}), (std::vector<short>{e.X, e.Y, e.W, e.H}));
  }
}

TEST(WizardResources, PictureAndIconHaveTheirSizesAndSixteenColours) {
  HRSRC bitmap = FindResourceA(Self(), MAKEINTRESOURCEA(IDB_SIDE_PICTURE), MAKEINTRESOURCEA(2));  // RT_BITMAP
  ASSERT_NE(bitmap, nullptr);
  // A bitmap resource begins directly with its BITMAPINFOHEADER; the file header of a .bmp is not
  // part of it.
  auto info = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(Self(), bitmap)));
  EXPECT_EQ(info->biWidth, 119);
  EXPECT_EQ(info->biHeight, 258);
  EXPECT_EQ(info->biBitCount, 4);
  EXPECT_EQ(info->biCompression, static_cast<DWORD>(BI_RLE4)) << "run-length encoded: a third of the plain size";

  // A picture, not a flat fill: teal ground and many colours on it, as
  // Windows decodes it.
  TGdiObject<HBITMAP> loaded(static_cast<HBITMAP>(LoadImageA(Self(), MAKEINTRESOURCEA(IDB_SIDE_PICTURE), IMAGE_BITMAP, 0, 0, 0)));
  ASSERT_TRUE(loaded);
  BITMAPINFO wanted = {};
  wanted.bmiHeader.biSize = sizeof wanted.bmiHeader;
  wanted.bmiHeader.biWidth = 119;
  wanted.bmiHeader.biHeight = 258;
  wanted.bmiHeader.biPlanes = 1;
  wanted.bmiHeader.biBitCount = 32;
  wanted.bmiHeader.biCompression = BI_RGB;
  // One DWORD a pixel is enough without row padding: a row takes 119 * 4 = 476 bytes, already a
  // multiple of 4, and 258 rows make 30702 elements.
  std::vector<DWORD> pixels(119 * 258);
  HDC screen = GetDC(nullptr);
  // GetDIBits returns the number of rows it copied, so a partial copy fails here as well.
  ASSERT_EQ(GetDIBits(screen, loaded.Get(), 0, 258, pixels.data(), &wanted, DIB_RGB_COLORS), 258);
  ReleaseDC(nullptr, screen);
  std::map<DWORD, int> uses;
  // The top byte of a 32-bit BI_RGB pixel carries no colour. It is masked off so that it cannot
  // split one colour into several keys.
  for (DWORD p : pixels) ++uses[p & 0xFFFFFF];
  // The pair with the highest count is the ground colour. A 4-bit picture can hold at most 16
  // colours, so the demand for 10 below is well within reach of a real drawing and out of reach of
  // a flat fill.
  auto most = std::max_element(uses.begin(), uses.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  EXPECT_EQ(most->first, 0x008080u) << "teal (0x00RRGGBB)";
  EXPECT_GE(uses.size(), 10u);

  HRSRC group = FindResourceA(Self(), MAKEINTRESOURCEA(IDI_WIZARD), MAKEINTRESOURCEA(14));  // RT_GROUP_ICON
  ASSERT_NE(group, nullptr);
  auto dir = static_cast<const BYTE*>(LockResource(LoadResource(Self(), group)));
  WORD count;
  // The group header is three words, reserved, type and count, which puts the count at offset 4
  // and the first entry at offset 6.
  std::memcpy(&count, dir + 4, 2);
  ASSERT_EQ(count, 1);
  const BYTE* entry = dir + 6;  // width, height, colours, reserved, planes, bit count
  EXPECT_EQ(entry[0], 32);
  EXPECT_EQ(entry[1], 32);
  EXPECT_EQ(entry[2], 16);
  WORD bitCount;
  std::memcpy(&bitCount, entry + 6, 2);
  EXPECT_EQ(bitCount, 4);
}

// ---- The dialog, modeless, with recording pages ------------------------------

class WizardFrame : public testing::Test {
protected:
  // Declared before Wizard because the dialog is built over Table.Wizard(): members are destroyed
  // in reverse order, so the pages outlive the dialog that calls them.
  TRecordingPages Table;
  std::unique_ptr<TWizardDialog> Wizard;

  // Creating the dialog already enters page one, so a test body starts with "E1" in the log. Tests
  // that compare later calls use Forget first.
  void SetUp() override {
    Wizard = std::make_unique<TWizardDialog>(Table.Wizard());
    ASSERT_NE(Wizard->Wnd(), nullptr);
  }
  void TearDown() override { Wizard.reset(); }

  HWND Dlg() const { return Wizard->Wnd(); }
  TWizard& Frame() { return Table.Wizard(); }
  int PageIndex() { return Frame().PageIndex(); }
  HWND Label() { return Frame().LinkLabel(); }
  bool Enabled(int id) const { return IsWindowEnabled(Wizard->Item(id)) != FALSE; }
  // The log as one line, "L1 E2": what the pages saw.
  std::string Calls() const {
    std::string out;
    for (const std::string& call : Table.Log) {
      if (!out.empty()) out += ' ';
      // Keeps the initial and what follows the first space: "Leave 1" becomes "L1", "QueryCancel
      // 5" becomes "Q5".
      out += call[0];
      out += call.substr(call.find(' ') + 1);
    }
    return out;
  }
  void Forget() { Table.Log.clear(); }
};

TEST_F(WizardFrame, InitialisationSetsTitleIconAndEntersPageOne) {
  EXPECT_EQ(WindowText(Dlg()), "Installation Wizard for Zorvane component v" ZORV_VERSION_TEXT);
  EXPECT_EQ(Frame().Dialog(), Dlg());
  // The icon is looked for on the window class. LoadIconA hands out a shared handle, so loading
  // the same resource again yields the same value and the handles can be compared.
  EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtrA(Dlg(), GCLP_HICON)),
            LoadIconA(Self(), MAKEINTRESOURCEA(IDI_WIZARD)));
  // Two null handles would satisfy the comparison above; this rules that out.
  EXPECT_NE(GetClassLongPtrA(Dlg(), GCLP_HICON), 0);
  EXPECT_EQ(Calls(), "E1");
  EXPECT_EQ(PageIndex(), 1);
  EXPECT_EQ(Table.Page(1).DialogAtEnter, Dlg());
  EXPECT_FALSE(Enabled(IDC_BACK));
  EXPECT_TRUE(Enabled(IDC_NEXT));
  // The controls that the pages show themselves start hidden.
  for (int id : {IDC_CHECK_LIST, IDC_FOLDER_EDIT, IDC_BROWSE, IDC_PAGE_TEXT, IDC_FOLDER_FRAME, IDC_PROGRESS_FRAME,
                 IDC_PROGRESS_BAR, IDC_STATUS_TEXT})
    EXPECT_FALSE(IsWindowVisible(Wizard->Item(id))) << id;
  for (int id : {IDC_BACK, IDC_NEXT, IDCANCEL, IDC_PICTURE}) EXPECT_TRUE(IsWindowVisible(Wizard->Item(id))) << id;
}

TEST_F(WizardFrame, NextAndBackMoveOnePageLeavingBeforeEntering) {
  // Walks from page 1 to page 6 and then back, clearing the log before each click so that it holds
  // one step. Going to page 3, for example, must give exactly "L2 E3". Next is disabled on page 6
  // and Back on page 1.
  for (int page = 2; page <= 6; ++page) {
    Forget();
    ASSERT_TRUE(Wizard->Click(IDC_NEXT)) << "Next on page " << page - 1;
    EXPECT_EQ(Calls(), "L" + std::to_string(page - 1) + " E" + std::to_string(page));
    EXPECT_EQ(PageIndex(), page);
    EXPECT_TRUE(Enabled(IDC_BACK));
    EXPECT_EQ(Enabled(IDC_NEXT), page < 6) << page;
  }
  EXPECT_EQ(Table.Finish().DialogAtEnter, Dlg());
  for (int page = 5; page >= 1; --page) {
    Forget();
    ASSERT_TRUE(Wizard->Click(IDC_BACK)) << "Back on page " << page + 1;
    EXPECT_EQ(Calls(), "L" + std::to_string(page + 1) + " E" + std::to_string(page));
    EXPECT_EQ(PageIndex(), page);
    EXPECT_EQ(Enabled(IDC_BACK), page > 1) << page;
    EXPECT_TRUE(Enabled(IDC_NEXT));
  }
}

TEST_F(WizardFrame, APageMayChangeTheButtonsInItsEnter) {
  Table.Page(3).OnEnter = [this] {
    EnableWindow(Wizard->Item(IDC_NEXT), FALSE);
    // With this result the navigation ends on page 3. The button has to stay disabled afterwards,
    // so the frame must set its buttons before it calls Enter, or it would undo the page's change.
    return 1;
  };
  ASSERT_TRUE(Wizard->Click(IDC_NEXT));
  ASSERT_TRUE(Wizard->Click(IDC_NEXT));
  EXPECT_EQ(PageIndex(), 3);
  EXPECT_FALSE(Enabled(IDC_NEXT));
  // Click reports failure for the disabled button, in contrast to Command, which the redirect
  // tests use to get past that state.
  EXPECT_FALSE(Wizard->Click(IDC_NEXT));
}

TEST_F(WizardFrame, OtherCommandsGoToTheCurrentPage) {
  ASSERT_TRUE(Wizard->Click(IDC_NEXT));
  Forget();
  Wizard->Command(IDC_BROWSE);
  Wizard->Command(IDC_CHECK_LIST);
  // The log line carries the page and the control's id: 1002 is IDC_BROWSE and 1013 is
  // IDC_CHECK_LIST.
  EXPECT_EQ(Table.Log, (TCallLog{"Command 2 1002", "Command 2 1013"}));
  Frame().SetPageIndex(0);  // no page is current: nothing is called
  Forget();
  Wizard->Command(IDC_BROWSE);
  EXPECT_TRUE(Table.Log.empty());
}

// One navigation step from a given page, with the calls and the final page it must produce. The
// cases run one after the other in the same dialog, so each sets its own start page and script.
struct TRedirectCase {
  const char* Name;
  int Start;                 // the current page before the command
  int Button;                // IDC_NEXT or IDC_BACK
  int Page;                  // the page that redirects ...
  // One result is used for each entry. Once they run out, Enter gives a result that ends the
  // navigation: two navRepeat therefore make three entries of page 2, "E2 E2 E2".
  std::vector<int> Results;  // ... with these results of its Enter
  const char* Calls;         // what the pages see
  int End;                   // the current page afterwards
};

// A redirect is relative to the page that returns it, not to the button. After Next from page 2,
// page 3 answers navBack and is left for page 2 again: "L2 E3 L3 E2".
TEST_F(WizardFrame, EnterResultsRedirectTheNavigation) {
  const TRedirectCase cases[] = {
      {"forward skips a page", 1, IDC_NEXT, 2, {navForward}, "L1 E2 L2 E3", 3},
      {"back returns at once", 2, IDC_NEXT, 3, {navBack}, "L2 E3 L3 E2", 2},
      {"repeat enters again, never leaves", 1, IDC_NEXT, 2, {navRepeat, navRepeat}, "L1 E2 E2 E2", 2},
      {"back skips a page", 4, IDC_BACK, 3, {navBack}, "L4 E3 L3 E2", 2},
      {"any other result ends", 1, IDC_NEXT, 2, {0}, "L1 E2", 2},
      // at the edges the navigation stops on the page it has reached
      {"forward past the last page", 5, IDC_NEXT, 6, {navForward}, "L5 E6", 6},
      {"back past the first page", 2, IDC_BACK, 1, {navBack}, "L2 E1", 1},
      {"Next on the last page", 6, IDC_NEXT, 6, {}, "", 6},
      {"Back on the first page", 1, IDC_BACK, 1, {}, "", 1},
  };
  for (const TRedirectCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Puts the wizard on the start page directly, without walking there; the log is cleared
    // afterwards so that it holds the command's calls alone.
    Frame().SetPageIndex(c.Start);
    Forget();
    Table.Script(c.Page, c.Results);
    // The command itself, as the button sends it (Wine also sends it for a
    // disabled button).
    Wizard->Command(c.Button);
    EXPECT_EQ(Calls(), c.Calls);
    EXPECT_EQ(PageIndex(), c.End);
  }
}

TEST_F(WizardFrame, APageThatKeepsRedirectingIsEnteredABoundedNumberOfTimes) {
  // navRepeat on every entry
  Table.Script(3, {navRepeat}, true);
  Frame().SetPageIndex(2);
  Wizard->Command(IDC_NEXT);
  // The first entry counts toward the limit too, and the navigation then stays on the page it has
  // reached.
  EXPECT_EQ(Table.Entries(3), MaxPageEntries);
  EXPECT_EQ(PageIndex(), 3);

  // two pages that send each other back and forth
  Table.Script(2, {navForward}, true);
  Table.Script(3, {navBack}, true);
  // Back enters page 2, which sends on to 3, which sends back to 2, and so on. The limit holds for
  // both pages together within one command. The sum can only match if Script restarts the counts,
  // as page 3 had already reached the limit above.
  Wizard->Command(IDC_BACK);
  EXPECT_EQ(Table.Entries(2) + Table.Entries(3), MaxPageEntries);
  // Which page is last depends on whether the limit is odd or even: three entries would be 2, 3, 2
  // and end on page 2, four would end on page 3. Both are accepted, so the limit may change.
  EXPECT_TRUE(PageIndex() == 2 || PageIndex() == 3) << PageIndex();

  // the dialog still answers
  Table.Script(2, {});
  Table.Script(3, {});
  Frame().SetPageIndex(3);
  Forget();
  Wizard->Command(IDC_BACK);
  EXPECT_EQ(Calls(), "L3 E2");
}

TEST_F(WizardFrame, TheNextClickOfARunningPageEntersTheNextPageFromWithin) {
  // The progress page moves on by clicking Next from inside its own Enter.
  Table.Progress().OnEnter = [this] {
    // The command is handled before this call returns, so a complete second navigation runs inside
    // the first one, which is still waiting for the result of Enter.
    Wizard->Command(IDC_NEXT);
    Table.Log.push_back("Enter 5-returns");
    return 1;
  };
  Frame().SetPageIndex(4);
  Forget();
  Wizard->Command(IDC_NEXT);
  EXPECT_EQ(Table.Log, (TCallLog{"Leave 4", "Enter 5", "Leave 5", "Enter 6", "Enter 5-returns"}));
  // The outer navigation resumes after the inner one has reached page 6. It must not put its own
  // page 5 back as the current one.
  EXPECT_EQ(PageIndex(), 6);
}

// ---- Cancel -----------------------------------------------------------------

TEST_F(WizardFrame, CancelAsksOnEveryPageButTheFinishPageAndNoKeepsAll) {
  // Answers the message boxes that the wizard opens and records them. It has to exist before the
  // command is sent, because a box blocks the command until it is answered.
  TBoxAnswerer answer(IDNO);
  for (int page = 1; page <= 5; ++page)
    for (int command : {IDCANCEL, IDOK}) {
      // IDOK is tried beside IDCANCEL because the frame must treat both as a request to cancel.
      SCOPED_TRACE("page " + std::to_string(page) + ", command " + std::to_string(command));
      Frame().SetPageIndex(page);
      Forget();
      answer.Boxes.clear();
      Wizard->Command(command);
      ASSERT_EQ(answer.Boxes.size(), 1u);
      const TSeenBox& box = answer.Boxes[0];
      EXPECT_EQ(box.Text, "Are you sure you want to cancel the install?");
      EXPECT_EQ(box.Caption, "Install");
      EXPECT_EQ(box.Owner, Dlg());
      EXPECT_EQ(box.Buttons, (std::vector<int>{IDYES, IDNO}));
      EXPECT_FALSE(box.HasIcon);
      EXPECT_TRUE(IsWindowVisible(Dlg()));
      EXPECT_EQ(PageIndex(), page);
      EXPECT_TRUE(Table.Log.empty());
    }
  // The close box arrives as IDCANCEL through the dialog manager.
  answer.Boxes.clear();
  SendMessageA(Dlg(), WM_CLOSE, 0, 0);
  // The dialog manager posts the IDCANCEL command in reply to WM_CLOSE instead of handling it at
  // once, so the question appears only when messages are pumped.
  PumpMessages();
  EXPECT_EQ(answer.Boxes.size(), 1u);
  EXPECT_TRUE(IsWindowVisible(Dlg()));
}

TEST_F(WizardFrame, YesEndsTheDialog) {
  TBoxAnswerer answer(IDYES);
  Frame().SetPageIndex(3);
  Forget();
  Wizard->Command(IDCANCEL);
  EXPECT_EQ(answer.Boxes.size(), 1u);
  EXPECT_FALSE(IsWindowVisible(Dlg()));  // EndDialog hides a modeless dialog
  // A confirmed cancel closes the dialog without leaving the current page: no Leave is logged.
  EXPECT_TRUE(Table.Log.empty());
}

TEST_F(WizardFrame, TheFinishPageClosesWithoutAQuestion) {
  // No is the answer that would keep the dialog open, so an unexpected question would show in both
  // checks below.
  TBoxAnswerer answer(IDNO);
  Frame().SetPageIndex(6);
  Wizard->Command(IDCANCEL);
  EXPECT_TRUE(answer.Boxes.empty());
  EXPECT_FALSE(IsWindowVisible(Dlg()));
}

TEST_F(WizardFrame, ARunningProgressPageIsAskedBeforeTheUser) {
  // Answering No keeps the dialog alive from one case to the next.
  TBoxAnswerer answer(IDNO);
  struct {
    bool Running, Refuse;
    const char* Log;
    std::size_t Boxes;
  } cases[] = {
      {true, true, "Q5", 0},    // the page refuses: nothing more happens
      {true, false, "Q5", 1},   // it does not: the user is asked
      {false, true, "", 1},     // not running: the page is not asked
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("running ") + (c.Running ? "yes" : "no") + ", refuse " + (c.Refuse ? "yes" : "no"));
    Frame().SetPageIndex(5);
    Table.Progress().Running = c.Running;
    Table.Progress().RefuseCancel = c.Refuse;
    Forget();
    answer.Boxes.clear();
    Wizard->Command(IDCANCEL);
    EXPECT_EQ(Calls(), c.Log);
    EXPECT_EQ(answer.Boxes.size(), c.Boxes);
    EXPECT_TRUE(IsWindowVisible(Dlg()));
  }
}

// ---- The link label ---------------------------------------------------------

TEST_F(WizardFrame, LinkLabelSitsBesideTheButtonsInUnderlinedDarkBlue) {
  ASSERT_NE(Label(), nullptr);
  char cls[32] = "";
  GetClassNameA(Label(), cls, sizeof cls);
  EXPECT_STREQ(cls, "TZ_ILABEL");
  EXPECT_EQ(WindowText(Label()), "Quorvelworks");
  EXPECT_EQ(GetParent(Label()), Dlg());
  // The label is not in the template but made in code, with id 0, so the tests reach it through
  // the frame's window handle and not through Item.
  EXPECT_EQ(GetDlgCtrlID(Label()), 0);
  // The mask leaves just the three bits in question. SS_NOTIFY is the important one: without it a
  // static control lets the mouse through to its parent and would get no presses.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(Label(), GWL_STYLE)) & (WS_CHILD | WS_VISIBLE | SS_NOTIFY),
            DWORD(WS_CHILD | WS_VISIBLE | SS_NOTIFY));
  EXPECT_TRUE(IsWindowVisible(Label()));
  EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrA(Label(), GCLP_HCURSOR)), LoadCursorA(nullptr, IDC_HAND));

  HFONT font = reinterpret_cast<HFONT>(SendMessageA(Label(), WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font, Frame().LinkLabelFont());
  LOGFONTA lf = {};
  ASSERT_TRUE(GetObjectA(font, sizeof lf, &lf));
  // A negative height is the height of the characters without the internal leading. 8 points at 96
  // dots per inch are 8 * 96 / 72 = 10.67 pixels, rounded to 11.
  EXPECT_EQ(lf.lfHeight, -11);
  EXPECT_EQ(lf.lfWeight, FW_NORMAL);
  EXPECT_TRUE(lf.lfUnderline);
  EXPECT_FALSE(lf.lfItalic);
  EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");

  // 30 pixels from the left, 4 below the top of Back, sized to its text.
  RECT label, back;
  GetWindowRect(Label(), &label);
  GetWindowRect(Wizard->Item(IDC_BACK), &back);
  // A null source window means screen coordinates. The RECT is passed as two points, so both
  // corners are converted to the dialog's client area.
  MapWindowPoints(nullptr, Dlg(), reinterpret_cast<POINT*>(&label), 2);
  MapWindowPoints(nullptr, Dlg(), reinterpret_cast<POINT*>(&back), 2);
  EXPECT_EQ(label.left, 30);
  EXPECT_EQ(label.top, back.top + 4);
  SIZE extent = {};
  HDC dc = GetDC(Dlg());
  // The text has to be measured in the label's own font, since a fresh device context holds the
  // system font. The old font is selected back before the context is released.
  HGDIOBJ old = SelectObject(dc, font);
  GetTextExtentPoint32A(dc, "Quorvelworks", 12, &extent);
  SelectObject(dc, old);
  ReleaseDC(Dlg(), dc);
  // A failed measurement would leave 0 here and could agree with a label of no size.
  EXPECT_GT(extent.cx, 0);
  EXPECT_EQ(label.right - label.left, extent.cx);
  EXPECT_EQ(label.bottom - label.top, extent.cy);

  // Its colours: dark blue text on the dialog's own background.
  TPixelCanvas canvas(4, 4, RGB(255, 255, 255));
  // Marker values that the handler has to replace: if it ignored the device context, the colour 1,
  // 2, 3 and the OPAQUE mode would still be there afterwards.
  SetTextColor(canvas.DC(), RGB(1, 2, 3));
  SetBkMode(canvas.DC(), OPAQUE);
  LRESULT brush = SendMessageA(Dlg(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(canvas.DC()),
                               reinterpret_cast<LPARAM>(Label()));
  // The null brush paints nothing, so the dialog's background stays visible behind the transparent
  // text.
  EXPECT_EQ(reinterpret_cast<HGDIOBJ>(brush), GetStockObject(NULL_BRUSH));
  EXPECT_EQ(GetTextColor(canvas.DC()), RGB(0, 0, 192));
  EXPECT_EQ(GetBkMode(canvas.DC()), TRANSPARENT);
  // every other static gets the default colours
  SetTextColor(canvas.DC(), RGB(1, 2, 3));
  SetBkMode(canvas.DC(), OPAQUE);
  brush = SendMessageA(Dlg(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(canvas.DC()),
                       reinterpret_cast<LPARAM>(Wizard->Item(IDC_PAGE_TEXT)));
  EXPECT_NE(reinterpret_cast<HGDIOBJ>(brush), GetStockObject(NULL_BRUSH));
  // The default handling replaces the marker colour with the system's text colour, which shows
  // that the message was passed on and not swallowed.
  EXPECT_EQ(GetTextColor(canvas.DC()), GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(GetBkMode(canvas.DC()), OPAQUE);
}

namespace {

// Makes the test's recorder the handler of https URLs in this prefix for the
// life of the object, so that what ShellExecuteA opens can be read back.
class TUrlRecorder {
public:
  // File is built from Dir, which works because Dir is declared first and members are initialised
  // in the order of their declaration.
  TUrlRecorder() : Dir("url"), File(Dir / "opened.txt") {
    // Has to come before the new command is written; the destructor restores the previous one from
    // these values, including its registry type.
    Existed = GetRegValue(HKEY_CLASSES_ROOT, Key, "", OldType, OldCommand);
    // The shell puts the URL in place of %1. The quotes keep paths with spaces together as one
    // argument each.
    std::string command = "\"" + BinDir() + "\\url_recorder.exe\" \"" + File + "\" \"%1\"";
    // The zero is added explicitly because a string's size does not count its terminator, while
    // the data of a REG_SZ value should include it.
    SetRegValue(HKEY_CLASSES_ROOT, Key, "", REG_SZ, command + '\0');
  }
  ~TUrlRecorder() {
    // Without an earlier command the key is removed again instead of being left with the recorder
    // in it.
    if (Existed) SetRegValue(HKEY_CLASSES_ROOT, Key, "", OldType, OldCommand);
    else DeleteKeyTree(HKEY_CLASSES_ROOT, "https\\shell\\open\\command");
  }
  // The URLs opened so far, one a line.
  std::string Opened() const { return FileExists(File) ? ReadFileBytes(File) : std::string(); }

private:
  const char* Key = "https\\shell\\open\\command";
  TTempDir Dir;
  std::string File;
  bool Existed = false;
  DWORD OldType = REG_SZ;
  std::string OldCommand;
};

// Real mouse input at a point of the dialog's client area.
void MouseAt(HWND dialog, int x, int y, DWORD flags) {
  POINT p = {x, y};
  ClientToScreen(dialog, &p);
  // The button event carries no position of its own and acts where the cursor is, so the cursor
  // has to be moved first.
  SetCursorPos(p.x, p.y);
  INPUT input = {};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  SendInput(1, &input, sizeof input);
  // SendInput just queues the event; the dialog belongs to this thread and sees it when messages
  // are pumped.
  PumpMessages(30);
}

}  // namespace

TEST_F(WizardFrame, APressOnTheLabelOpensTheMakersPageAndNothingElseDoes) {
  // In place before the first press, so that a URL opened by a wrong press would be recorded too.
  TUrlRecorder recorder;
  ASSERT_NE(Label(), nullptr);
  SetForegroundWindow(Dlg());
  RECT label;
  GetWindowRect(Label(), &label);
  MapWindowPoints(nullptr, Dlg(), reinterpret_cast<POINT*>(&label), 2);
  RECT back;
  GetWindowRect(Wizard->Item(IDC_BACK), &back);
  MapWindowPoints(nullptr, Dlg(), reinterpret_cast<POINT*>(&back), 2);

  // Presses elsewhere first: beside the label, on the picture, and on the
  // Back button (released away from it, so that it is no click).
  Frame().SetPageIndex(2);
  Forget();
  // Page one was entered with Back disabled, and setting the index alone is no navigation; the
  // press has to meet a button that can react.
  EnableWindow(Wizard->Item(IDC_BACK), TRUE);
  MouseAt(Dlg(), label.right + 3, label.top + 2, MOUSEEVENTF_LEFTDOWN);
  MouseAt(Dlg(), label.right + 3, label.top + 2, MOUSEEVENTF_LEFTUP);
  MouseAt(Dlg(), 40, 40, MOUSEEVENTF_LEFTDOWN);
  MouseAt(Dlg(), 40, 40, MOUSEEVENTF_LEFTUP);
  MouseAt(Dlg(), back.left + 5, back.top + 5, MOUSEEVENTF_LEFTDOWN);
  MouseAt(Dlg(), back.left - 20, back.top - 20, MOUSEEVENTF_LEFTUP);
  EXPECT_TRUE(Table.Log.empty()) << Calls();
  // The template's controls do not notify the dialog of presses; a child
  // that does (as the label does) reports them like this. Only a left press
  // on the label counts.
  auto notify = [&](UINT button, int x, int y) {
    SendMessageA(Dlg(), WM_PARENTNOTIFY, MAKEWPARAM(button, 0), MAKELPARAM(x, y));
  };
  // These calls reach the dialog procedure directly, with client coordinates as WM_PARENTNOTIFY
  // has them. Two have the right button but the wrong place, the next two the right place but the
  // wrong button.
  notify(WM_LBUTTONDOWN, label.right + 3, label.top + 2);
  notify(WM_LBUTTONDOWN, back.left + 5, back.top + 5);
  notify(WM_RBUTTONDOWN, label.left + 3, label.top + 3);
  notify(WM_MBUTTONDOWN, label.left + 3, label.top + 3);

  // The press alone opens the page.
  MouseAt(Dlg(), label.left + 3, label.top + 3, MOUSEEVENTF_LEFTDOWN);
  // The mouse button is still down during this wait, which proves that the page opens on the press
  // and not on the release.
  EXPECT_TRUE(WaitUntil([&] { return !recorder.Opened().empty(); }, 10000));
  MouseAt(Dlg(), label.left + 3, label.top + 3, MOUSEEVENTF_LEFTUP);
  // Leaves time for a second opening caused by the release to reach the file before it is read.
  PumpMessages(300);
  // Exactly one line is expected. As the file collects what has been opened since the recorder was
  // made, this also covers the presses that had to do nothing.
  EXPECT_EQ(recorder.Opened(), std::string(MakerWebPage) + "\n");
}

// ---- The entry's wizard -----------------------------------------------------

TEST(RunWizard, OpensTheModalWizardOverTheSixPagesAndFreesThem) {
  TBoxAnswerer answer(IDYES);
  std::vector<std::string> seen;
  TInstallFlow flow;
  TWizard wizard(flow);
  // Run does not return until the dialog is closed, so the checks on the open wizard are handed to
  // a driver set up beforehand.
  TModalDriver driver(wizard, [&] {
    HWND dialog = wizard.Dialog();
    seen.push_back(WindowText(dialog));
    seen.push_back(std::to_string(wizard.PageIndex()));
    // The casts check the real type of each page and so the order of the table, from 1 to 6.
    seen.push_back(dynamic_cast<TPageWelcome*>(wizard.Page(1)) ? "welcome" : "?");
    seen.push_back(dynamic_cast<TPageSelectDelphi*>(wizard.Page(2)) ? "delphi" : "?");
    seen.push_back(dynamic_cast<TPageSelectDirectory*>(wizard.Page(3)) ? "directory" : "?");
    seen.push_back(dynamic_cast<TPageReadyForInstall*>(wizard.Page(4)) ? "ready" : "?");
    seen.push_back(dynamic_cast<TPageProgress*>(wizard.Page(5)) ? "progress" : "?");
    seen.push_back(dynamic_cast<TPageFinish*>(wizard.Page(6)) ? "finish" : "?");
    seen.push_back(GetWindow(dialog, GW_OWNER) ? "owned" : "no owner");
    seen.push_back(reinterpret_cast<TWizard*>(GetWindowLongPtrA(dialog, GWLP_USERDATA)) == &wizard ? "found" : "?");
    // Posted, not sent: the driver's callback can return before the confirmation box opens and the
    // dialog ends.
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  INT_PTR result = wizard.Run(Self());
  EXPECT_FALSE(driver.TimedOut);
  EXPECT_EQ(result, IDOK);  // the command's WParam
  EXPECT_EQ(seen, (std::vector<std::string>{"Installation Wizard for Zorvane component v" ZORV_VERSION_TEXT, "1", "welcome",
                                            "delphi", "directory", "ready", "progress", "finish", "no owner",
                                            "found"}));
  ASSERT_EQ(answer.Boxes.size(), 1u);
  EXPECT_EQ(answer.Boxes[0].Caption, "Install");
  // The range goes one beyond the table at both ends: the indexes 0 and PageCount + 1 must give
  // null like the pages that have been freed.
  for (int i = 0; i <= PageCount + 1; ++i) EXPECT_EQ(wizard.Page(i), nullptr) << i;
  EXPECT_EQ(wizard.Dialog(), nullptr) << "the dialog is gone";
}

TEST(RunWizard, ReportsADialogThatCannotBeCreated) {
  // A module without the wizard's template.
  HMODULE other = GetModuleHandleA("kernel32.dll");
  // Makes sure of the premise: if this module had such a template, the call below would open a
  // dialog instead of failing.
  ASSERT_EQ(FindResourceA(other, MAKEINTRESOURCEA(IDD_WIZARD), MAKEINTRESOURCEA(5)), nullptr);
  TBoxAnswerer answer(IDOK);
  TInstallFlow flow;
  TWizard wizard(flow);
  EXPECT_EQ(wizard.Run(other), -1);
  // The failure has to reach the flow's exit code as well, beside the -1 from Run.
  EXPECT_EQ(flow.ExitCode(), seCutShort);
  ASSERT_EQ(answer.Boxes.size(), 1u);
  EXPECT_EQ(answer.Boxes[0].Text, "Error in create dialog");
  EXPECT_EQ(answer.Boxes[0].Caption, "Error");
  EXPECT_EQ(answer.Boxes[0].Owner, nullptr);
  EXPECT_EQ(answer.Boxes[0].Buttons, (std::vector<int>{IDOK}));
  // The pages have to be freed on this path too, although no dialog existed to close.
  for (int i = 0; i <= PageCount + 1; ++i) EXPECT_EQ(wizard.Page(i), nullptr) << i;
}

TEST(RunWizard, ACancelConfirmedDuringTheRunClosesOnlyAfterTheRun) {
  TRecordingPages table;
  TWizard& wizard = table.Wizard();
  TRecordingProgress& progress = table.Progress();
  // Inside its Enter the progress page is re-entered for Cancel (answered
  // Yes) and then moves on to the finish page with a click on Next.
  progress.OnEnter = [&] {
    // Marks the page as running, so that Cancel goes to its QueryCancel before the user is asked.
    progress.Running = true;
    HWND dialog = wizard.Dialog();
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    // EndDialog on a modal dialog hides it and marks it as ended; the window is destroyed when
    // control returns to the modal loop. It must therefore still exist here, which leaves the
    // logged text without its suffix.
    table.Log.push_back("run goes on " + std::string(IsWindow(dialog) ? "" : "without dialog"));
    SendMessageA(dialog, WM_COMMAND, IDC_NEXT, 0);
    progress.Running = false;
    return 1;
  };
  TBoxAnswerer answer(IDYES);
  TModalDriver driver(wizard, [&] {
    // Four clicks lead from page 1 to page 5. The fourth does not return until the page's Enter,
    // with the cancel and the move to page 6 inside it, is through.
    for (int i = 0; i < 4; ++i) SendMessageA(wizard.Dialog(), WM_COMMAND, IDC_NEXT, 0);
  });
  // The dialog is opened here without TWizard::Run, so that it works on the recording pages. The
  // window classes have to be registered first: a dialog with a control of an unknown class is not
  // created.
  InitCommonControlsFromSystem();
  RegisterLinkLabelClass();
  INT_PTR result = DialogBoxParamA(Self(), MAKEINTRESOURCEA(IDD_WIZARD), nullptr, TWizard::DialogProc,
                                   reinterpret_cast<LPARAM>(&wizard));
  EXPECT_FALSE(driver.TimedOut);
  // The result set by the confirmed cancel survives the navigation that follows it.
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(answer.Boxes.size(), 1u);
  // The entries before these five come from the walk through pages 1 to 4.
  TCallLog tail(table.Log.end() - 5, table.Log.end());
  EXPECT_EQ(tail, (TCallLog{"Enter 5", "QueryCancel 5", "run goes on ", "Leave 5", "Enter 6"}));
}

TEST(SetupProgram, WithoutSwitchesRunsTheWizardUntilItIsCancelled) {
  TProcess setup;
  ASSERT_TRUE(setup.Start("\"" + BinDir() + "\\pkgsetup.exe\""));
  HWND wizard = WaitProcessWindow(setup.Id(), "Installation Wizard for Zorvane component v" ZORV_VERSION_TEXT);
  ASSERT_NE(wizard, nullptr);
  // Posted, because a sent message would not return until the confirmation box, which this test
  // still has to answer, was closed.
  PostMessageA(wizard, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  // #32770 is the system's class for dialogs, message boxes among them; together with the title it
  // singles out the confirmation box.
  HWND box = WaitProcessWindow(setup.Id(), "Install", 15000, "#32770");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(MessageBoxText(box), "Are you sure you want to cancel the install?");
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
  // The exit code tells a cancelled setup apart from one that could not show its dialog, which
  // ends with seCutShort.
  EXPECT_EQ(setup.Wait(15000), seCancelled);
}
