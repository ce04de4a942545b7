/* Keeps a Wine session's desktop up for the length of a test run: the
   session script starts it, waits until it writes "running" on its output
   (the sign that it was loaded and runs) and ends it by its process id. */
#include <windows.h>

int main(void) {
  DWORD written = 0;
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!WriteFile(out, "running", 7, &written, NULL) || written != 7) return 1;
  for (;;) Sleep(INFINITE);
}
