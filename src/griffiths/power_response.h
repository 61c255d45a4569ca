// The power response of the adapted prediction-error filter
// 1 - sum Coefficients[m] e^(-i 2 pi m / P) at every scanned period P:
// 0.1 / |1 - sum|^2, with the real and imaginary sums
//   Re = sum over m of cos(Angle(m, P)) x Coefficients[m],
//   Im = sum over m of sin(Angle(m, P)) x Coefficients[m],
// each summed in ascending m from 0.0. This is where GriffithsDominantCycle
// spends its time.
//
// Why the fast forms give the same bits: the table holds exactly cos and sin
// of the same angles; every period keeps its own Re and Im and adds its taps
// in ascending order, one rounded multiply and one rounded add each (the
// build never contracts them into a fused multiply-add); only the periods are
// computed side by side, in vector lanes, and the periods never mix. A vector
// lane rounds exactly as a scalar operation does.
#ifndef VANTREL_POWER_RESPONSE_H
#define VANTREL_POWER_RESPONSE_H

#include <cmath>
#include <cstring>

#include "griffiths/angle_table.h"
#include "griffiths/cpu_features.h"

#if defined(__GNUC__) || defined(__clang__)
#define VANTREL_ALWAYS_INLINE __attribute__((always_inline)) inline
#else
#define VANTREL_ALWAYS_INLINE inline
#endif

namespace vantrel {

constexpr double kPowerNumerator = 0.1;

// Lanes of doubles, lane-wise IEEE arithmetic (GCC and Clang vector
// extensions); elsewhere a plain double, one period at a time.
#if defined(__GNUC__) || defined(__clang__)
typedef double Double2 __attribute__((vector_size(16)));
typedef double Double4 __attribute__((vector_size(32)));
#else
typedef double Double2;
typedef double Double4;
#endif

// The widest block of periods whose Re and Im stay in registers across all
// taps: 8 periods in the sixteen 128-bit registers of x86-64 SSE2, 4 in the
// eight of 32-bit x86, 16 in the sixteen 256-bit registers of AVX2. In
// WebAssembly (f64x2 with -msimd128) the engine maps the lanes onto the
// host's vector registers (sixteen on x86-64): 8 measured fastest in Node,
// against 4, 6, 10, 12 and 16.
#if defined(__i386__) || defined(_M_IX86)
constexpr int kWidestBlock = 4;
#else
constexpr int kWidestBlock = 8;
#endif
constexpr int kWidestBlockAvx2 = 16;

// Power = 0.1 / Denom with Denom = ((1.0 - Re) x (1.0 - Re)) + (Im x Im),
// for one period or lane by lane into consecutive periods. 1.0 - Re is
// formed once: the same value twice.
template <class T>
VANTREL_ALWAYS_INLINE void StorePower(const T& Re, const T& Im, double* Power) {
  const T distance = 1.0 - Re;
  const T power = kPowerNumerator / ((distance * distance) + (Im * Im));
  std::memcpy(Power, &power, sizeof power);
}

// The running Re and Im of a few consecutive periods, one per lane.
template <class Lanes>
struct LaneSums {
  Lanes re{};
  Lanes im{};

  VANTREL_ALWAYS_INLINE void AddTap(const double* cosines, const double* sines, double c) {
    Lanes cos_lanes;
    Lanes sin_lanes;
    std::memcpy(&cos_lanes, cosines, sizeof cos_lanes);
    std::memcpy(&sin_lanes, sines, sizeof sin_lanes);
    re = (cos_lanes * c) + re;
    im = (sin_lanes * c) + im;
  }
};

template <class Lanes>
constexpr int LaneCount() {
  return static_cast<int>(sizeof(Lanes) / sizeof(double));
}

// One block of Width consecutive periods, laid out as AngleTable says: the
// Re and Im of every period are held in registers across all taps, so a tap
// costs one read of the block's cosines and sines and nothing else. Width
// need not be a multiple of the lanes: the rest of the block is summed in a
// pair and a single lane in the same pass, so a short last block still has
// several independent sums in flight instead of waiting on one.
template <class Wide, int Width>
VANTREL_ALWAYS_INLINE void PowerOfBlock(const double* block, const double* Coefficients,
                                        int Length, double* Power) {
  constexpr int kWideLanes = LaneCount<Wide>();
  constexpr int kWide = Width / kWideLanes;
  constexpr int kPair = LaneCount<Double2>() == 2 && kWideLanes > 2 && Width % kWideLanes >= 2;
  constexpr int kSingle = (Width % kWideLanes) % 2;
  constexpr int kPairAt = kWide * kWideLanes;
  constexpr int kSingleAt = Width - 1;

  LaneSums<Wide> wide[kWide > 0 ? kWide : 1];
  LaneSums<Double2> pair;
  LaneSums<double> single;
  for (int m = 1; m <= Length; ++m, block += 2 * Width) {
    const double c = Coefficients[m];
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 16
#endif
    for (int v = 0; v < kWide; ++v)
      wide[v].AddTap(block + v * kWideLanes, block + Width + v * kWideLanes, c);
    if constexpr (kPair) pair.AddTap(block + kPairAt, block + Width + kPairAt, c);
    if constexpr (kSingle) single.AddTap(block + kSingleAt, block + Width + kSingleAt, c);
  }
  for (int v = 0; v < kWide; ++v) StorePower(wide[v].re, wide[v].im, Power + v * kWideLanes);
  if constexpr (kPair) StorePower(pair.re, pair.im, Power + kPairAt);
  if constexpr (kSingle) StorePower(single.re, single.im, Power + kSingleAt);
}

// The last block, of Rest periods (0 to Width), by its width.
template <class Wide, int Width>
VANTREL_ALWAYS_INLINE void PowerOfLastBlock(int Rest, const double* block,
                                            const double* Coefficients, int Length,
                                            double* Power) {
  if constexpr (Width > 0) {
    if (Rest == Width)
      PowerOfBlock<Wide, Width>(block, Coefficients, Length, Power);
    else
      PowerOfLastBlock<Wide, Width - 1>(Rest, block, Coefficients, Length, Power);
  }
}

// Every block of a table laid out in blocks of Widest periods.
template <class Wide, int Widest>
VANTREL_ALWAYS_INLINE void PowerFromTableWith(const AngleTable& table, const double* Coefficients,
                                              double* Power) {
  const int Periods = table.Periods();
  const int Length = table.Length();
  int k = 0;
  for (; k + Widest <= Periods; k += Widest)
    PowerOfBlock<Wide, Widest>(table.Block(k), Coefficients, Length, Power + k);
  PowerOfLastBlock<Wide, Widest - 1>(Periods - k, table.Block(k), Coefficients, Length,
                                     Power + k);
}

inline void PowerFromTable(const AngleTable& table, const double* Coefficients, double* Power) {
  PowerFromTableWith<Double2, kWidestBlock>(table, Coefficients, Power);
}

#if defined(VANTREL_HAVE_AVX2_VERSION)
// The same code compiled for AVX2 (and only AVX2: no FMA, whose fused
// multiply-add would round once instead of twice), chosen at run time.
__attribute__((target("avx2"))) inline void PowerFromTableAvx2(const AngleTable& table,
                                                               const double* Coefficients,
                                                               double* Power) {
  PowerFromTableWith<Double4, kWidestBlockAvx2>(table, Coefficients, Power);
}
#endif

// The same sums with cos and sin evaluated per period and tap: the path taken
// when the table could not be allocated.
inline void PowerDirect(int LowerBound, const double* Coefficients, int Length, int Periods,
                        double* Power) {
  for (int k = 0; k < Periods; ++k) {
    double Re = 0.0;
    double Im = 0.0;
    for (int m = 1; m <= Length; ++m) {
      const double angle = Angle(m, LowerBound + k);
      Re = (std::cos(angle) * Coefficients[m]) + Re;
      Im = (std::sin(angle) * Coefficients[m]) + Im;
    }
    StorePower(Re, Im, Power + k);
  }
}

// The kernel this processor runs, and the block width that its angle table
// must be laid out in.
struct PowerKernel {
  bool avx2;
  int widest;
};

inline PowerKernel ChoosePowerKernel() {
  const bool avx2 = CpuRunsAvx2();
  return {avx2, avx2 ? kWidestBlockAvx2 : kWidestBlock};
}

// The power response over the scanned periods: from a table of the cosines
// and sines when there is one (with the AVX2 kernel when the processor runs
// it; the table must be laid out for the kernel, see ChoosePowerKernel),
// directly otherwise. Same bits on every path. The table is borrowed: a
// batch call owns its own, streams of one setting share one.
class PowerResponse {
 public:
  PowerResponse(int LowerBound, int Periods, const AngleTable* table, PowerKernel kernel)
      : LowerBound_(LowerBound), Periods_(Periods), avx2_(kernel.avx2), table_(table) {}

  // Power[k] = 0.1 / Denom of period LowerBound + k, for k in 0..Periods-1.
  void Evaluate(const double* Coefficients, int Length, double* Power) const {
    if (table_ == nullptr || !table_->Available()) {
      PowerDirect(LowerBound_, Coefficients, Length, Periods_, Power);
      return;
    }
#if defined(VANTREL_HAVE_AVX2_VERSION)
    if (avx2_) {
      PowerFromTableAvx2(*table_, Coefficients, Power);
      return;
    }
#endif
    PowerFromTable(*table_, Coefficients, Power);
  }

 private:
  int LowerBound_;
  int Periods_;
  bool avx2_;
  const AngleTable* table_;
};

}  // namespace vantrel

#endif
