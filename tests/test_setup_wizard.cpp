// The setup program as a user meets it: pkgsetup.exe started as a process
// beside stand-in Delphi 5, Delphi 6 and C++Builder 6, its six pages driven
// with real clicks and keys, and what it installed compared with the
// headless installation of the same choice.
#include <gtest/gtest.h>

#include <windows.h>

#include <iomanip>
#include <iterator>
#include <memory>
#include <sstream>

#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UBorland.h"
#include "ide/UConst.h"
#include "script/UScriptItems.h"
#include "setup/UControlIds.h"
#include "setup/USilentSetup.h"
#include "tests/support/ZInstall.h"
#include "tests/support/ZScriptIndex.h"
#include "tests/support/ZTest.h"
#include "tests/support/ZThreeIdes.h"
#include "tests/support/ZWizardDriver.h"

using namespace ztest;

namespace {

// The captions that the list has always shown; a row added later shows its
// own after them.
const char* const Captions[] = {"Delphi 3",     "Delphi 4",     "Delphi 5",
                                "Delphi 6",     "C++Builder 4", "C++Builder 5",
                                "C++Builder 6", "Context help files", "Delphi demo projects",
                                "C++Builder demo projects"};
// List positions (and bits of CheckedMask).
enum : int { liDelphi3, liDelphi4, liDelphi5, liDelphi6, liBuilder4, liBuilder5, liBuilder6, liHelp, liDelphiDemo, liBuilderDemo };
int Bits(std::initializer_list<int> positions) {
  int mask = 0;
  for (int p : positions) mask |= 1 << p;
  return mask;
}

std::string Hex(uint32_t value) {
  std::ostringstream s;
  s << std::hex << value;
  return s.str();
}

class SetupWizard : public TThreeIdeTest {
protected:
  // Starts pkgsetup.exe and waits for its wizard.
  void StartSetup() {
    Setup = std::make_unique<TProcess>();
    ASSERT_TRUE(StartWizard(*Setup, Wizard));
  }
  // Next, and the page that it must lead to.
  void Next(const char* pageText) {
    ASSERT_TRUE(Wizard.Click(IDC_NEXT));
    ASSERT_TRUE(Wizard.WaitPageText(pageText)) << Wizard.PageText();
  }
  void Back(const char* pageText) {
    ASSERT_TRUE(Wizard.Click(IDC_BACK));
    ASSERT_TRUE(Wizard.WaitPageText(pageText)) << Wizard.PageText();
  }
  // On the selection page: exactly these items checked.
  void Choose(int mask) {
    for (int i = 0; i < InstallItemCount; ++i)
      if (Wizard.ItemChecked(i) != (((mask >> i) & 1) != 0)) {
        ASSERT_TRUE(Wizard.ToggleItem(i)) << InstallItemTable[i].Caption;
      }
    ASSERT_EQ(Wizard.CheckedMask(), mask);
  }
  // Finish, and the exit code of the run's outcome.
  void Finish(int exitCode = seInstalled) {
    ASSERT_TRUE(Wizard.Click(IDCANCEL));
    EXPECT_EQ(Setup->Wait(20000), exitCode);
  }

  TTempDir Dest{"wizard"};
  std::unique_ptr<TProcess> Setup;  // ended at the end if still running
  TWizardDriver Wizard;
};

std::string ProductValue(const char* name) {
  std::string text;
  EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, ProductRegKey, name, text)) << name;
  return text;
}

DWORD ProductNumber(const char* name) {
  DWORD value = 0;
  EXPECT_TRUE(ReadRegDword(HKEY_LOCAL_MACHINE, ProductRegKey, name, value)) << name;
  return value;
}

std::string Today() {
  char date[128] = "";
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, sizeof date);
  return date;
}

}  // namespace

TEST_F(SetupWizard, AUserInstallsThroughTheSixPagesAsTheHeadlessRunDoes) {
  const std::string folder = Dest / "My Zorvane";
  const int chosen = Bits({liDelphi5, liBuilder6, liHelp, liDelphiDemo});
  StartSetup();
  const int h = Wizard.PictureHeight();
  ASSERT_GT(h, 100);

  // Welcome.
  EXPECT_EQ(Wizard.PageText(), pagetext::Welcome);
  EXPECT_EQ(Wizard.PageTextHeight(), h);
  EXPECT_FALSE(Wizard.Enabled(IDC_BACK));
  EXPECT_TRUE(Wizard.Enabled(IDC_NEXT));
  EXPECT_EQ(Wizard.FocusId(), IDC_NEXT);
  ASSERT_NO_FATAL_FAILURE(Next(pagetext::Select));

  // The installed IDEs and the extras are proposed; the others are greyed.
  EXPECT_EQ(Wizard.PageTextHeight(), h / 3);
  EXPECT_TRUE(Wizard.Visible(IDC_CHECK_LIST));
  EXPECT_EQ(Wizard.FocusId(), IDC_CHECK_LIST);
  ASSERT_EQ(Wizard.ItemCount(), InstallItemCount);
  for (std::size_t i = 0; i < std::size(Captions); ++i) EXPECT_STREQ(InstallItemTable[i].Caption, Captions[i]);
  for (int i = 0; i < InstallItemCount; ++i) {
    const TInstallItem& item = InstallItemTable[i];
    EXPECT_EQ(Wizard.ItemText(i), item.Caption);
    // The extras, and the items of the three IDEs installed.
    EXPECT_EQ(Wizard.ItemEnabled(i), (item.ItemBit & AllChoosable) != 0) << item.Caption;
  }
  EXPECT_EQ(Wizard.CheckedMask(), Bits({liDelphi5, liDelphi6, liBuilder6, liHelp, liDelphiDemo, liBuilderDemo}));
  // A click on a greyed item changes nothing (seen once the click after it
  // has been handled).
  ASSERT_TRUE(Wizard.ClickItem(liDelphi3));
  ASSERT_TRUE(Wizard.ToggleItem(liHelp));
  EXPECT_FALSE(Wizard.ItemChecked(liDelphi3));
  // Nothing checked: no way on. One extra alone is enough.
  ASSERT_NO_FATAL_FAILURE(Choose(0));
  EXPECT_FALSE(Wizard.Enabled(IDC_NEXT));
  EXPECT_FALSE(Wizard.Click(IDC_NEXT));
  ASSERT_NO_FATAL_FAILURE(Choose(Bits({liHelp})));
  EXPECT_TRUE(Wizard.Enabled(IDC_NEXT));
  ASSERT_NO_FATAL_FAILURE(Choose(chosen));
  ASSERT_NO_FATAL_FAILURE(Next(pagetext::Folder));

  // The folder beside the first proposed IDE.
  EXPECT_EQ(Wizard.PageTextHeight(), h / 2);
  EXPECT_EQ(Wizard.Text(IDC_FOLDER_EDIT), "C:\\Program Files\\Borland\\Zorvane");
  EXPECT_EQ(Wizard.FocusId(), IDC_FOLDER_EDIT);
  for (int id : {IDC_FOLDER_EDIT, IDC_BROWSE, IDC_FOLDER_FRAME}) EXPECT_TRUE(Wizard.Visible(id)) << id;
  EXPECT_FALSE(Wizard.Visible(IDC_CHECK_LIST));
  // A folder without a drive letter is refused with a word why.
  ASSERT_TRUE(Wizard.Type(IDC_FOLDER_EDIT, "Zorvane"));
  ASSERT_TRUE(Wizard.Click(IDC_NEXT));
  std::string refusal;
  HWND owner = nullptr;
  ASSERT_TRUE(Wizard.AnswerBox("Destination Folder", IDOK, &refusal, 15000, &owner));
  EXPECT_NE(refusal.find("drive letter"), std::string::npos) << refusal;
  EXPECT_EQ(owner, Wizard.Wnd());
  EXPECT_EQ(Wizard.PageText(), pagetext::Folder);
  EXPECT_EQ(Wizard.Text(IDC_FOLDER_EDIT), "Zorvane");
  // Typed with a trailing backslash; back and forward again keep the choice
  // and the folder, without the backslash.
  ASSERT_TRUE(Wizard.Type(IDC_FOLDER_EDIT, folder + "\\"));
  ASSERT_NO_FATAL_FAILURE(Back(pagetext::Select));
  EXPECT_EQ(Wizard.CheckedMask(), chosen);
  EXPECT_FALSE(Wizard.Visible(IDC_FOLDER_EDIT));
  ASSERT_NO_FATAL_FAILURE(Next(pagetext::Folder));
  EXPECT_EQ(Wizard.Text(IDC_FOLDER_EDIT), folder);
  ASSERT_NO_FATAL_FAILURE(Next(pagetext::Ready));

  // Ready: Next is Start.
  EXPECT_EQ(Wizard.PageTextHeight(), h / 2);
  EXPECT_EQ(Wizard.Text(IDC_NEXT), "Start");
  EXPECT_EQ(Wizard.FocusId(), IDC_NEXT);
  EXPECT_FALSE(Wizard.Visible(IDC_FOLDER_EDIT));
  ASSERT_TRUE(Wizard.Click(IDC_NEXT));

  // The run: one step of the bar per item, no error.
  TWizardRun run = Wizard.RunToFinish(300000);
  ASSERT_TRUE(run.Finished);
  EXPECT_TRUE(run.ProgressTextSeen);
  EXPECT_TRUE(run.BarShown);
  EXPECT_EQ(run.Errors, std::vector<std::string>{});
  for (std::size_t i = 1; i < run.Positions.size(); ++i) EXPECT_GT(run.Positions[i], run.Positions[i - 1]);
  for (const std::string& step : run.Steps)
    EXPECT_TRUE(step == "" || step == "Creating directory" || step == "Copying file" || step == "Compiling package")
        << step;
  for (const char* step : {"Copying file", "Compiling package"})
    EXPECT_NE(std::find(run.Steps.begin(), run.Steps.end(), step), run.Steps.end()) << step;

  // Finish: only the Cancel button, now Finish, the focus and the default.
  EXPECT_EQ(Wizard.ProgressLow(), 0);
  EXPECT_EQ(Wizard.ProgressHigh(), ScriptItemCount - 1);
  EXPECT_EQ(Wizard.ProgressPos(), ScriptItemCount - 1);
  EXPECT_EQ(Wizard.PageTextHeight(), h / 2);
  for (int id : {IDC_BACK, IDC_NEXT, IDC_PROGRESS_FRAME, IDC_PROGRESS_BAR, IDC_STATUS_TEXT})
    EXPECT_FALSE(Wizard.Visible(id)) << id;
  EXPECT_EQ(Wizard.Text(IDCANCEL), "Finish");
  EXPECT_EQ(Wizard.FocusId(), IDCANCEL);
  EXPECT_TRUE(Wizard.IsDefaultButton(IDCANCEL));
  ASSERT_NO_FATAL_FAILURE(Finish());

  // The product record.
  EXPECT_EQ(ProductNumber("InstallVersions"), 0x84u);  // Delphi 5 and C++Builder 6
  EXPECT_EQ(ProductNumber("InstallItems"), static_cast<DWORD>(chosen));
  EXPECT_EQ(ProductValue("RootDir"), folder);
  EXPECT_EQ(ProductValue("Version"), ZORV_VERSION_TEXT);
  EXPECT_EQ(ProductValue("Type"), "standard edition");
  EXPECT_EQ(ProductValue("InstallDate"), Today());
  const std::string installLog = ReadFileBytes(folder + "\\install.log");
  const std::string undoLog = ReadFileBytes(folder + "\\uninst.log");
  EXPECT_NE(installLog.find("\r\nBorland products: Delphi5,CBuilder6\r\n"), std::string::npos);
  TSnapshot installed = Watched(folder).Take();
  const std::string buildLog = ReadFileBytes(folder + "\\build.log");

  // A second run proposes the previous choice and folder; it is cancelled.
  StartSetup();
  ASSERT_NO_FATAL_FAILURE(Next(pagetext::SelectAgain));
  EXPECT_EQ(Wizard.CheckedMask(), chosen);
  ASSERT_NO_FATAL_FAILURE(Next(pagetext::Folder));
  EXPECT_EQ(Wizard.Text(IDC_FOLDER_EDIT), folder);
  ASSERT_TRUE(Wizard.Click(IDCANCEL));
  ASSERT_TRUE(Wizard.AnswerBox("Install", IDYES));
  EXPECT_EQ(Setup->Wait(20000), seCancelled);
  EXPECT_EQ(TSnapshot::Diff(installed, Watched(folder).Take()), "");

  // The headless run of the same choice into the same folder gives the same.
  EXPECT_EQ(RunInstallation(folder, chosen), (std::map<int, int32_t>{}));
  ASSERT_TRUE(WriteProductRecord(ChoiceOf(folder, chosen)));
  EXPECT_EQ(ReadFileBytes(folder + "\\install.log"), installLog);
  EXPECT_EQ(ReadFileBytes(folder + "\\uninst.log"), undoLog);
  EXPECT_EQ(ReadFileBytes(folder + "\\build.log"), buildLog);
  EXPECT_EQ(TSnapshot::Diff(installed, Watched(folder).Take()), "");
}

class SetupWizardFailingBuild : public SetupWizard {
protected:
  SetupWizardFailingBuild() { D5Options.FailingBuilds = true; }
};

TEST_F(SetupWizardFailingBuild, ShowsOneBoxPerFailingItemAndGoesOn) {
  // So long that some messages do not fit the error text: the message is
  // cut, never the item number, code and id before it.
  std::string folder = Dest.Path() + "\\Destination folder with a long name ";
  folder += std::string(200 - folder.size(), 'z');
  StartSetup();
  ASSERT_NO_FATAL_FAILURE(Next(pagetext::Select));
  ASSERT_NO_FATAL_FAILURE(Choose(Bits({liDelphi5})));
  ASSERT_NO_FATAL_FAILURE(Next(pagetext::Folder));
  ASSERT_TRUE(Wizard.Type(IDC_FOLDER_EDIT, folder));
  ASSERT_NO_FATAL_FAILURE(Next(pagetext::Ready));
  ASSERT_TRUE(Wizard.Click(IDC_NEXT));
  TWizardRun run = Wizard.RunToFinish(300000);
  ASSERT_TRUE(run.Finished);
  EXPECT_EQ(Wizard.ProgressPos(), ScriptItemCount - 1);
  ASSERT_NO_FATAL_FAILURE(Finish(seItemsFailed));

  // The items that fail without a package (as the headless run shows), each
  // with its install-log line as the message.
  const struct {
    int Index;
    int32_t Code;
  } failures[] = {{ItemIndex(itDelphi5, siCompilePackage, "zorv50.dpk"), 1},
                  {ItemIndex(itDelphi5, siCheckFile, "delphi5\\zorv50.bpl"), 1},
                  {ItemIndex(itDelphi5, siCopyFile), ERROR_FILE_NOT_FOUND},
                  {ItemIndex(itDelphi5, siCompilePackage, "dclzorv50.dpk"), 1},
                  {ItemIndex(itDelphi5, siCheckFile, "delphi5\\dclzorv50.bpl"), 1},
                  {ItemIndex(itDelphi5, siRegisterPackage), ERROR_FILE_NOT_FOUND}};
  // Each failing item's line, and the lines after it that say why (they
  // follow the item's line in install.log as in the box).
  std::vector<std::string> failLines, whyLines;
  std::istringstream log(ReadFileBytes(folder + "\\install.log"));
  for (std::string line; std::getline(log, line);) {
    line.pop_back();
    if (line.find("...Fail") != std::string::npos) {
      failLines.push_back(line);
      whyLines.emplace_back();
    } else if (!failLines.empty() && (line.find("...") == std::string::npos || line.rfind("    ", 0) == 0)) {
      whyLines.back() += "\r\n" + line;
    }
  }
  ASSERT_EQ(failLines.size(), std::size(failures));
  std::vector<std::string> expected;
  bool someCut = false;
  for (std::size_t i = 0; i < failLines.size(); ++i) {
    const auto& f = failures[i];
    std::string text = "Error in ScriptItem=" + std::to_string(f.Index) + ", ErrorCode=" + Hex(f.Code) +
                       "h ScriptItemId=" + Hex(ScriptItemId(ScriptItems[f.Index])) + " with text\r\n" + failLines[i];
    if (text.size() > 263) {
      text.resize(263);  // the 264-byte buffer with its terminating zero
      someCut = true;
    }
    expected.push_back(text + whyLines[i]);
  }
  EXPECT_TRUE(someCut);
  EXPECT_EQ(run.Errors, expected);
  for (HWND owner : run.ErrorOwners) EXPECT_EQ(owner, Wizard.Wnd());
  EXPECT_EQ(ProductValue("RootDir"), folder);  // the finish page was reached
}

TEST_F(SetupWizard, CancelledOnAnyPageBeforeTheRunItEndsWithItsOwnCode) {
  // Pages 1 to 4, left by the Cancel button or by the close box; a No to
  // the question keeps the wizard open.
  const char* const pages[] = {pagetext::Welcome, pagetext::Select, pagetext::Folder, pagetext::Ready};
  for (int page = 0; page < 4; ++page) {
    for (bool closeBox : {false, true}) {
      SCOPED_TRACE(std::to_string(page + 1) + (closeBox ? " close box" : " Cancel"));
      TSnapshot before = Watched(Dest.Path()).Take();
      StartSetup();
      for (int i = 1; i <= page; ++i) ASSERT_NO_FATAL_FAILURE(Next(pages[i]));
      auto cancel = [&] {
        if (closeBox) PostMessageA(Wizard.Wnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
        else ASSERT_TRUE(Wizard.Click(IDCANCEL));
      };
      cancel();
      ASSERT_TRUE(Wizard.AnswerBox("Install", IDNO));
      EXPECT_TRUE(Setup->Running());
      cancel();
      ASSERT_TRUE(Wizard.AnswerBox("Install", IDYES));
      EXPECT_EQ(Setup->Wait(20000), seCancelled);
      EXPECT_EQ(TSnapshot::Diff(before, Watched(Dest.Path()).Take()), "");
    }
  }
}
