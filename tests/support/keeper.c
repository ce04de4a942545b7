/* Keeps a Wine session's desktop up for the length of a test run: the
   session script starts it and ends it by its process id. */
#include <windows.h>

int main(void) {
  for (;;) Sleep(INFINITE);
}
