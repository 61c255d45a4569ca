// The literal reference under C names in a shared library, for the Python
// package's tests (ctypes), built with the same floating-point flags as the
// library. reference_cycle_powers also gives the power behind the dominant
// cycle at every computed sample, which its output (an argmax) hides.
#include <cstddef>

#include "reference/reference.h"

#if defined(_WIN32)
#  define REFERENCE_EXPORT __declspec(dllexport)
#else
#  define REFERENCE_EXPORT __attribute__((__visibility__("default")))
#endif

namespace {

// Rows of (upper - lower + 1) powers, one row per sample, ascending by
// period; rows of the warm-up stay as the caller left them.
class PowerRows final : public reference::PowerObserver {
 public:
  PowerRows(int lower, int upper, double* rows) : lower_(lower), upper_(upper), rows_(rows) {}
  void Sample(int index, const double* PowerTable, double, double) override {
    const int width = upper_ - lower_ + 1;
    double* row = rows_ + static_cast<std::ptrdiff_t>(index) * width;
    for (int P = lower_; P <= upper_; ++P) row[P - lower_] = PowerTable[P];
  }

 private:
  int lower_, upper_;
  double* rows_;
};

}  // namespace

extern "C" {

REFERENCE_EXPORT void reference_highpass(const float* in, int period, int count, float* out) {
  reference::Highpass(in, period, count, out);
}
REFERENCE_EXPORT void reference_super_smoother(const float* in, int period, int count,
                                               float* out) {
  reference::SuperSmoother(in, period, count, out);
}
REFERENCE_EXPORT void reference_simple_predictor(const float* in, int count, float* out) {
  reference::SimplePredictor(in, count, out);
}
REFERENCE_EXPORT void reference_griffiths_predictor(const float* in, int lower, int upper,
                                                    int length, int steps_ahead, int count,
                                                    float* out) {
  reference::GriffithsPredictor(in, lower, upper, length, steps_ahead, count, out);
}
REFERENCE_EXPORT void reference_dominant_cycle(const float* in, int lower, int upper, int length,
                                               int count, float* out) {
  reference::GriffithsDominantCycle(in, lower, upper, length, count, out);
}
// The dominant cycle into out, and its scanned powers into rows (count x
// (upper - lower + 1) doubles, row-major) for 1 <= lower <= upper <= 199.
REFERENCE_EXPORT void reference_cycle_powers(const float* in, int lower, int upper, int length,
                                             int count, float* out, double* rows) {
  PowerRows observer(lower, upper, rows);
  reference::GriffithsDominantCycle(in, lower, upper, length, count, out, observer);
}

}  // extern "C"
