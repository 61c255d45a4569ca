// Loaded with LD_PRELOAD by the tool's tests: the process kills itself with
// SIGKILL at its Nth call of rename() (N from VANTREL_KILL_AT_RENAME), before
// the rename happens, as a crash between writing a temporary state and
// putting it in place would.
#include <dlfcn.h>
#include <signal.h>

#include <cstdlib>

extern "C" int rename(const char* from, const char* to) {
  static int calls = 0;
  const char* at = std::getenv("VANTREL_KILL_AT_RENAME");
  if (at != nullptr && ++calls == std::atoi(at)) raise(SIGKILL);
  using Rename = int (*)(const char*, const char*);
  static const Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
  return real(from, to);
}
