/* The limit of the benchmark (tools/bench.sh): what writing the payload of
   pkgsetup.exe /X costs at the least. The same folders and files, each file
   with one write straight from its resource, nothing else. items.h is made
   by the benchmark from bench-list's output, its list ended by an item
   without a path; the resources are the setup program's own payload.rc. */
#include <windows.h>

typedef struct {
  int Resource; /* 0: a folder */
  const char* Path;
} TItem;

#include "items.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  unsigned i;
  (void)previous;
  (void)commandLine;
  (void)show;
  for (i = 0; Items[i].Path; ++i) {
    HRSRC info;
    const void* data;
    HANDLE file;
    DWORD written;
    if (Items[i].Resource == 0) {
      CreateDirectoryA(Items[i].Path, NULL);
      continue;
    }
    info = FindResourceA(instance, MAKEINTRESOURCEA(Items[i].Resource), "ZORVANE");
    data = info ? LockResource(LoadResource(instance, info)) : NULL;
    if (!data) return 1;
    file = CreateFileA(Items[i].Path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return 1;
    WriteFile(file, data, SizeofResource(instance, info), &written, NULL);
    CloseHandle(file);
  }
  return 0;
}
