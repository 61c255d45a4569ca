// The literal reference (tests/reference) under C names, so the package's
// tests can call it in its own WebAssembly module, built with the same flags
// as the library's.
#include "reference/reference.h"

extern "C" {

void reference_highpass(const float* in, int period, int count, float* out) {
  reference::Highpass(in, period, count, out);
}
void reference_super_smoother(const float* in, int period, int count, float* out) {
  reference::SuperSmoother(in, period, count, out);
}
void reference_simple_predictor(const float* in, int count, float* out) {
  reference::SimplePredictor(in, count, out);
}
void reference_griffiths_predictor(const float* in, int lower, int upper, int length,
                                   int steps_ahead, int count, float* out) {
  reference::GriffithsPredictor(in, lower, upper, length, steps_ahead, count, out);
}
void reference_dominant_cycle(const float* in, int lower, int upper, int length, int count,
                              float* out) {
  reference::GriffithsDominantCycle(in, lower, upper, length, count, out);
}

// Rows of upper - lower + 1 values (none when lower > upper).
void reference_cycle_spectrum(const float* in, int lower, int upper, int length, int count,
                              float* out) {
  reference::CycleSpectrum(in, lower, upper, length, count, out);
}
void reference_cycle_dominance(const float* in, int lower, int upper, int length, int count,
                               float* out) {
  reference::CycleDominance(in, lower, upper, length, count, out);
}

}  // extern "C"
