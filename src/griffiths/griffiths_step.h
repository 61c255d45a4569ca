// One computed sample of the adaptive front end shared by GriffithsPredictor
// and GriffithsDominantCycle: the least-mean-squares adaptation of Length
// linear-prediction coefficients with step Mu = 1/Length, over a window of
// the newest Length normalized samples, and the tail's output. The batch loop
// (griffiths_core.h) and the streams both run it, so that a series fed in
// pieces gets exactly the batch bits.
//
// The tail is a template parameter so that its sample operation inlines into
// the sample loop. A tail provides:
//   void begin();                                   once, before sample 0
//   double sample(const float* Newest, double* Window,
//                 const double* Coefficients, int Length,
//                 double Prefix);                   once per computed sample
// Newest[0 .. Length-1] are the normalized samples of window slots 1 to
// Length. The core reads the window's values from there and does not write
// Window itself: a tail that works on the window (the predictor, from its
// second step on) fills slots 1 to Length, Window[j] = Newest[j - 1], and
// slot 0 holds 0.0 for the whole call. Prefix: see AdaptAndEstimateNext.
//   static constexpr bool kReadsOnlyCoefficients;   (optional, false if absent)
// true for a tail that reads only Coefficients (and is handed Prefix 0.0):
// the batch loop may then adapt the next sample before it calls this
// sample's tail, into a second set of coefficients. Such a tail provides
// besides
//   bool TakesPairs() const;
//   double samples(const double* A, const double* B, int Length,
//                  double& First);            two consecutive samples
// and when TakesPairs, the batch loop hands it consecutive samples two at a
// time (and the last alone when they are odd).
#ifndef VANTREL_GRIFFITHS_STEP_H
#define VANTREL_GRIFFITHS_STEP_H

#include <type_traits>

#include "vantrel.h"

namespace vantrel {

// Window and Coefficients have 200 slots; slot 0 of Window stays 0.0 for the
// whole call, so Length may be at most 199.
constexpr int kWorkingSlots = VANTREL_WORKING_SLOTS;
constexpr int kMaxLength = kWorkingSlots - 1;

inline bool LengthInRange(int Length) { return Length >= 0 && Length <= kMaxLength; }

// The estimate of the sample in Window[Length]: the sum over j from 1 to
// Length of Coefficients[j] x Window[Length - j], in ascending j from 0.0,
// with Window[m] = Newest[m - 1]. The j = Length term reads Window[0], which
// is 0.
inline double Estimate(const float* Newest, const double* Coefficients, int Length) {
  double e = 0.0;
  for (int j = 1; j < Length; ++j)
    e = e + Coefficients[j] * static_cast<double>(Newest[Length - j - 1]);
  if (Length > 0) e = e + Coefficients[Length] * 0.0;
  return e;
}

// The adaptation Coefficients[j] += step x Window[Length - j], and in the
// same pass the estimate of the next sample, which the next sample would
// otherwise form after refilling the window. Its window is this one moved
// one slot toward slot 1, so its slot Length - j is this window's slot
// Length + 1 - j for j < Length; for j = Length both read slot 0, which
// holds 0. Each coefficient is adapted before its product is formed, and the
// products are added in ascending j from 0.0, so the estimate has exactly
// the bits the next sample would compute. The sum is one dependent chain of
// additions; the adaptation rides along beside it.
//
// The window's values are read from Newest (slot m holds Newest[m - 1],
// widened exactly), which saves forming the window at every sample: the
// chain of one sample can only overlap the work between it and the next
// one as far as the processor looks ahead, so every instruction there
// costs time on the chain.
//
// The sum over j < Length is also the first Length - 1 terms, in order, of
// the one-step prediction sum_j Coefficients[j] x Window[Length + 1 - j]
// (the same products of the adapted coefficients): it is handed to the tail
// as Prefix, so the predictor need not form that chain a second time.
//
// The products are formed in one pass beside the adaptation (independent
// of each other, so in whole vectors) and only then added, one after the
// other: the chain of additions is then a short loop, which leaves the
// processor's window room for the work that follows. The term j = 1 is
// taken apart: it alone reads the newest sample, which a stream stored a
// moment ago; read back inside a wide load, whose bytes only partly come
// from that store, it would wait for the store to reach the cache instead
// of being forwarded from it.
inline double AdaptAndEstimateNext(const float* Newest, double* Coefficients, int Length,
                                   double step, double& Prefix) {
  double next = 0.0;
  if (Length > 1) {
    Coefficients[1] = Coefficients[1] + step * static_cast<double>(Newest[Length - 2]);
    next = next + Coefficients[1] * static_cast<double>(Newest[Length - 1]);
  }
  double terms[kWorkingSlots];
  for (int j = 2; j < Length; ++j) {
    Coefficients[j] = Coefficients[j] + step * static_cast<double>(Newest[Length - j - 1]);
    terms[j] = Coefficients[j] * static_cast<double>(Newest[Length - j]);
  }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 8
#endif
  for (int j = 2; j < Length; ++j) next = next + terms[j];
  Prefix = next;
  // Window[0], which is 0.
  Coefficients[Length] = Coefficients[Length] + step * 0.0;
  return next + Coefficients[Length] * 0.0;
}

// The same adaptation from the coefficients From into To, leaving From as
// it was: the same operations in the same order, so the same bits.
inline double AdaptInto(const float* Newest, const double* From, double* To, int Length,
                        double step) {
  double next = 0.0;
  for (int j = 1; j < Length; ++j) {
    To[j] = From[j] + step * static_cast<double>(Newest[Length - j - 1]);
    next = next + To[j] * static_cast<double>(Newest[Length - j]);
  }
  // Window[0], which is 0.
  To[Length] = From[Length] + step * 0.0;
  return next + To[Length] * 0.0;
}

// Whether a tail declares kReadsOnlyCoefficients true; false for any
// other.
template <class Tail, class = void>
struct ReadsOnlyCoefficients : std::false_type {};
template <class Tail>
struct ReadsOnlyCoefficients<Tail, std::void_t<decltype(Tail::kReadsOnlyCoefficients)>>
    : std::integral_constant<bool, Tail::kReadsOnlyCoefficients> {};

// One sample past the warm-up, the per-sample step that the batch call and
// the stream both run, over the newest Length normalized samples (Newest[0]
// the oldest of them): the adaptation from the estimate e of this sample,
// which becomes the estimate of the next one, and the tail's output. The
// caller forms e with Estimate for the first computed sample; after that the
// previous sample's pass hands it on. Window is the tail's: see the head of
// this file.
template <class Tail>
inline double ComputedSample(const float* Newest, int Length, double Mu, double* Window,
                             double* Coefficients, double& e, Tail& tail) {
  double Prefix = 0.0;
  if (Length > 0) {
    const double step = (static_cast<double>(Newest[Length - 1]) - e) * Mu;
    e = AdaptAndEstimateNext(Newest, Coefficients, Length, step, Prefix);
  }
  return tail.sample(Newest, Window, Coefficients, Length, Prefix);
}

}  // namespace vantrel

#endif
