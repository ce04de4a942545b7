// Which of the catalogue's IDEs run now. An IDE reads its package list and
// library search path when it starts and writes them back when it closes:
// an installation made while it runs is lost when it closes, and a removal
// leaves it naming a deleted package. So both programs look before their
// first change. This unit only looks; the box that asks the user to close
// them is each program's own.
//
// An IDE counts as running when a process runs whose program file is that
// IDE's own: bin\delphi32.exe (Delphi) or bin\bcb.exe (C++Builder) below
// its RootDir, the full paths compared without regard to letter case. A
// program of that name elsewhere is another program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ide/UBorland.h"

// The IDE's program file of catalogue row index (1..8) in the RootFolder
// that detection found for it; empty when the row has none.
std::string IdeProgramFile(const TMachineIdes& ides, int32_t index);

// The rows among rows (catalogue indices 1..8, as the caller ordered them)
// whose IDE of the machine's runs now.
std::vector<int32_t> RunningIdes(const TMachineIdes& ides, const std::vector<int32_t>& rows);

// The catalogue rows of a ProductBit mask, in catalogue order.
std::vector<int32_t> ProductRows(int32_t products);
// rows with the ones of more that it lacks added at its end.
void AddRows(std::vector<int32_t>& rows, const std::vector<int32_t>& more);

// How the user knows row index: "Delphi 5", "C++Builder 6".
std::string IdeTitle(int32_t index);

// The caption of the box that asks to close the running IDEs (Retry,
// Cancel), and what it says while the IDEs of rows run; removal: the
// uninstaller's text, else the setup program's.
inline constexpr char RunningIdesCaption[] = "IDE running";
std::string RunningIdesText(const std::vector<int32_t>& rows, bool removal);

// As long as an IDE of rows runs, hands askRetry the box's text for the ones
// that run: its true (Retry) looks again, its false (Cancel) gives up. True
// when none runs (at once or after a Retry), false when it gave up.
template <typename TAskRetry>
bool WaitWhileIdesRun(const TMachineIdes& ides, const std::vector<int32_t>& rows, bool removal, TAskRetry askRetry) {
  for (;;) {
    std::vector<int32_t> running = RunningIdes(ides, rows);
    if (running.empty()) return true;
    if (!askRetry(RunningIdesText(running, removal))) return false;
  }
}
