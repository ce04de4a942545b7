// The benchmark's driver, run under Wine by tools/bench.sh: times every
// subject in interleaved rounds and writes one table.
//
//   bench-driver ROUNDS TABLE [NSIS_LABEL NSIS_OFF NSIS_ON]
//
// Each round runs, one after the other: pkgsetup.exe /X, the limit writer,
// the empty program and the two NSIS installers (when given), each writing
// into an emptied folder; then one installation through the wizard into the
// stand-in IDEs (from the Start click to the finish page) and its removal
// by the uninstaller (from the Start click to the end of its process, which
// is not polled meanwhile: polling another process's windows advances
// Wine's tick count there and shortens its 50 ms pauses). Sizes are read
// from the files. Exit code 0 when every run did what it should.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "common/UTypes.h"
#include "common/UUtils.h"
#include "ide/UConst.h"
#include "undo/UScriptOpcodes.h"
#include "setup/UControlIds.h"
#include "tests/support/ZTest.h"
#include "tests/support/ZWizardDriver.h"
#include "undo/UUndoLog.h"
#include "undo/UnDo.h"
#include "uninstall/UUninstallIds.h"

using namespace ztest;

namespace {

const char WorkDir[] = "C:\\ztest-bench";
const char OutDir[] = "C:\\ztest-bench\\out";          // where the extractions write
const char InstallDir[] = "C:\\ztest-bench\\install";  // the wizard's destination
const char EmptyLogDir[] = "C:\\ztest-bench\\empty";   // an uninstaller with nothing to replay
constexpr double RecordPauseMs = 50;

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

// ---- Subjects --------------------------------------------------------------

// One row of the table: its times in ms over the rounds, and the file whose
// size it shows (none for the wizard's and the uninstaller's rows).
struct TRow {
  std::string Label;
  std::vector<double> Times;
  std::string File;
  bool Packs = false;    // its overhead is its size minus the payload, else its whole size
  bool Overhead = true;  // an overhead is shown at all (not for the embedded uninstaller)
};

// An extraction: a program that writes the payload into OutDir.
struct TExtraction {
  TRow* Row;
  std::string CommandLine;
  bool WritesPayload;  // the empty program writes nothing
};

// Runs one extraction into the emptied folder; its time from the start of
// the process to its end.
void RunExtraction(const TExtraction& subject, const TTree& expected) {
  RemoveTree(OutDir);
  MakeDirs(OutDir);
  TProcess process;
  double start = Now();
  if (!process.Start(subject.CommandLine, OutDir)) return Fail("cannot start " + subject.CommandLine);
  int code = process.Wait(120000);
  double end = Now();
  if (code != 0) return Fail(subject.CommandLine + " ended with " + std::to_string(code));
  TTree written = TreeOf(OutDir);
  if (subject.WritesPayload && !(written == expected))
    return Fail(subject.Row->Label + " wrote " + std::to_string(written.Files) + " files of " +
                Thousands(written.Bytes) + " bytes, pkgsetup.exe /X " + std::to_string(expected.Files) +
                " of " + Thousands(expected.Bytes));
  subject.Row->Times.push_back(end - start);
}

// ---- The wizard and the uninstaller --------------------------------------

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
  std::string Facts;  // the magic and the fact records
  std::size_t Records = 0;
};

TLogParts SplitLog(const std::string& log) {
  TLogParts parts;
  std::string data = ReadFileBytes(log);
  if (!HasUndoLogMagic(data)) return parts;
  std::size_t end = EndOfWholeRecords(data), at = UndoLogMagicSize, length = 0, factsEnd = at;
  bool facts = true;
  TUndoRecord record;
  while (at < end && ReadUndoRecordAt(data, at, end, record, length)) {
    if (facts && record.Opcode() != siUndoInfo) facts = false;
    at += length;
    if (facts) factsEnd = at;
    else ++parts.Records;
  }
  parts.Facts = data.substr(0, factsEnd);
  return parts;
}

// No installation and no product registration are left from a run before
// (a removal that could not finish keeps its entry): every installation
// starts as the first one on the machine.
void Clean() {
  RemoveTree(InstallDir);
  DeleteKeyTree(HKEY_LOCAL_MACHINE, UninstallEntryKey(UninstallKeyName));
  DeleteKeyTree(HKEY_LOCAL_MACHINE, ProductRegKey);
}

// One installation through the wizard's pages into InstallDir, timed from
// the Start click to the finish page.
bool Install(TRow& row) {
  Clean();
  TProcess setup;
  if (!setup.Start(Quoted(BinDir() + "\\pkgsetup.exe"), WorkDir)) {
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
  TWizardRun run = wizard.RunToFinish(600000);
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
  if (run.Errors.empty()) row.Times.push_back(end - start);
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

// The uninstaller of folder on its uninst.log, as Add/Remove Programs
// starts it (with a current folder outside the installation, which the
// removal could not take otherwise): the time from the Start click to the
// end of its process, or a negative value when it did not run as it should
// or its dialog stayed open.
double RunUninstaller(const std::string& folder, int round) {
  std::vector<std::string> leftLists = LeftLists(folder);
  for (const std::string& list : leftLists) DeleteFileA(list.c_str());
  TProcess uninstaller;
  if (!uninstaller.Start(Quoted(folder + "\\unqnw.exe") + " " + Quoted(folder + "\\uninst.log"), WorkDir)) {
    Fail("cannot start unqnw.exe");
    return -1;
  }
  WaitForInputIdle(uninstaller.Handle(), 30000);
  std::string title = std::string("Uninstall for ") + ProductTitle + " v" + ProductVersion;
  HWND window = WaitProcessWindow(uninstaller.Id(), title, 30000, "#32770");
  HWND start = window ? GetDlgItem(window, IDC_UNINSTALL_START) : nullptr;
  if (!start || !IsWindowVisible(start) || !IsWindowEnabled(start)) {
    Fail("no Start button in the uninstaller");
    return -1;
  }
  double begin = Now();
  PostMessageA(start, BM_CLICK, 0, 0);
  // Only the process handle from here on, no window of it: the list of what
  // the replay left, written when it is over, tells a dialog that stays open.
  for (;;) {
    DWORD waited = WaitForSingleObject(uninstaller.Handle(), 5000);
    if (waited == WAIT_OBJECT_0) return Now() - begin;
    if (AnyFileExists(leftLists)) break;
    if (Now() - begin > 600000) {
      Fail("the uninstaller did not end");
      return -1;
    }
  }
  std::string text = CloseLeftDialog(uninstaller, window);
  Note("round " + std::to_string(round) + ": the uninstaller's dialog stayed open after its replay and was closed; " +
       "its time is left out. It said:" + Indented(text));
  return -1;
}

// The uninstaller on the installation's facts without its records: what a
// removal costs besides them (the IDEs' detection, the dialog's end, the
// process's).
double UninstallNothing(TRow& row, const TLogParts& log, int round) {
  RemoveTree(EmptyLogDir);
  MakeDirs(EmptyLogDir);
  CopyFileA((std::string(InstallDir) + "\\unqnw.exe").c_str(), (std::string(EmptyLogDir) + "\\unqnw.exe").c_str(),
            FALSE);
  WriteFileBytes(std::string(EmptyLogDir) + "\\uninst.log", log.Facts);
  double time = RunUninstaller(EmptyLogDir, round);
  if (time >= 0) row.Times.push_back(time);
  return time;
}

// The removal of the wizard's installation: per replayed record, the time
// beyond the uninstaller's 50 ms pause and its cost without records.
void Uninstall(TRow& nothing, TRow& row, std::size_t& records, int round) {
  std::string folder = InstallDir;
  TLogParts log = SplitLog(folder + "\\uninst.log");
  records = log.Records;
  if (records == 0) return Fail("no records to replay in " + folder + "\\uninst.log");
  double fixedCost = UninstallNothing(nothing, log, round);
  double time = RunUninstaller(folder, round);
  if (time < 0) return;
  std::string left;
  if (ReadRegString(HKEY_LOCAL_MACHINE, ProductRegKey, "RootDir", left)) return Fail("the product record is still there");
  if (time >= 0 && fixedCost >= 0)
    row.Times.push_back((time - fixedCost) / static_cast<double>(records) - RecordPauseMs);
}

// What a 50 ms pause made as the uninstaller makes it (GetTickCount,
// Sleep(1)) lasts here, undisturbed.
void Pause(TRow& row) {
  double start = Now();
  DWORD ticks = GetTickCount();
  while (GetTickCount() - ticks < static_cast<DWORD>(RecordPauseMs)) Sleep(1);
  row.Times.push_back(Now() - start);
}

// ---- The table ----------------------------------------------------------------

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string Fixed(double value, int width, int decimals = 1) {
  char text[32];
  std::snprintf(text, sizeof text, "%*.*f", width, decimals, value);
  return text;
}

std::string Pad(const std::string& text, std::size_t width, bool right = false) {
  if (text.size() >= width) return text;
  std::string fill(width - text.size(), ' ');
  return right ? fill + text : text + fill;
}

std::string Table(const std::vector<TRow*>& rows, double limitMedian, const TTree& payload, int rounds) {
  std::string t;
  t += Pad("", 44) + "time in ms, " + std::to_string(rounds) + " rounds" + Pad("", 13) + "file in bytes\n";
  t += Pad("", 44) + "  median      min      max  x limit       size    overhead\n";
  for (const TRow* row : rows) {
    std::string line = Pad(row->Label, 44);
    if (row->Times.empty()) {
      line += row->File.empty() ? "  (no run)" : Pad("", 36);
    } else {
      double median = Median(row->Times);
      line += Fixed(median, 8) + " " + Fixed(*std::min_element(row->Times.begin(), row->Times.end()), 8) + " " +
              Fixed(*std::max_element(row->Times.begin(), row->Times.end()), 8) + " " +
              Fixed(median / limitMedian, 8, 2);
    }
    if (!row->File.empty()) {
      long long size = FileSize(row->File);
      line += Pad(Thousands(size), 11, true);
      if (row->Overhead) line += Pad(Thousands(size - (row->Packs ? payload.Bytes : 0)), 12, true);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    t += line + "\n";
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  if (argc != 3 && argc != 6) {
    Say("usage: bench-driver ROUNDS TABLE [NSIS_LABEL NSIS_OFF NSIS_ON]");
    return 2;
  }
  int rounds = std::max(1, std::atoi(argv[1]));
  std::string tableFile = argv[2];
  std::string bin = BinDir();
  MakeDirs(WorkDir);

  TRow setupX{"pkgsetup.exe /X", {}, bin + "\\pkgsetup.exe", true};
  TRow limit{"limit writer (bench-limit.exe)", {}, bin + "\\bench-limit.exe", true};
  TRow empty{"empty program (bench-empty.exe)", {}, bin + "\\bench-empty.exe", false};
  TRow nsisOff, nsisOn;
  TRow wizard{"wizard: Start to the finish page, 3 IDEs", {}, "", false};
  TRow nothing{"uninstaller: Start to its end, no records", {}, "", false};
  TRow perRecord{"uninstaller: per record, beyond 50 ms pause", {}, "", false};
  TRow pause{"a 50 ms GetTickCount pause, undisturbed", {}, "", false};
  TRow embedded{"unqnw.exe (pkgsetup's resource 19)", {}, bin + "\\unqnw.exe", false, false};
  std::vector<TExtraction> extractions = {
      {&setupX, Quoted(setupX.File) + " /X", true},
      {&limit, Quoted(limit.File), true},
      {&empty, Quoted(empty.File), false},
  };
  std::vector<TRow*> rows = {&setupX, &limit, &empty};
  if (argc == 6) {
    nsisOff = {std::string(argv[3]) + ", compression off", {}, argv[4], true};
    nsisOn = {std::string(argv[3]) + ", LZMA solid", {}, argv[5], true};
    // /D= comes last and unquoted, as NSIS wants it.
    extractions.push_back({&nsisOff, Quoted(nsisOff.File) + " /S /D=" + OutDir, true});
    extractions.push_back({&nsisOn, Quoted(nsisOn.File) + " /S /D=" + OutDir, true});
    rows.push_back(&nsisOff);
    rows.push_back(&nsisOn);
  }
  rows.insert(rows.end(), {&wizard, &nothing, &perRecord, &pause, &embedded});

  // What /X writes is the payload that every packer carries.
  RemoveTree(OutDir);
  MakeDirs(OutDir);
  if (RunProcess(Quoted(setupX.File) + " /X", OutDir, 120000) != 0) Fail("pkgsetup.exe /X failed");
  TTree payload = TreeOf(OutDir);
  Say("payload: " + std::to_string(payload.Files) + " files, " + Thousands(payload.Bytes) + " bytes");

  std::size_t records = 0;
  for (int round = 1; round <= rounds; ++round) {
    for (const TExtraction& subject : extractions) RunExtraction(subject, payload);
    if (Install(wizard)) Uninstall(nothing, perRecord, records, round);
    for (int i = 0; i < 3; ++i) Pause(pause);
    Say("round " + std::to_string(round) + " of " + std::to_string(rounds) + " done");
  }
  RemoveTree(OutDir);
  RemoveTree(InstallDir);
  RemoveTree(EmptyLogDir);

  double limitMedian = limit.Times.empty() ? 1 : Median(limit.Times);
  std::string table = Table(rows, limitMedian, payload, rounds);
  table += "\npayload: the " + std::to_string(payload.Files) + " files that pkgsetup.exe /X writes, " +
           Thousands(payload.Bytes) + " bytes; overhead = size - payload.\n";
  table += "x limit: the median over the limit writer's median.\n";
  table += "uninstaller: per record = (Start to its end - the same without records) / " +
           std::to_string(records) + " records - 50 ms, the pause it makes after each;\n" +
           "  Wine's tick count moves in steps of about 16 ms, so that pause lasts longer here (last row).\n";
  for (const std::string& note : Notes) table += "note: " + note + "\n";
  WriteFileBytes(tableFile, table);
  return Failed ? 1 : 0;
}
