/* The C call the R face is measured against: GriffithsDominantCycle at the
 * table's defaults on the series in a file of floats, timed over many runs.
 *
 *   bench_dominant_cycle SERIES.f32 RUNS   prints nanoseconds per call (fastest of 15)
 */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "vantrel.h"

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e9 + t.tv_nsec;
}

static int compare(const void *a, const void *b) {
  const double x = *(const double *)a, y = *(const double *)b;
  return (x > y) - (x < y);
}

int main(int argc, char **argv) {
  if (argc != 3) return 2;
  FILE *f = fopen(argv[1], "rb");
  if (!f) return 1;
  static float in[1 << 20], out[1 << 20];
  const int n = (int)fread(in, sizeof(float), 1 << 20, f);
  fclose(f);
  const int runs = atoi(argv[2]);
  double rounds[15];
  for (int r = 0; r < 15; ++r) {
    const double start = now();
    for (int i = 0; i < runs; ++i) GriffithsDominantCycle(in, 10, 48, 40, n, out);
    rounds[r] = (now() - start) / runs;
  }
  qsort(rounds, 15, sizeof(double), compare);
  printf("%.0f\n", rounds[0]);
  return out[n - 1] < 0;
}
