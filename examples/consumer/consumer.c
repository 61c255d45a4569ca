/*
 * A C program using the installed Vantrel library: the dominant cycle of a
 * pure 20-sample cycle, and the smoother and the predictor on it.
 *
 * Build with CMake (find_package(Vantrel)) or with pkg-config; see README.
 */
#include <math.h>
#include <stdio.h>

#include <vantrel.h>

#define SAMPLES 400

int main(void) {
  static float prices[SAMPLES];
  static float period[SAMPLES];
  static float smooth[SAMPLES];
  static float next[SAMPLES];
  const double pi = acos(-1.0);
  int i;

  for (i = 0; i < SAMPLES; ++i) prices[i] = (float)(100.0 + 5.0 * sin(2.0 * pi * i / 20.0));

  GriffithsDominantCycle(prices, 10, 48, 40, SAMPLES, period);
  SuperSmoother(prices, 10, SAMPLES, smooth);
  GriffithsPredictor(prices, 10, 48, 40, 1, SAMPLES, next);

  printf("dominant cycle: %.0f samples\n", period[SAMPLES - 1]);
  printf("smoothed last sample: %.1f (input %.1f)\n", smooth[SAMPLES - 1], prices[SAMPLES - 1]);
  printf("predicted next on the -1..1 scale: %.2f\n", next[SAMPLES - 1]);
  return period[SAMPLES - 1] == 20.0f ? 0 : 1;
}
