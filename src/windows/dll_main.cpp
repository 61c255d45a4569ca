// The DLL entry point: the runtime's default start-up calls it. It only
// turns off thread attach and detach notifications, which the library has no
// use for, and always reports success.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
