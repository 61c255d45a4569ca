/* Loads Vantrel.dll and VantrelStream.dll from a directory (an unpacked
 * wheel's vantrel/), as a Windows host would, and checks that a stream in
 * pieces gives the DLL's own batch bits. Prints what it ran; exit 0 when
 * everything agrees. Built with mingw-w64, run under wine by scripts/test.d/72-wheels.sh. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "vantrel_stream.h" /* for the table's indices only: the DLLs are loaded by hand */

/* Every function the header names is in the DLL's table. */
#define FUNCTIONS (VANTREL_FUNCTION_CYCLE_DOMINANCE + 1)

typedef void(__cdecl *Batch)(const float *, int, int, int, int, float *);
typedef int(__cdecl *Open)(int, const int *, void **);
typedef int(__cdecl *Update)(void *, const float *, int, float *);
typedef void(__cdecl *Close)(void *);
typedef int(__cdecl *Count)(void);

#define N 600

int main(int argc, char **argv) {
  char path[MAX_PATH];
  if (argc != 2) return 2;
  snprintf(path, sizeof path, "%s\\Vantrel.dll", argv[1]);
  HMODULE batch = LoadLibraryA(path);
  snprintf(path, sizeof path, "%s\\VantrelStream.dll", argv[1]);
  HMODULE stream = LoadLibraryA(path);
  if (!batch || !stream) { printf("cannot load the DLLs from %s\n", argv[1]); return 1; }
  Batch cycle = (Batch)(void *)GetProcAddress(batch, "GriffithsDominantCycle");
  Open open = (Open)(void *)GetProcAddress(stream, "vantrel_open");
  Update update = (Update)(void *)GetProcAddress(stream, "vantrel_update");
  Close close = (Close)(void *)GetProcAddress(stream, "vantrel_close");
  Count count = (Count)(void *)GetProcAddress(stream, "vantrel_function_count");
  if (!cycle || !open || !update || !close || !count) { printf("missing export\n"); return 1; }

  static float x[N], whole[N], pieces[N];
  for (int i = 0; i < N; i++) x[i] = (float)(100 + 5 * ((i * 7919) % 31 - 15) / 15.0 + i % 23);
  cycle(x, 10, 48, 40, N, whole);  /* (lower, upper, length, count) */
  const int parameters[3] = {10, 48, 40};
  void *s = NULL;
  if (open(4, parameters, &s) != 0) { printf("vantrel_open failed\n"); return 1; }
  for (int at = 0, size = 1; at < N; at += size, size = size * 3 % 97 + 1) {
    if (at + size > N) size = N - at;
    if (update(s, x + at, size, pieces + at) != 0) { printf("update failed\n"); return 1; }
  }
  close(s);
  int same = memcmp(whole, pieces, sizeof whole) == 0;
  printf("functions: %d; dominant cycle at %d: %g; stream == batch: %s\n", count(), N - 1,
         whole[N - 1], same ? "yes" : "no");
  return same && count() == FUNCTIONS && whole[N - 1] >= 10 ? 0 : 1;
}
