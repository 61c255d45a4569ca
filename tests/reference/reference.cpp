/*
 * Computes two-pole filters, a fixed and an adaptive predictor, a dominant cycle estimate and its
 * power measures, in plain loops over whole series. Core chains highpass, smoother, peak
 * normalization and coefficient update, then hands window and coefficients to a callable that
 * makes the output. The callables keep running values in captured locals, so no result carries
 * over from one call to the next. The spectrum and the dominance get their powers from the same
 * cycle search through its observer. Operation order and each narrowing to float decide the exact
 * bits, so neither may be rearranged.
 */
#include "reference/reference.h"

#include <cmath>
#include <vector>

namespace reference {
namespace {

// The constants are formed by the products that define them, at run time.
volatile double kMinus1414 = -1.414;
volatile double k1414 = 1.414;
// The radius uses this shorter value and the degree conversion the longer one; sharing one
// constant would change result bits.
volatile double kPiShort = 3.14159;
volatile double kPiLong = 3.1415926535;

struct Design {
  double a1, c2, c3;
};

// Gives the feedback terms both filters share. For Period 10, a1 = exp(-0.4442) = 0.6413, the
// angle is 25.452 degrees, c2 = 1.1582 and c3 = -0.4113.
Design DesignTwoPole(int Period) {
  const double P = Period;
  const double radius = kMinus1414 * kPiShort;
  const double angle_degrees = k1414 * 180.0;
  const double to_radians = kPiLong / 180.0;
  Design d;
  d.a1 = std::exp(radius / P);
  d.c2 = std::cos((angle_degrees / P) * to_radians) * (d.a1 + d.a1);
  d.c3 = (-d.a1) * d.a1;
  return d;
}

// Indices 0 to 199 hold window and coefficient slots up to Length and powers up to UpperBound, so
// both range checks depend on this size.
constexpr int kSlots = 200;

// Length 0 passes: Mu is then infinite, but the loops that would apply the step have no
// iterations.
bool LengthOk(int Length) { return Length >= 0 && Length <= 199; }

void Zeros(float* Output, int Count) {
  for (int i = 0; i < Count; ++i) Output[i] = 0.0f;
}

// The adaptive front end with its tail as a callable; Window and
// Coefficients are plain arrays indexed exactly as in the definition.
template <class Begin, class Sample>
void Core(const float* Input, int LowerBound, int UpperBound, int Length, int Count,
          float* Output, Begin begin, Sample sample) {
  if (!LengthOk(Length)) {
    Zeros(Output, Count);
    return;
  }
  // Must precede the vectors, which cannot be built with a negative size.
  if (Count <= 0) return;
  std::vector<float> PeakSeries(Count), SignalSeries(Count), HighpassSeries(Count),
      SmoothedSeries(Count);
  const double Mu = 1.0 / Length;
  reference::Highpass(Input, UpperBound, Count, HighpassSeries.data());
  reference::SuperSmoother(HighpassSeries.data(), LowerBound, Count, SmoothedSeries.data());
  double Window[kSlots];
  double Coefficients[kSlots];
  for (int j = 0; j < kSlots; ++j) Window[j] = Coefficients[j] = 0.0;
  begin();
  for (int i = 0; i < Count; ++i) {
    const float s = SmoothedSeries[i];
    float p;
    // The peak starts at 0.1 and decays by 0.991 a sample, read back as the stored float.
    if (i == 0)
      p = 0.1f;
    else
      p = static_cast<float>(static_cast<double>(PeakSeries[i - 1]) * 0.991);
    // Raising the peak to the current magnitude keeps the normalized sample within [-1, 1]. A NaN
    // fails the comparison and leaves the peak alone.
    if (std::fabs(s) > p) p = std::fabs(s);
    PeakSeries[i] = p;
    if (p == 0.0f)
      SignalSeries[i] = 0.0f;
    else
      SignalSeries[i] = s / p;
    if (i < Length) {
      Output[i] = 0.0f;
      continue;
    }
    // Slot 0 is never filled and stays 0.0. With Length 3 at i = 3, slots 1 to 3 take samples 1 to
    // 3, and the error sum pairs coefficients 1, 2, 3 with slots 2, 1, 0. Refilling here also
    // undoes what a callable did to the window.
    for (int j = 1; j <= Length; ++j) Window[j] = SignalSeries[i - Length + j];
    double e = 0.0;
    for (int j = 1; j <= Length; ++j) e = e + Coefficients[j] * Window[Length - j];
    const double step = (Window[Length] - e) * Mu;
    for (int j = 1; j <= Length; ++j) Coefficients[j] = Coefficients[j] + step * Window[Length - j];
    Output[i] = static_cast<float>(sample(Window, Coefficients));
  }
}

}  // namespace

void Highpass(const float* Input, int Period, int Count, float* Output) {
  const Design d = DesignTwoPole(Period);
  const double c1 = ((d.c2 + 1.0) - d.c3) * 0.25;
  for (int i = 0; i < Count; ++i) {
    if (i < 2) {
      Output[i] = +0.0f;
      continue;
    }
    // Input is read again after earlier outputs are written, so the two buffers must not overlap.
    const double x0 = Input[i], x1 = Input[i - 1], x2 = Input[i - 2];
    const double y1 = Output[i - 1], y2 = Output[i - 2];
    const double dd = (x0 - (x1 + x1)) + x2;
    Output[i] = static_cast<float>(((dd * c1) + (y1 * d.c2)) + (y2 * d.c3));
  }
}

void SuperSmoother(const float* Input, int Period, int Count, float* Output) {
  const Design d = DesignTwoPole(Period);
  // This gain makes a constant input pass unchanged: for Period 10 it is 1 - 1.1582 + 0.4113 =
  // 0.2531.
  const double c1 = (1.0 - d.c2) - d.c3;
  for (int i = 0; i < Count; ++i) {
    if (i < 2) {
      Output[i] = Input[i];
      continue;
    }
    // The sum is rounded to float before widening; adding in double could change the last bits.
    const float pair = Input[i - 1] + Input[i];
    const double s = pair;
    const double y1 = Output[i - 1], y2 = Output[i - 2];
    Output[i] = static_cast<float>((((s * c1) * 0.5) + (y1 * d.c2)) + (y2 * d.c3));
  }
}

void SimplePredictor(const float* Input, int Count, float* Output) {
  if (Count <= 0) return;
  std::vector<float> HighpassSeries(Count), SmoothedSeries(Count);
  reference::Highpass(Input, 15, Count, HighpassSeries.data());
  reference::SuperSmoother(HighpassSeries.data(), 30, Count, SmoothedSeries.data());
  // With their signs the weights sum to 1, so a flat smoothed series predicts itself.
  const double w0 = 2.030456852791878, w1 = 1.2791878172588833, w2 = 0.24873096446700504;
  for (int i = 0; i < Count; ++i) {
    if (i < 3) {
      Output[i] = +0.0f;
      continue;
    }
    const double f0 = SmoothedSeries[i], f1 = SmoothedSeries[i - 1], f2 = SmoothedSeries[i - 2];
    Output[i] = static_cast<float>(((w0 * f0) - (w1 * f1)) + (w2 * f2));
  }
}

void GriffithsPredictor(const float* Input, int LowerBound, int UpperBound, int Length,
                        int StepsAhead, int Count, float* Output) {
  double Prediction = 0.0;
  Core(Input, LowerBound, UpperBound, Length, Count, Output, [&] { Prediction = 0.0; },
       [&](double* Window, const double* Coefficients) {
         // The 64-bit counter can pass the largest int. With StepsAhead below 1 the loop is
         // skipped and the output stays 0.0.
         for (long long step = 1; step <= StepsAhead; ++step) {
           double sum = 0.0;
           for (int j = 1; j <= Length; ++j) sum = sum + Coefficients[j] * Window[Length + 1 - j];
           Prediction = sum;
           // This range shrinks as step grows and is empty once 2 * step exceeds Length. With
           // Length 3, step 1 turns w1, w2, w3 into w3, w3, prediction after both shifts.
           for (long long k = step; k <= Length - step; ++k) Window[k] = Window[k + 1];
           for (int k = 1; k <= Length - 1; ++k) Window[k] = Window[k + 1];
           Window[Length] = Prediction;
         }
         return Prediction;
       });
}

static void GriffithsDominantCycle(const float* Input, int LowerBound, int UpperBound,
                                   int Length, int Count, float* Output,
                                   PowerObserver* observer) {
  // An empty range is let through: nothing is scanned and the estimate stays 0.0.
  if (LowerBound <= UpperBound && (LowerBound < 0 || UpperBound > 199)) {
    Zeros(Output, Count);
    return;
  }
  struct Record {
    double spare, power, weighted;
  };
  Record PowerTable[kSlots];
  double DominantCycle = 0.0;
  int index = Length;  // the sample that the next call of the tail computes
  Core(Input, LowerBound, UpperBound, Length, Count, Output,
       [&] {
         for (Record& r : PowerTable) r = Record{0.0, 0.0, 0.0};
         DominantCycle = 0.0;
       },
       [&](double*, const double* Coefficients) {
         const double Previous = DominantCycle;
         double PeakPeriod = Previous;
         if (LowerBound <= UpperBound) {
           for (int P = LowerBound; P <= UpperBound; ++P) {
             double Re = 0.0, Im = 0.0;
             for (int m = 1; m <= Length; ++m) {
               const double angle = (static_cast<double>(m) * 6.283185307) / static_cast<double>(P);
               Re = (std::cos(angle) * Coefficients[m]) + Re;
               Im = (std::sin(angle) * Coefficients[m]) + Im;
             }
             const double Denom = ((1.0 - Re) * (1.0 - Re)) + (Im * Im);
             PowerTable[P].power = 0.1 / Denom;
           }
           double MaxPower = 0.0;
           for (int P = LowerBound; P <= UpperBound; ++P) {
             // The strict comparison gives a tie to the shorter period and passes over NaN, which
             // period 0 yields when Length is at least 1.
             if (PowerTable[P].power > MaxPower) {
               MaxPower = PowerTable[P].power;
               PeakPeriod = P;
             }
           }
         }
         // The estimate moves at most 2 per sample: from 0 with a peak at 14 it goes 2, 4, 6 and
         // arrives on the seventh computed sample.
         const double Upper = Previous + 2.0, Lower = Previous - 2.0;
         const double t = Upper < PeakPeriod ? Upper : PeakPeriod;
         DominantCycle = Lower > t ? Lower : t;
         if (observer != nullptr) {
           double powers[kSlots];
           for (int P = 0; P < kSlots; ++P) powers[P] = PowerTable[P].power;
           observer->Sample(index, powers, Previous, DominantCycle);
         }
         ++index;
         return DominantCycle;
       });
}

void GriffithsDominantCycle(const float* Input, int LowerBound, int UpperBound, int Length,
                            int Count, float* Output) {
  GriffithsDominantCycle(Input, LowerBound, UpperBound, Length, Count, Output, nullptr);
}

void GriffithsDominantCycle(const float* Input, int LowerBound, int UpperBound, int Length,
                            int Count, float* Output, PowerObserver& observer) {
  GriffithsDominantCycle(Input, LowerBound, UpperBound, Length, Count, Output, &observer);
}

double CycleShare(const double* PowerTable, int LowerBound, int UpperBound) {
  double MaxPower = 0.0;
  for (int P = LowerBound; P <= UpperBound; ++P)
    if (PowerTable[P] > MaxPower) MaxPower = PowerTable[P];
  if (!(MaxPower > 0.0)) return std::nan("");
  // Infinity over infinity would be NaN, so infinite powers are counted instead; two of them give
  // 0.5.
  if (std::isinf(MaxPower)) {
    int infinite = 0;
    for (int P = LowerBound; P <= UpperBound; ++P) infinite += std::isinf(PowerTable[P]) ? 1 : 0;
    return 1.0 / infinite;
  }
  double Sum = 0.0;
  for (int P = LowerBound; P <= UpperBound; ++P) Sum = Sum + PowerTable[P];
  return MaxPower / Sum;
}

namespace {

// Every computed sample's powers, by period, from the dominant cycle above.
struct PowerRows : PowerObserver {
  PowerRows(int LowerBound, int UpperBound, float* Output, int Width, bool Share)
      : LowerBound(LowerBound), UpperBound(UpperBound), Output(Output), Width(Width),
        Share(Share) {}
  // With Width 5 and LowerBound 10, period 12 at index 4 lands in slot 4 * 5 + 2 = 22.
  void Sample(int index, const double* PowerTable, double, double) override {
    if (!Share) {
      for (int P = LowerBound; P <= UpperBound; ++P)
        Output[static_cast<long long>(index) * Width + (P - LowerBound)] =
            static_cast<float>(PowerTable[P]);
      return;
    }
    const double share = CycleShare(PowerTable, LowerBound, UpperBound);
    Output[index] = static_cast<float>(share);
  }
  int LowerBound, UpperBound;
  float* Output;
  int Width;
  bool Share;
};

void PowerRowsOf(const float* Input, int LowerBound, int UpperBound, int Length, int Count,
                 float* Output, bool Share) {
  const int Width = Share ? 1 : (LowerBound <= UpperBound ? UpperBound - LowerBound + 1 : 0);
  // Sample runs for computed samples only, so clearing first is what leaves zeros in the warm-up
  // and when Length or the bounds are refused.
  for (long long k = 0; k < static_cast<long long>(Count) * Width; ++k) Output[k] = 0.0f;
  if (Count <= 0) return;
  PowerRows rows(LowerBound, UpperBound, Output, Width, Share);
  std::vector<float> period(Count);
  GriffithsDominantCycle(Input, LowerBound, UpperBound, Length, Count, period.data(), rows);
}

}  // namespace

void CycleSpectrum(const float* Input, int LowerBound, int UpperBound, int Length, int Count,
                   float* Output) {
  PowerRowsOf(Input, LowerBound, UpperBound, Length, Count, Output, false);
}

// An empty period range still fills Count values here, with NaN from index Length on.
void CycleDominance(const float* Input, int LowerBound, int UpperBound, int Length, int Count,
                    float* Output) {
  PowerRowsOf(Input, LowerBound, UpperBound, Length, Count, Output, true);
}

}  // namespace reference
