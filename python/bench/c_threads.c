/* The C floor of the Python frame benchmark: SERIES series of SAMPLES
 * samples through one batch function, split over THREADS POSIX threads,
 * each thread taking series from a shared counter (as the package's
 * workers do). Prints the best wall time of REPEATS runs in seconds.
 *
 *   c_threads FUNCTION SERIES SAMPLES THREADS REPEATS
 *   FUNCTION: highpass or dominant_cycle (the table's defaults)
 */
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "vantrel.h"

static int series, samples, dominant;
static float *input, *output;
static atomic_int next_series;

static void *work(void *unused) {
  (void)unused;
  for (;;) {
    int i = atomic_fetch_add(&next_series, 1);
    if (i >= series) return NULL;
    const float *in = input + (size_t)i * samples;
    float *out = output + (size_t)i * samples;
    if (dominant)
      GriffithsDominantCycle(in, 10, 48, 40, samples, out);
    else
      Highpass(in, 48, samples, out);
  }
}

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

int main(int argc, char **argv) {
  if (argc != 6) {
    fprintf(stderr, "usage: %s highpass|dominant_cycle SERIES SAMPLES THREADS REPEATS\n", argv[0]);
    return 2;
  }
  dominant = strcmp(argv[1], "dominant_cycle") == 0;
  series = atoi(argv[2]);
  samples = atoi(argv[3]);
  int threads = atoi(argv[4]), repeats = atoi(argv[5]);
  input = malloc(sizeof(float) * (size_t)series * samples);
  output = malloc(sizeof(float) * (size_t)series * samples);
  pthread_t *ids = malloc(sizeof(pthread_t) * threads);
  if (!input || !output || !ids) return 1;
  unsigned state = 1;
  for (size_t i = 0; i < (size_t)series * samples; ++i) {
    state = state * 1103515245u + 12345u;
    input[i] = 100.0f + (float)(state >> 16) / 65536.0f;
  }
  double best = 1e30;
  for (int r = 0; r < repeats; ++r) {
    atomic_store(&next_series, 0);
    double start = now();
    for (int t = 0; t < threads; ++t) pthread_create(&ids[t], NULL, work, NULL);
    for (int t = 0; t < threads; ++t) pthread_join(ids[t], NULL);
    double seconds = now() - start;
    if (seconds < best) best = seconds;
  }
  printf("%.6f\n", best);
  return 0;
}
