/* qnwZorv.dll: the idle-time service of the Zorvane component.
 *
 * The component's unit qnwZorvUtil loads this DLL and asks it how long the
 * user has been idle, i.e. how much time has passed since the last keyboard
 * or mouse input anywhere in the session. The DLL is plain C without a C
 * runtime: it imports nothing but kernel32, so that it loads into every
 * program built with any of the supported IDEs.
 */
#include <windows.h>

typedef BOOL(WINAPI* TGetLastInputInfo)(PLASTINPUTINFO info);

/* GetLastInputInfo exists from Windows 2000 on. It is looked up when first
 * needed, not imported: an import would keep the DLL (and the program that
 * uses the component) from loading at all on the older systems, where the
 * component then simply sees a user who is never idle. */
static TGetLastInputInfo LastInputInfo;
static BOOL LastInputInfoResolved;

static TGetLastInputInfo ResolveLastInputInfo(void) {
  if (!LastInputInfoResolved) {
    HMODULE user32 = GetModuleHandleA("user32.dll");
    if (!user32) user32 = LoadLibraryA("user32.dll");
    if (user32) LastInputInfo = (TGetLastInputInfo)GetProcAddress(user32, "GetLastInputInfo");
    LastInputInfoResolved = TRUE;
  }
  return LastInputInfo;
}

/* Milliseconds since the user's last input; 0 when the system cannot tell
 * (GetLastError is then set). The tick count wraps after 49.7 days; the
 * unsigned difference stays right across the wrap. */
__declspec(dllexport) DWORD WINAPI qnwGetIdleTime(void) {
  TGetLastInputInfo get = ResolveLastInputInfo();
  LASTINPUTINFO info;
  DWORD now;
  if (!get) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return 0;
  }
  info.cbSize = sizeof info;
  if (!get(&info)) return 0;
  now = GetTickCount();
  /* The two clocks need not tick in the same instant: an input time a few
   * milliseconds ahead of the tick count is input just now, not input 49.7
   * days ago. */
  if (now - info.dwTime > 0xFFFF0000u) return 0;
  return now - info.dwTime;
}

/* Whole seconds since the user's last input. */
__declspec(dllexport) DWORD WINAPI qnwGetIdleSeconds(void) { return qnwGetIdleTime() / 1000; }

/* The DLL's version, major in the high word: 1.19 is 0x00010013. The
 * component refuses a DLL older than itself. */
__declspec(dllexport) DWORD WINAPI qnwGetDllVersion(void) { return MAKELONG(19, 1); }

/* Entry point of a DLL without a C runtime: nothing to set up. */
BOOL WINAPI qnwDllEntry(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
