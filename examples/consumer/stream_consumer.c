/*
 * A C program using the installed stream library: a dominant-cycle stream
 * fed one sample at a time, as a live feed would, checked against the batch
 * GriffithsDominantCycle over the whole series, bit for bit.
 *
 * Build with CMake (find_package(Vantrel)) or with pkg-config; see README.
 */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <vantrel.h>
#include <vantrel_stream.h>

#define SAMPLES 600

int main(void) {
  static float prices[SAMPLES];
  static float batch[SAMPLES];
  static float streamed[SAMPLES];
  const double pi = acos(-1.0);
  double phase = 0.0;
  VantrelStream *stream = NULL;
  VantrelStatus status;
  int i, differing = 0;

  /* A cycle whose period drifts from 14 to 30 samples, so the estimate moves. */
  for (i = 0; i < SAMPLES; ++i) {
    phase += 2.0 * pi / (14.0 + 16.0 * i / SAMPLES);
    prices[i] = (float)(100.0 + 5.0 * sin(phase));
  }
  GriffithsDominantCycle(prices, 10, 48, 40, SAMPLES, batch);

  status = vantrel_open_dominant_cycle(10, 48, 40, &stream);
  if (status != VANTREL_OK) {
    fprintf(stderr, "vantrel_open_dominant_cycle: %s\n", vantrel_status_text(status));
    return 1;
  }
  for (i = 0; i < SAMPLES; ++i) {
    status = vantrel_update(stream, &prices[i], 1, &streamed[i]);
    if (status != VANTREL_OK) {
      fprintf(stderr, "vantrel_update at sample %d: %s\n", i, vantrel_status_text(status));
      vantrel_close(stream);
      return 1;
    }
  }
  vantrel_close(stream);

  /* Bits, not values: the contract is bit for bit. */
  for (i = 0; i < SAMPLES; ++i) {
    if (memcmp(&batch[i], &streamed[i], sizeof(float)) != 0) {
      if (differing++ == 0)
        fprintf(stderr, "sample %d: stream %.9g, batch %.9g\n", i, streamed[i], batch[i]);
    }
  }
  printf("stream dominant cycle: %.0f samples at the end, %d of %d samples differ from the batch\n",
         streamed[SAMPLES - 1], differing, SAMPLES);
  return differing == 0 && batch[SAMPLES - 1] > 0.0f ? 0 : 1;
}
