/*
 * Asks Windows afresh on each call for the folder behind a selector.
 */
#include "common/UTypes.h"

#include <windows.h>

std::string FixedFolder(int32_t selector) {
  char buf[MAX_PATH + 1] = "";
  UINT n = 0;
  switch (selector) {
    case bfWindows: n = GetWindowsDirectoryA(buf, MAX_PATH); break;
    case bfSystem: n = GetSystemDirectoryA(buf, MAX_PATH); break;
    case bfTemp: n = GetTempPathA(MAX_PATH, buf); break;
    default: return std::string();
  }
  // A result of 260 or more is the size needed, with no path copied.
  return n > 0 && n < MAX_PATH ? std::string(buf, n) : std::string();
}
