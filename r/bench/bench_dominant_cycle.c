/* The C call the R face is measured against: GriffithsDominantCycle at the
 * table's defaults on the series in a file of floats, timed over many runs.
 *
 *   bench_dominant_cycle SERIES.f32 RUNS [ROUNDS]
 *
 * prints the nanoseconds of one call, the fastest of ROUNDS (15) rounds of
 * RUNS calls each.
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
  if (argc != 3 && argc != 4) return 2;
  FILE *f = fopen(argv[1], "rb");
  if (!f) return 1;
  static float in[1 << 20], out[1 << 20];
  const int n = (int)fread(in, sizeof(float), 1 << 20, f);
  fclose(f);
  const int runs = atoi(argv[2]);
  const int count = argc == 4 ? atoi(argv[3]) : 15;
  if (runs < 1 || count < 1 || count > 15) return 2;
  double rounds[15];
  for (int r = 0; r < count; ++r) {
    const double start = now();
    for (int i = 0; i < runs; ++i) GriffithsDominantCycle(in, 10, 48, 40, n, out);
    rounds[r] = (now() - start) / runs;
  }
  qsort(rounds, (size_t)count, sizeof(double), compare);
  printf("%.0f\n", rounds[0]);
  return out[n - 1] < 0;
}
