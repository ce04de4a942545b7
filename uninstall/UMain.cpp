// Entry point of unqnw, the uninstaller.
#include <windows.h>

#include "common/UUtils.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  HardenDllSearch();
  return 0;
}
