// Which of the catalogue's IDEs run now. An IDE reads its package list and
// library search path when it starts and writes them back when it closes:
// an installation made while it runs is lost when it closes, and a removal
// leaves it naming a deleted package. So both programs look before their
// first change.
//
// An IDE counts as running when a process runs whose program file is that
// IDE's own: bin\delphi32.exe (Delphi) or bin\bcb.exe (C++Builder) below
// its RootDir, the full paths compared without regard to letter case. A
// program of that name elsewhere is another program.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// The IDE's program file of catalogue row index (1..8) with the RootFolder
// that detection found; empty when the row has none.
std::string IdeProgramFile(int32_t index);

// The rows among rows (catalogue indices 1..8, as the caller ordered them)
// whose IDE runs now. The rows' RootFolder must have been detected.
std::vector<int32_t> RunningIdes(const std::vector<int32_t>& rows);

// The catalogue rows of a ProductBit mask, in catalogue order.
std::vector<int32_t> ProductRows(int32_t products);
// rows with the ones of more that it lacks added at its end.
void AddRows(std::vector<int32_t>& rows, const std::vector<int32_t>& more);

// How the user knows row index: "Delphi 5", "C++Builder 6".
std::string IdeTitle(int32_t index);

// What the box says while the IDEs of rows run; removal: the uninstaller's
// text, else the setup program's.
std::string RunningIdesText(const std::vector<int32_t>& rows, bool removal);

// Asks the user, in a box owned by owner, to close the IDEs of rows that
// run, as long as any runs: Retry looks again, Cancel gives up. True when
// none runs (at once or after a Retry), false on Cancel.
bool WaitWhileIdesRun(HWND owner, const std::vector<int32_t>& rows, bool removal);
