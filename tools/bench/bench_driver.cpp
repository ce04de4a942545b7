// The benchmark's driver, run under Wine by tools/bench.sh: times every
// subject in interleaved rounds and writes one table.
//
//   bench-driver ROUNDS TABLE [--against LABEL BIN] [--nsis LABEL OFF ON]
//
// This build's programs are those beside the driver; --against names the
// folder of a reference build's pkgsetup.exe and unqnw.exe, which are timed
// in the same rounds (LABEL heads their columns). Each round runs, one after
// the other, each build's programs in turn:
//   - pkgsetup.exe /X, the limit writer, the empty program and the two NSIS
//     installers (when given), each writing into an emptied folder;
//   - pkgsetup.exe /SILENT of the full installation into the stand-in IDEs
//     (what it proposes: every IDE found and the three extras) and
//     unqnw.exe /SILENT of it;
//   - the same installation through the wizard (from the Start click to the
//     finish page), the uninstaller on its facts alone, and its removal
//     through the uninstaller's dialog (from the Start click to the end of
//     its process, which is not polled meanwhile: polling another process's
//     windows advances Wine's tick count there and shortens its 50 ms
//     pauses);
//   - unqnw.exe /SILENT on undo logs of 100, 1,000 and 10,000 records: file
//     records, as the installation writes them, of files that are there;
//   - this build's unqnw.exe /SILENT of the full installation with 1,000,
//     3,000 and 10,000 of the user's files in its folder;
//   - three 50 ms pauses as the uninstaller's dialog makes them.
// Sizes are read from the files. Exit code 0 when every run did what it
// should.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/UHandles.h"
#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UConst.h"
#include "setup/UControlIds.h"
#include "tests/support/ZInstall.h"
#include "tests/support/ZTest.h"
#include "tests/support/ZUndoLog.h"
#include "tests/support/ZWizardDriver.h"
#include "undo/UScriptOpcodes.h"
#include "undo/UUndoLog.h"
#include "undo/UnDo.h"
#include "uninstall/UUninstallIds.h"
#include "uninstall/UUninstallProgress.h"

using namespace ztest;

namespace {

const char WorkDir[] = "C:\\ztest-bench";               // every program's current folder
const char OutDir[] = "C:\\ztest-bench\\out";           // where the extractions write
const char InstallDir[] = "C:\\ztest-bench\\install";   // the installations' destination
const char EmptyLogDir[] = "C:\\ztest-bench\\empty";    // an uninstaller with nothing to replay
const char RecordsDir[] = "C:\\ztest-bench\\records";   // the made-up logs and their files
const char BenchUninstallKey[] = "zorvane-bench";        // the made-up logs' entry, which is never made
constexpr double RecordPauseMs = TDialogProgress::RecordPauseMs;
constexpr DWORD RunTimeoutMs = 600000;

// The sizes of the growth rows: records of a log, and the user's files left.
const std::size_t RecordCounts[] = {100, 1000, 10000};
const std::size_t UserFileCounts[] = {1000, 3000, 10000};

bool Failed = false;
std::vector<std::string> Notes;

void Say(const std::string& text) {
  std::fputs((text + "\n").c_str(), stdout);
  std::fflush(stdout);
}

void Fail(const std::string& why) {
  Say("bench: " + why);
  Failed = true;
}

// Something that the table's reader must know, which is no failure.
void Note(const std::string& text) {
  Say("bench: " + text);
  Notes.push_back(text);
}

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

long long FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The number and the total size of the files below a folder.
struct TTree {
  std::size_t Files = 0;
  long long Bytes = 0;
  bool operator==(const TTree& o) const { return Files == o.Files && Bytes == o.Bytes; }
};

TTree TreeOf(const std::string& folder) {
  TTree tree;
  for (const std::string& file : ListFiles(folder)) {
    ++tree.Files;
    tree.Bytes += FileSize(folder + "\\" + file);
  }
  return tree;
}

std::string Thousands(long long n) {
  std::string digits = std::to_string(n < 0 ? -n : n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return (n < 0 ? "-" : "") + out;
}

std::string Fixed(double value, int decimals = 1) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// ---- Programs ----------------------------------------------------------------

// A build whose programs are timed: this one, or the reference.
struct TBuild {
  std::string Label;
  std::string Bin;  // its pkgsetup.exe and unqnw.exe
  int Column;       // of its times in the rows: 0 for this build, 1 for the reference
  std::string Program(const char* name) const { return Bin + "\\" + name; }
};

// A program run to its end without being looked at.
struct TRun {
  bool Ended = false;  // it ended in time
  DWORD Code = 0;
  double Ms = 0;       // from its start to its end
};

TRun RunTimed(const std::string& commandLine) {
  TRun run;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION info = {};
  std::string cmd = commandLine;
  double start = Now();
  if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, WorkDir, &si, &info)) {
    Fail("cannot start " + commandLine);
    return run;
  }
  THandle process(info.hProcess), thread(info.hThread);
  DWORD waited = WaitForSingleObject(process.Get(), RunTimeoutMs);
  run.Ms = Now() - start;
  if (waited != WAIT_OBJECT_0) {
    TerminateProcess(process.Get(), 99);
    WaitForSingleObject(process.Get(), 5000);
    Fail(commandLine + " did not end");
    return run;
  }
  GetExitCodeProcess(process.Get(), &run.Code);
  run.Ended = true;
  return run;
}

// Runs a program that must end with code 0; false (and the run noted as
// failed) when it did not.
bool RunToSuccess(const std::string& commandLine, TRun& run) {
  run = RunTimed(commandLine);
  if (!run.Ended) return false;
  if (run.Code != 0) Fail(commandLine + " ended with " + std::to_string(run.Code));
  return run.Code == 0;
}

// ---- Rows ------------------------------------------------------------------

// What a row's cell of the reference build holds.
enum TReferenceCell {
  rcBlank,  // not a program of the builds (the limit writer, NSIS, a pause)
  rcTimed,  // timed for the reference too
  rcNone,   // the reference cannot do it: "—"
};

// One row of the table: its times in ms over the rounds for this build [0]
// and the reference [1], and how its note compares it.
struct TRow {
  explicit TRow(std::string label = "", TReferenceCell reference = rcTimed)
      : Label(std::move(label)), Reference(reference) {}
  std::string Label;
  TReferenceCell Reference;
  std::vector<double> Times[2];
  // The note: the median against the limit writer's; against the row above
  // (Growth) for this row's Count of Unit against that row's; against the
  // sum of the pauses in the row Pauses.
  const TRow* Limit = nullptr;
  const TRow* Growth = nullptr;
  std::size_t Count = 0;
  const char* Unit = "";
  const TRow* Pauses = nullptr;
};

// The rows of the growth of a removal, one per count.
struct TGrowthRows {
  std::vector<TRow> Rows;
  TGrowthRows(const TGrowthRows&) = delete;  // its rows point at each other
  TGrowthRows& operator=(const TGrowthRows&) = delete;
  // Labelled "<label><count> <what>", noted per unit.
  TGrowthRows(const char* label, const char* what, const char* unit, const std::size_t* counts, std::size_t n,
              TReferenceCell ref) {
    for (std::size_t i = 0; i < n; ++i) {
      TRow row;
      row.Label = std::string(label) + Thousands(static_cast<long long>(counts[i])) + " " + what;
      row.Reference = ref;
      row.Count = counts[i];
      row.Unit = unit;
      Rows.push_back(row);
    }
    for (std::size_t i = 1; i < n; ++i) Rows[i].Growth = &Rows[i - 1];
  }
};

// One file whose size the table shows, for each build.
struct TSizeRow {
  std::string Label;
  std::string File[2];
  bool Packs;  // its overhead is its size minus the payload; none is shown otherwise
};

// ---- Subjects ----------------------------------------------------------------

// An extraction: a program that writes the payload into OutDir.
struct TExtraction {
  TRow* Row;
  int Build;  // the column it is timed in
  std::string CommandLine;
  const TTree* Expected;  // what it must write; null: nothing (the empty program)
};

// Runs one extraction into the emptied folder; its time from the start of
// the process to its end.
void RunExtraction(const TExtraction& subject) {
  RemoveTree(OutDir);
  MakeDirs(OutDir);
  TProcess process;
  double start = Now();
  if (!process.Start(subject.CommandLine, OutDir)) return Fail("cannot start " + subject.CommandLine);
  int code = process.Wait(120000);
  double end = Now();
  if (code != 0) return Fail(subject.CommandLine + " ended with " + std::to_string(code));
  TTree written = TreeOf(OutDir);
  if (subject.Expected && !(written == *subject.Expected))
    return Fail(subject.Row->Label + " wrote " + std::to_string(written.Files) + " files of " +
                Thousands(written.Bytes) + " bytes, pkgsetup.exe /X " + std::to_string(subject.Expected->Files) +
                " of " + Thousands(subject.Expected->Bytes));
  subject.Row->Times[subject.Build].push_back(end - start);
}

// What pkgsetup.exe /X of a build writes.
TTree PayloadOf(const TBuild& build) {
  RemoveTree(OutDir);
  MakeDirs(OutDir);
  if (RunProcess(Quoted(build.Program("pkgsetup.exe")) + " /X", OutDir, 120000) != 0)
    Fail(build.Label + ": pkgsetup.exe /X failed");
  return TreeOf(OutDir);
}

// No installation, no product registration and no runtime package in the
// system folder are left from a run before (a reference build's removal
// leaves its packages there, which the next installation would count as
// another program's): every installation starts as the first one on the
// machine.
void Clean() {
  RemoveTree(InstallDir);
  RemoveInstallationTraces();
}

bool ProductRecordGone(const std::string& what) {
  std::string left;
  if (!ReadRegString(HKEY_LOCAL_MACHINE, ProductRegKey, "RootDir", left)) return true;
  Fail(what + " left the product record");
  return false;
}

// The full installation by pkgsetup.exe /SILENT into InstallDir.
bool InstallSilently(const TBuild& build, TRow* row) {
  Clean();
  TRun run;
  if (!RunToSuccess(Quoted(build.Program("pkgsetup.exe")) + " /SILENT /DIR=" + InstallDir, run)) return false;
  if (row) row->Times[build.Column].push_back(run.Ms);
  return true;
}

// unqnw.exe /SILENT of the installation in InstallDir, as the entry's
// QuietUninstallString starts it.
bool RemoveSilently(const TBuild& build, TRow& row) {
  std::string folder = InstallDir;
  TRun run;
  if (!RunToSuccess(Quoted(folder + "\\unqnw.exe") + " /SILENT " + Quoted(folder + "\\uninst.log"), run)) return false;
  if (!ProductRecordGone(build.Label + ": unqnw.exe /SILENT")) return false;
  row.Times[build.Column].push_back(run.Ms);
  return true;
}

// ---- The wizard and the uninstaller's dialog ----------------------------------

bool NextPage(const TWizardDriver& wizard, const char* pageText) {
  if (!wizard.Click(IDC_NEXT) || !wizard.WaitPageText(pageText)) {
    Fail("the wizard did not show the next page; it shows:\n" + wizard.PageText());
    return false;
  }
  return true;
}

// An undo log split into the facts at its beginning and the records that
// the uninstaller replays after them (in either direction, the same set).
struct TLogParts {
  std::vector<TUndoRecord> Facts;  // the fact records
  std::size_t Records = 0;
  std::size_t Steps = 0;  // the records that are steps of their own (UndoRecordIsStep)

  // The facts alone, as a log in folder: its destination fact names it, so
  // that the uninstaller takes it as a log of its own folder.
  std::string FactsIn(const std::string& folder) const {
    std::string data = UndoLogMagic;
    for (TUndoRecord fact : Facts) {
      if (fact.Value == ufRootPath) fact.Text = folder;
      data += EncodeUndoRecord(fact);
    }
    return data;
  }
};

TLogParts SplitLog(const std::string& log) {
  TLogParts parts;
  std::string data = ReadFileBytes(log);
  if (!HasUndoLogMagic(data)) return parts;
  std::size_t end = EndOfWholeRecords(data), at = UndoLogMagicSize, length = 0;
  bool facts = true;
  TUndoRecord record;
  while (at < end && ReadUndoRecordAt(data, at, end, record, length)) {
    if (facts && record.Opcode() != siUndoInfo) facts = false;
    at += length;
    if (facts) {
      parts.Facts.push_back(record);
    } else {
      ++parts.Records;
      parts.Steps += UndoRecordIsStep(record);
    }
  }
  return parts;
}

// The records after which the dialog pauses: this build's, the records that
// are steps of their own; a reference's, every record it replays (as before
// the pause went to the steps alone).
std::size_t PacedRecords(const TLogParts& log, const TBuild& build) {
  return build.Column == 0 ? log.Steps : log.Records;
}

// The same installation through the wizard's pages into InstallDir, timed
// from the Start click to the finish page.
bool InstallThroughWizard(const TBuild& build, TRow& row) {
  Clean();
  TProcess setup;
  if (!setup.Start(Quoted(build.Program("pkgsetup.exe")), WorkDir)) {
    Fail("cannot start pkgsetup.exe");
    return false;
  }
  TWizardDriver wizard;
  if (!wizard.Attach(setup.Id()) || !wizard.WaitPageText(pagetext::Welcome)) {
    Fail("the wizard did not open");
    return false;
  }
  if (!NextPage(wizard, pagetext::Select) || !NextPage(wizard, pagetext::Folder)) return false;
  if (!wizard.Type(IDC_FOLDER_EDIT, InstallDir)) {
    Fail("the destination could not be typed");
    return false;
  }
  if (!NextPage(wizard, pagetext::Ready)) return false;
  double start = Now();
  if (!wizard.Click(IDC_NEXT)) {
    Fail("the Start button cannot be pressed");
    return false;
  }
  TWizardRun run = wizard.RunToFinish(RunTimeoutMs);
  double end = Now();
  for (const std::string& error : run.Errors) Fail("an error box during the installation:\n" + error);
  if (!run.Finished) {
    Fail("the finish page did not appear");
    return false;
  }
  if (!wizard.Click(IDCANCEL) || setup.Wait(30000) != 0) {
    Fail("pkgsetup.exe did not end after Finish");
    return false;
  }
  if (run.Errors.empty()) row.Times[build.Column].push_back(end - start);
  return true;
}

// Where the uninstaller writes the list of what it left: beside the log, or
// in the temporary-files folder when the log's folder is gone.
std::vector<std::string> LeftLists(const std::string& folder) {
  return {folder + "\\" + UninstallLeftName, FixedFolder(bfTemp) + UninstallLeftName};
}

bool AnyFileExists(const std::vector<std::string>& files) {
  return std::any_of(files.begin(), files.end(), [](const std::string& f) { return FileExists(f); });
}

// A window's text as lines of a note, each indented, none empty.
std::string Indented(const std::string& text) {
  std::string lines, line;
  for (char c : text + "\n") {
    if (c == '\r') continue;
    if (c != '\n') {
      line += c;
      continue;
    }
    if (!line.empty()) lines += "\n    " + line;
    line.clear();
  }
  return lines;
}

// The dialog after a replay that left something: it says what until Close.
// Reads its text, clicks Close and waits for the end.
std::string CloseLeftDialog(TProcess& uninstaller, HWND window) {
  HWND close = GetDlgItem(window, IDC_UNINSTALL_CANCEL);
  WaitUntil([&] { return !uninstaller.Running() || (WindowText(close) == "&Close" && IsWindowEnabled(close)); },
            60000);
  std::string text = WindowText(GetDlgItem(window, IDC_UNINSTALL_TEXT));
  PostMessageA(close, BM_CLICK, 0, 0);
  if (uninstaller.Wait(60000) < 0) Fail("the uninstaller did not end after Close");
  return text;
}

// The uninstaller's dialog on folder's uninst.log, started as Add/Remove
// Programs starts it (with a current folder outside the installation, which
// the removal could not take otherwise): the time from the Start click to
// the end of its process, or a negative value when it did not run as it
// should or its dialog stayed open.
double RunUninstallerDialog(const TBuild& build, const std::string& folder, const std::string& round) {
  std::vector<std::string> leftLists = LeftLists(folder);
  for (const std::string& list : leftLists) DeleteFileA(list.c_str());
  TProcess uninstaller;
  if (!uninstaller.Start(Quoted(folder + "\\unqnw.exe") + " " + Quoted(folder + "\\uninst.log"), WorkDir)) {
    Fail("cannot start unqnw.exe");
    return -1;
  }
  HWND window = WaitProcessWindow(uninstaller.Id(), "", 30000, "#32770");
  HWND start = window ? GetDlgItem(window, IDC_UNINSTALL_START) : nullptr;
  if (!start || !IsWindowVisible(start) || !IsWindowEnabled(start)) {
    Fail(build.Label + ": no Start button in the uninstaller");
    return -1;
  }
  std::string title = std::string("Uninstall for ") + ProductTitle + " v" + ProductVersion;
  if (build.Column == 0 && WindowText(window) != title) Fail("the uninstaller's title is \"" + WindowText(window) + "\"");
  double begin = Now();
  PostMessageA(start, BM_CLICK, 0, 0);
  // Only the process handle from here on, no window of it: the list of what
  // the replay left, written when it is over, tells a dialog that stays open.
  for (;;) {
    DWORD waited = WaitForSingleObject(uninstaller.Handle(), 5000);
    if (waited == WAIT_OBJECT_0) return Now() - begin;
    if (AnyFileExists(leftLists)) break;
    if (Now() - begin > RunTimeoutMs) {
      Fail(build.Label + ": the uninstaller did not end");
      return -1;
    }
  }
  std::string text = CloseLeftDialog(uninstaller, window);
  Note("round " + round + ", " + build.Label + ": the uninstaller's dialog stayed open after its replay and was " +
       "closed; its time is left out. It said:" + Indented(text));
  return -1;
}

// The uninstaller on the installation's facts without its records: what a
// removal costs besides them (the IDEs' detection, the dialog's end, the
// process's).
double UninstallNothing(const TBuild& build, TRow& row, const TLogParts& log, const std::string& round) {
  RemoveTree(EmptyLogDir);
  MakeDirs(EmptyLogDir);
  CopyFileA((std::string(InstallDir) + "\\unqnw.exe").c_str(), (std::string(EmptyLogDir) + "\\unqnw.exe").c_str(),
            FALSE);
  WriteFileBytes(std::string(EmptyLogDir) + "\\uninst.log", log.FactsIn(EmptyLogDir));
  double time = RunUninstallerDialog(build, EmptyLogDir, round);
  if (time >= 0) row.Times[build.Column].push_back(time);
  return time;
}

// The rows of a removal through the dialog.
struct TDialogRows {
  TRow Wizard, Dialog, Pauses, Nothing, PerRecord;
};

// The removal of the wizard's installation through the dialog; per
// replayed record, the time beyond the dialog's pauses and its cost without
// records.
void RemoveThroughDialog(const TBuild& build, TDialogRows& rows, const std::string& round) {
  TLogParts log = SplitLog(std::string(InstallDir) + "\\uninst.log");
  if (log.Records == 0) return Fail("no records to replay in " + std::string(InstallDir) + "\\uninst.log");
  double fixedCost = UninstallNothing(build, rows.Nothing, log, round);
  double time = RunUninstallerDialog(build, InstallDir, round);
  if (time < 0 || !ProductRecordGone(build.Label + ": the uninstaller's dialog")) return;
  rows.Dialog.Times[build.Column].push_back(time);
  double pauses = static_cast<double>(PacedRecords(log, build)) * RecordPauseMs;
  rows.Pauses.Times[build.Column].push_back(pauses);
  if (fixedCost >= 0)
    rows.PerRecord.Times[build.Column].push_back((time - fixedCost - pauses) / static_cast<double>(log.Records));
}

// What a 50 ms pause made as the uninstaller makes it (GetTickCount,
// Sleep(1)) lasts here, undisturbed.
void TimePause(TRow& row) {
  double start = Now();
  DWORD ticks = GetTickCount();
  while (GetTickCount() - ticks < static_cast<DWORD>(RecordPauseMs)) Sleep(1);
  row.Times[0].push_back(Now() - start);
}

// ---- The removal's growth ----------------------------------------------------------

// The size of each file made here: about that of a payload file.
constexpr int FileSizeBytes = 1024;

std::string NumberedName(const char* stem, std::size_t i) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%05u.txt", stem, static_cast<unsigned>(i));
  return name;
}

// Makes the files <stem><first> .. <stem><last> (NumberedName) in folder.
// Wine looks through a whole folder for every file that a program creates
// in it, which makes 10,000 files take about 13 s: they are written from
// the Linux side, by a shell started through Wine, whose end a marker beside
// the folder tells. Where that does not work, one by one.
void MakeFiles(const std::string& folder, const char* stem, std::size_t first, std::size_t last) {
  const std::string marker = folder + ".made";
  DeleteFileA(marker.c_str());
  std::string command = "\\\\?\\unix\\bin\\sh -c \"seq -f " + std::string(stem) + "%05g.txt " + std::to_string(first) +
                        " " + std::to_string(last) + " | while read f; do printf %" + std::to_string(FileSizeBytes) +
                        "s z >$f; done; : >../" + marker.substr(marker.rfind('\\') + 1) + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION info = {};
  if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &info)) {
    THandle process(info.hProcess), thread(info.hThread);
    // A Linux process's handle cannot be waited for.
    if (WaitUntil([&] { return FileExists(marker); }, 60000)) {
      DeleteFileA(marker.c_str());
      return;
    }
  }
  const std::string bytes(FileSizeBytes, 'z');
  for (std::size_t i = first; i <= last; ++i) WriteFileBytes(folder + "\\" + NumberedName(stem, i), bytes);
}

// An undo log of count records, as an installation writes them: the facts,
// the destination's folder record and count - 1 file records of payload
// files in it.
std::string RecordsLog(std::size_t count) {
  constexpr int32_t resource = 16;  // the payload resource that a file record names (readme.txt)
  TUndoLogBuilder log;
  log.Facts(RecordsDir, BenchUninstallKey).Add(siCreateDirectory, 0, bfRootPath, "");
  for (std::size_t i = 1; i < count; ++i) log.Add(siExtractFile, resource, bfRootPath, NumberedName("file", i));
  return log.Bytes;
}

// Each build's unqnw.exe /SILENT on the log of count records, with the
// files that it names in the folder: everything goes.
void RemoveRecords(const TBuild& build, TRow& row, const std::string& log, std::size_t count) {
  RemoveTree(RecordsDir);
  MakeDirs(RecordsDir);
  MakeFiles(RecordsDir, "file", 1, count - 1);
  WriteFileBytes(std::string(RecordsDir) + "\\uninst.log", log);
  TRun run;
  if (!RunToSuccess(Quoted(build.Program("unqnw.exe")) + " /SILENT " + Quoted(std::string(RecordsDir) + "\\uninst.log"),
                    run))
    return;
  if (DirExists(RecordsDir))
    return Fail(build.Label + ": the removal of " + Thousands(static_cast<long long>(count)) + " records left " +
                std::to_string(ListFiles(RecordsDir).size()) + " files");
  row.Times[build.Column].push_back(run.Ms);
}

// This build's unqnw.exe /SILENT of the full installation with count of the
// user's files in its folder, which stay, listed.
void RemoveWithUserFiles(const TBuild& build, TRow& row, std::size_t count) {
  if (!InstallSilently(build, nullptr)) return;
  MakeFiles(InstallDir, "user", 1, count);
  std::string folder = InstallDir;
  TRun run;
  if (!RunToSuccess(Quoted(folder + "\\unqnw.exe") + " /SILENT " + Quoted(folder + "\\uninst.log"), run)) return;
  std::size_t kept = 0;
  for (const std::string& file : ListFiles(folder)) kept += file.compare(0, 4, "user") == 0;
  if (kept != count || !FileExists(folder + "\\" + UninstallLeftName))
    return Fail("the removal kept " + std::to_string(kept) + " of the user's " + std::to_string(count) +
                " files, or listed none");
  row.Times[0].push_back(run.Ms);
}

// ---- The table ----------------------------------------------------------------

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The width of a text as it shows: UTF-8's continuation bytes take none.
std::size_t Width(const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string Pad(const std::string& text, std::size_t width, bool right = false) {
  std::size_t shown = Width(text);
  if (shown >= width) return text;
  std::string fill(width - shown, ' ');
  return right ? fill + text : text + fill;
}

constexpr std::size_t LabelWidth = 52, CellWidth = 9;

// A build's three cells of a row: median, min, max.
std::string TimeCells(const TRow& row, int build) {
  const std::vector<double>& t = row.Times[build];
  if (build == 1 && row.Reference == rcBlank) return Pad("", 3 * CellWidth);
  if (build == 1 && row.Reference == rcNone) return Pad("—", CellWidth, true) + Pad("", 2 * CellWidth);
  if (t.empty()) return Pad("(no run)", CellWidth, true) + Pad("", 2 * CellWidth);
  return Pad(Fixed(Median(t)), CellWidth, true) + Pad(Fixed(*std::min_element(t.begin(), t.end())), CellWidth, true) +
         Pad(Fixed(*std::max_element(t.begin(), t.end())), CellWidth, true);
}

bool HasTimes(const TRow& row, int build) { return !row.Times[build].empty(); }

std::string Ratio(double value) { return "×" + Fixed(value, 2); }

// The row's median against the one it is compared with, for one build.
std::string NoteFor(const TRow& row, int build) {
  if (!HasTimes(row, build)) return "";
  double median = Median(row.Times[build]);
  if (row.Limit && HasTimes(*row.Limit, 0)) return Ratio(median / Median(row.Limit->Times[0]));
  if (row.Growth && HasTimes(*row.Growth, build))
    return Ratio(median / Median(row.Growth->Times[build])) + " for " +
           Ratio(static_cast<double>(row.Count) / static_cast<double>(row.Growth->Count));
  if (row.Pauses && HasTimes(*row.Pauses, build)) return Ratio(median / Median(row.Pauses->Times[build]));
  return "";
}

// The note of a row: its figure for this build, then the reference's.
std::string RowNote(const TRow& row, const TBuild* reference) {
  std::string ours = NoteFor(row, 0);
  if (ours.empty()) return "";
  std::string note = ours + (row.Limit ? " the limit" : row.Growth ? std::string(" ") + row.Unit : " its pauses");
  std::string theirs = reference && row.Reference == rcTimed ? NoteFor(row, 1) : "";
  if (!theirs.empty()) note += " (" + reference->Label + " " + theirs + ")";
  return note;
}

std::string Header(int rounds, const TBuild* reference) {
  std::string columns = Pad("median", CellWidth, true) + Pad("min", CellWidth, true) + Pad("max", CellWidth, true);
  std::string t = Pad("time in ms, " + std::to_string(rounds) + " rounds", LabelWidth);
  t += Pad("this build", 3 * CellWidth, true);
  if (reference) t += Pad(reference->Label, 3 * CellWidth, true);
  t += "\n" + Pad("", LabelWidth) + columns;
  if (reference) t += columns + Pad("ratio", CellWidth, true);
  return t + "\n";
}

std::string TimeLine(const TRow& row, const TBuild* reference) {
  std::string line = Pad(row.Label, LabelWidth) + TimeCells(row, 0);
  if (reference) {
    line += TimeCells(row, 1);
    bool both = row.Reference == rcTimed && HasTimes(row, 0) && HasTimes(row, 1);
    line += Pad(both ? Fixed(Median(row.Times[0]) / Median(row.Times[1]), 2) : "", CellWidth, true);
  }
  std::string note = RowNote(row, reference);
  if (!note.empty()) line += "  " + note;
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line + "\n";
}

// The table of times: groups of rows, a blank line between them.
std::string TimeTable(const std::vector<std::vector<const TRow*>>& groups, int rounds, const TBuild* reference) {
  std::string t = Header(rounds, reference);
  for (const std::vector<const TRow*>& group : groups) {
    t += "\n";
    for (const TRow* row : group) t += TimeLine(*row, reference);
  }
  return t;
}

std::string SizeCells(const std::string& file, bool packs, const TTree& payload) {
  if (file.empty()) return Pad("", 2 * (CellWidth + 3));
  long long size = FileSize(file);
  return Pad(Thousands(size), CellWidth + 3, true) +
         Pad(packs ? Thousands(size - payload.Bytes) : "", CellWidth + 3, true);
}

std::string SizeTable(const std::vector<TSizeRow>& rows, const TTree* payload, const TBuild* reference) {
  std::string columns = Pad("size", CellWidth + 3, true) + Pad("overhead", CellWidth + 3, true);
  std::string t = Pad("file in bytes", LabelWidth) + Pad("this build", 2 * (CellWidth + 3), true);
  if (reference) t += Pad(reference->Label, 2 * (CellWidth + 3), true);
  t += "\n" + Pad("", LabelWidth) + columns + (reference ? columns : "") + "\n";
  for (const TSizeRow& row : rows) {
    std::string line = Pad(row.Label, LabelWidth) + SizeCells(row.File[0], row.Packs, payload[0]);
    if (reference) line += SizeCells(row.File[1], row.Packs, payload[1]);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    t += line + "\n";
  }
  return t;
}

// ---- The run --------------------------------------------------------------------

struct TOptions {
  int Rounds = 0;
  std::string TableFile;
  bool HasReference = false;
  TBuild Reference;
  bool HasNsis = false;
  std::string NsisLabel, NsisOff, NsisOn;
};

bool ParseOptions(int argc, char** argv, TOptions& options) {
  if (argc < 3) return false;
  options.Rounds = std::max(1, std::atoi(argv[1]));
  options.TableFile = argv[2];
  for (int i = 3; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--against" && i + 2 < argc) {
      options.HasReference = true;
      options.Reference = {argv[i + 1], argv[i + 2], 1};
      i += 2;
    } else if (option == "--nsis" && i + 3 < argc) {
      options.HasNsis = true;
      options.NsisLabel = argv[i + 1];
      options.NsisOff = argv[i + 2];
      options.NsisOn = argv[i + 3];
      i += 3;
    } else {
      return false;
    }
  }
  return true;
}

std::string Footnotes(const TTree& payload, const TOptions& options) {
  std::string t;
  t += "\npayload: the " + std::to_string(payload.Files) + " files that pkgsetup.exe /X writes, " +
       Thousands(payload.Bytes) + " bytes; overhead = size - payload.\n";
  if (options.HasReference)
    t += "ratio: this build's median over " + options.Reference.Label + "'s; in parentheses " +
         options.Reference.Label + "'s own figure.\n";
  t += "the limit: the median over the limit writer's median.\n";
  t += "growth: the median over the row above's, for the count's growth (linear: the same ratio).\n";
  t += "its pauses: the dialog's time over the records it paced × " + Fixed(RecordPauseMs, 0) +
       " ms (this build: the steps of their own, not the files and packages inside a folder;\n  a reference: every " +
       "record it replays); Wine's tick count moves in steps of about 16 ms, so such a pause lasts longer here (last row).\n";
  t += "per record = (Start to its end - the same without records - its pauses) / records.\n";
  if (options.HasReference)
    t += "—: not measured for " + options.Reference.Label +
         ", whose removal deletes the user's files with the folder (not the same work).\n";
  for (const std::string& note : Notes) t += "note: " + note + "\n";
  return t;
}

// Every row of the table, and the rounds that time them.
class TBench {
public:
  explicit TBench(const TOptions& options);
  TBench(const TBench&) = delete;  // the rows point at each other
  TBench& operator=(const TBench&) = delete;

  void RunRound(int round);
  void CleanUp() const;
  std::string Table() const;

private:
  TOptions Options;
  TBuild Ours;
  const TBuild* Reference;
  std::vector<const TBuild*> Builds;
  TRow SetupX, Limit, Empty, NsisOff, NsisOn;
  TRow SilentSetup, SilentRemoval;
  TDialogRows Dialog;
  TGrowthRows Records, UserFiles;
  TRow Pause;
  TTree Payload[2];
  std::vector<TExtraction> Extractions;
  std::vector<std::string> RecordLogs;

  void AddExtractions();
  std::vector<TSizeRow> SizeRows() const;
};

TBench::TBench(const TOptions& options)
    : Options(options),
      Ours{"this build", BinDir(), 0},
      Reference(Options.HasReference ? &Options.Reference : nullptr),
      SetupX("pkgsetup.exe /X"),
      Limit("limit writer (bench-limit.exe)", rcBlank),
      Empty("empty program (bench-empty.exe)", rcBlank),
      NsisOff(Options.NsisLabel + ", compression off", rcBlank),
      NsisOn(Options.NsisLabel + ", LZMA solid", rcBlank),
      SilentSetup("pkgsetup.exe /SILENT, full installation, 3 IDEs"),
      SilentRemoval("unqnw.exe /SILENT of it"),
      Dialog{TRow("wizard: the same, Start to the finish page"),
             TRow("uninstaller's dialog: the same, Start to its end"),
             TRow("  its pauses: records it paced × 50 ms"),
             TRow("uninstaller's dialog: no records, Start to its end"),
             TRow("  per record, beyond its pauses")},
      Records("unqnw.exe /SILENT, log of ", "records", "records", RecordCounts, 3, rcTimed),
      UserFiles("unqnw.exe /SILENT, ", "of the user's files left", "files", UserFileCounts, 3, rcNone),
      Pause("a 50 ms GetTickCount pause, undisturbed", rcBlank) {
  Builds.push_back(&Ours);
  if (Reference) Builds.push_back(Reference);
  SetupX.Limit = NsisOff.Limit = NsisOn.Limit = &Limit;
  Dialog.Dialog.Pauses = &Dialog.Pauses;
  // What /X writes is the payload that every packer carries.
  Payload[0] = PayloadOf(Ours);
  if (Reference) Payload[1] = PayloadOf(*Reference);
  Say("payload: " + std::to_string(Payload[0].Files) + " files, " + Thousands(Payload[0].Bytes) + " bytes");
  AddExtractions();
  for (std::size_t count : RecordCounts) RecordLogs.push_back(RecordsLog(count));
}

void TBench::AddExtractions() {
  Extractions.push_back({&SetupX, 0, Quoted(Ours.Program("pkgsetup.exe")) + " /X", &Payload[0]});
  if (Reference) Extractions.push_back({&SetupX, 1, Quoted(Reference->Program("pkgsetup.exe")) + " /X", &Payload[1]});
  Extractions.push_back({&Limit, 0, Quoted(Ours.Program("bench-limit.exe")), &Payload[0]});
  Extractions.push_back({&Empty, 0, Quoted(Ours.Program("bench-empty.exe")), nullptr});
  if (!Options.HasNsis) return;
  // /D= comes last and unquoted, as NSIS wants it.
  Extractions.push_back({&NsisOff, 0, Quoted(Options.NsisOff) + " /S /D=" + OutDir, &Payload[0]});
  Extractions.push_back({&NsisOn, 0, Quoted(Options.NsisOn) + " /S /D=" + OutDir, &Payload[0]});
}

void TBench::RunRound(int round) {
  double start = Now();
  std::string name = std::to_string(round);
  for (const TExtraction& subject : Extractions) RunExtraction(subject);
  for (const TBuild* build : Builds)
    if (InstallSilently(*build, &SilentSetup)) RemoveSilently(*build, SilentRemoval);
  for (const TBuild* build : Builds)
    if (InstallThroughWizard(*build, Dialog.Wizard)) RemoveThroughDialog(*build, Dialog, name);
  for (std::size_t i = 0; i < RecordLogs.size(); ++i)
    for (const TBuild* build : Builds) RemoveRecords(*build, Records.Rows[i], RecordLogs[i], RecordCounts[i]);
  for (std::size_t i = 0; i < UserFiles.Rows.size(); ++i) RemoveWithUserFiles(Ours, UserFiles.Rows[i], UserFileCounts[i]);
  for (int i = 0; i < 3; ++i) TimePause(Pause);
  Say("round " + name + " of " + std::to_string(Options.Rounds) + " done (" + Fixed((Now() - start) / 1000, 0) + " s)");
}

void TBench::CleanUp() const {
  Clean();
  RemoveTree(OutDir);
  RemoveTree(EmptyLogDir);
  RemoveTree(RecordsDir);
}

std::vector<TSizeRow> TBench::SizeRows() const {
  auto theirs = [&](const char* name) { return Reference ? Reference->Program(name) : std::string(); };
  std::vector<TSizeRow> rows = {
      {"pkgsetup.exe", {Ours.Program("pkgsetup.exe"), theirs("pkgsetup.exe")}, true},
      {"unqnw.exe (pkgsetup's resource 19)", {Ours.Program("unqnw.exe"), theirs("unqnw.exe")}, false},
      {Limit.Label, {Ours.Program("bench-limit.exe"), ""}, true},
      {Empty.Label, {Ours.Program("bench-empty.exe"), ""}, false},
  };
  if (Options.HasNsis) {
    rows.push_back({NsisOff.Label, {Options.NsisOff, ""}, true});
    rows.push_back({NsisOn.Label, {Options.NsisOn, ""}, true});
  }
  return rows;
}

std::string TBench::Table() const {
  std::vector<std::vector<const TRow*>> groups = {{&SetupX, &Limit, &Empty}};
  if (Options.HasNsis) groups[0].insert(groups[0].end(), {&NsisOff, &NsisOn});
  groups.push_back({&SilentSetup, &SilentRemoval});
  groups.push_back({&Dialog.Wizard, &Dialog.Dialog, &Dialog.Pauses, &Dialog.Nothing, &Dialog.PerRecord});
  groups.push_back({});
  for (const TRow& row : Records.Rows) groups.back().push_back(&row);
  for (const TRow& row : UserFiles.Rows) groups.back().push_back(&row);
  groups.push_back({&Pause});
  return TimeTable(groups, Options.Rounds, Reference) + "\n" + SizeTable(SizeRows(), Payload, Reference) +
         Footnotes(Payload[0], Options);
}

}  // namespace

int main(int argc, char** argv) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  TOptions options;
  if (!ParseOptions(argc, argv, options)) {
    Say("usage: bench-driver ROUNDS TABLE [--against LABEL BIN] [--nsis LABEL OFF ON]");
    return 2;
  }
  MakeDirs(WorkDir);
  TBench bench(options);
  for (int round = 1; round <= options.Rounds; ++round) bench.RunRound(round);
  bench.CleanUp();
  WriteFileBytes(options.TableFile, bench.Table());
  return Failed ? 1 : 0;
}
