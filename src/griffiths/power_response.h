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
// lane rounds exactly as a scalar operation does, whatever its width.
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
typedef double Double8 __attribute__((vector_size(64)));
#else
typedef double Double2;
typedef double Double4;
typedef double Double8;
#endif

template <class Lanes>
constexpr int LaneCount() {
  return static_cast<int>(sizeof(Lanes) / sizeof(double));
}

// The most vectors of a block. Its Re and Im stay in registers across all
// taps beside the coefficient and a product, 2 x vectors + 2 registers:
// seven vectors fill the sixteen registers of x86-64 SSE2 and three the
// eight of 32-bit x86; six leave AVX2 one spare; AVX-512's thirty-two
// would hold fifteen, but six already keep its loads and additions busy and
// wider blocks only leave more padding in the scanned ranges' last block.
// In WebAssembly (f64x2 with -msimd128) the engine maps the lanes onto the
// host's sixteen registers but keeps some for itself, so four: more spill.
// bench/README.md has the measurements behind each choice.
#if defined(__i386__) || defined(_M_IX86)
constexpr TableLayout kSse2Layout{2, 3};
#elif defined(__wasm__)
constexpr TableLayout kSse2Layout{2, 4};
#else
constexpr TableLayout kSse2Layout{2, 7};
#endif
constexpr TableLayout kAvx2Layout{4, 6};
constexpr TableLayout kAvx512Layout{8, 6};

inline TableLayout LayoutOf(Kernel kernel) {
  switch (kernel) {
    case Kernel::kAvx512: return kAvx512Layout;
    case Kernel::kAvx2: return kAvx2Layout;
    default: return kSse2Layout;
  }
}

// Power = 0.1 / Denom with Denom = ((1.0 - Re) x (1.0 - Re)) + (Im x Im),
// for one period or lane by lane into consecutive periods, of which the
// first `stored` are written. 1.0 - Re is formed once: the same value twice.
template <class T>
VANTREL_ALWAYS_INLINE void StorePower(const T& Re, const T& Im, double* Power, int stored) {
  const T distance = 1.0 - Re;
  const T power = kPowerNumerator / ((distance * distance) + (Im * Im));
  if (stored >= LaneCount<T>())
    std::memcpy(Power, &power, sizeof power);
  else
    std::memcpy(Power, &power, static_cast<std::size_t>(stored) * sizeof(double));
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

// One block of Vectors x lanes consecutive periods, laid out as AngleTable
// says: the Re and Im of every period are held in registers across all
// taps, so a tap costs one read of the block's cosines and sines and
// nothing else. The first `stored` powers are written: the padded lanes of
// the last vector are summed (they cost nothing more) and dropped.
template <class Wide, int Vectors>
VANTREL_ALWAYS_INLINE void PowerOfBlock(const double* block, const double* Coefficients,
                                        int Length, double* Power, int stored) {
  constexpr int kLanes = LaneCount<Wide>();
  constexpr int kWidth = Vectors * kLanes;
  LaneSums<Wide> sums[Vectors];
  for (int m = 1; m <= Length; ++m, block += 2 * kWidth) {
    const double c = Coefficients[m];
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 16
#endif
    for (int v = 0; v < Vectors; ++v)
      sums[v].AddTap(block + v * kLanes, block + kWidth + v * kLanes, c);
  }
  for (int v = 0; v < Vectors && v * kLanes < stored; ++v)
    StorePower(sums[v].re, sums[v].im, Power + v * kLanes, stored - v * kLanes);
}

// The same block for two samples at once, A and B, each with its own
// coefficients, sums and powers: each load of the table serves both, which
// halves the table's traffic where it does not fit the first-level cache.
// Each sample's sums are exactly those of PowerOfBlock.
template <class Wide, int Vectors>
VANTREL_ALWAYS_INLINE void PowerOfBlockPair(const double* block, const double* A,
                                            const double* B, int Length, double* PowerA,
                                            double* PowerB, int stored) {
  constexpr int kLanes = LaneCount<Wide>();
  constexpr int kWidth = Vectors * kLanes;
  LaneSums<Wide> a[Vectors];
  LaneSums<Wide> b[Vectors];
  for (int m = 1; m <= Length; ++m, block += 2 * kWidth) {
    const double ca = A[m];
    const double cb = B[m];
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 16
#endif
    for (int v = 0; v < Vectors; ++v) {
      Wide cos_lanes, sin_lanes;
      std::memcpy(&cos_lanes, block + v * kLanes, sizeof cos_lanes);
      std::memcpy(&sin_lanes, block + kWidth + v * kLanes, sizeof sin_lanes);
      a[v].re = (cos_lanes * ca) + a[v].re;
      a[v].im = (sin_lanes * ca) + a[v].im;
      b[v].re = (cos_lanes * cb) + b[v].re;
      b[v].im = (sin_lanes * cb) + b[v].im;
    }
  }
  for (int v = 0; v < Vectors && v * kLanes < stored; ++v) {
    StorePower(a[v].re, a[v].im, PowerA + v * kLanes, stored - v * kLanes);
    StorePower(b[v].re, b[v].im, PowerB + v * kLanes, stored - v * kLanes);
  }
}

template <class Wide, int Most>
VANTREL_ALWAYS_INLINE void PowerOfBlockPairOf(int vectors, const double* block, const double* A,
                                              const double* B, int Length, double* PowerA,
                                              double* PowerB, int stored) {
  if (vectors == Most)
    PowerOfBlockPair<Wide, Most>(block, A, B, Length, PowerA, PowerB, stored);
  else if constexpr (Most > 1)
    PowerOfBlockPairOf<Wide, Most - 1>(vectors, block, A, B, Length, PowerA, PowerB, stored);
}

template <class Wide, int Most>
VANTREL_ALWAYS_INLINE void PowerPairFromTableWith(const AngleTable& table, const double* A,
                                                  const double* B, double* PowerA,
                                                  double* PowerB) {
  const int Periods = table.Periods();
  const TableLayout layout = table.Layout();
  const int blocks = layout.Blocks(Periods);
  int k = 0;
  for (int b = 0; b < blocks; ++b) {
    const int vectors = layout.BlockVectors(Periods, b);
    const int width = vectors * LaneCount<Wide>();
    const int stored = Periods - k < width ? Periods - k : width;
    PowerOfBlockPairOf<Wide, Most>(vectors, table.Block(k), A, B, table.Length(), PowerA + k,
                                   PowerB + k, stored);
    k += width;
  }
}

// A block by its number of vectors, 1 to Most.
template <class Wide, int Most>
VANTREL_ALWAYS_INLINE void PowerOfBlockOf(int vectors, const double* block,
                                          const double* Coefficients, int Length, double* Power,
                                          int stored) {
  if (vectors == Most)
    PowerOfBlock<Wide, Most>(block, Coefficients, Length, Power, stored);
  else if constexpr (Most > 1)
    PowerOfBlockOf<Wide, Most - 1>(vectors, block, Coefficients, Length, Power, stored);
}

// Every block of a table laid out for lanes of Wide and at most Most
// vectors a block.
template <class Wide, int Most>
VANTREL_ALWAYS_INLINE void PowerFromTableWith(const AngleTable& table, const double* Coefficients,
                                              double* Power) {
  const int Periods = table.Periods();
  const TableLayout layout = table.Layout();
  const int blocks = layout.Blocks(Periods);
  int k = 0;
  for (int b = 0; b < blocks; ++b) {
    const int vectors = layout.BlockVectors(Periods, b);
    const int width = vectors * LaneCount<Wide>();
    const int stored = Periods - k < width ? Periods - k : width;
    PowerOfBlockOf<Wide, Most>(vectors, table.Block(k), Coefficients, table.Length(), Power + k,
                               stored);
    k += width;
  }
}

// The running power of every scanned period, Running[k] = Power[k] + 0.9 x
// Weighted[k], and the first period of the strongest one: the lowest k
// whose running power is strictly greater than 0.0 and than every one
// before it, -1 if none is. Each lane keeps the strictly-greater scan of
// its own periods, which keeps the first of its largest values and never
// takes a NaN or a value not above 0.0; the lanes are then merged, the
// largest value winning and the lowest period among equal ones, and the
// periods past the last whole vector continue the scan. The same k as the
// one scan over all periods, ties and NaN included.
constexpr double kWeightedTermWeight = 0.9;

#if defined(__GNUC__) || defined(__clang__)
template <class Wide>
struct IndexLanesOf {
  typedef long long type __attribute__((vector_size(sizeof(Wide))));
};
template <>
struct IndexLanesOf<double> {
  typedef long long type;
};
#else
template <class Wide>
struct IndexLanesOf {
  typedef long long type;
};
#endif

template <class Wide>
VANTREL_ALWAYS_INLINE int RunningPowerAndPeakWith(const double* Power, const double* Weighted,
                                                  double* Running, int Periods) {
  constexpr int kLanes = LaneCount<Wide>();
  typedef typename IndexLanesOf<Wide>::type Index;
  Wide best{};  // 0.0 in every lane
  Index at{};
  Index lane_k{};
  for (int lane = 0; lane < kLanes; ++lane) {
    const long long value = lane;
    std::memcpy(reinterpret_cast<char*>(&lane_k) + lane * sizeof value, &value, sizeof value);
  }
  const Index step = lane_k - lane_k + kLanes;
  int k = 0;
  for (; k + kLanes <= Periods; k += kLanes, lane_k += step) {
    Wide power, weighted;
    std::memcpy(&power, Power + k, sizeof power);
    std::memcpy(&weighted, Weighted + k, sizeof weighted);
    const Wide running = power + (kWeightedTermWeight * weighted);
    std::memcpy(Running + k, &running, sizeof running);
    const Index greater = running > best;
    best = greater ? running : best;
    at = greater ? lane_k : at;
  }
  double most = 0.0;
  long long peak = -1;
  for (int lane = 0; lane < kLanes; ++lane) {
    double value;
    long long index;
    std::memcpy(&value, reinterpret_cast<const char*>(&best) + lane * sizeof value, sizeof value);
    std::memcpy(&index, reinterpret_cast<const char*>(&at) + lane * sizeof index, sizeof index);
    if (value > most || (value == most && value > 0.0 && index < peak)) {
      most = value;
      peak = index;
    }
  }
  for (; k < Periods; ++k) {
    Running[k] = Power[k] + (kWeightedTermWeight * Weighted[k]);
    if (Running[k] > most) {
      most = Running[k];
      peak = k;
    }
  }
  return static_cast<int>(peak);
}

inline void PowerFromTableSse2(const AngleTable& table, const double* Coefficients, double* Power) {
  PowerFromTableWith<Double2, kSse2Layout.max_vectors>(table, Coefficients, Power);
}
inline int RunningPowerAndPeakSse2(const double* Power, const double* Weighted, double* Running,
                                   int Periods) {
  return RunningPowerAndPeakWith<Double2>(Power, Weighted, Running, Periods);
}

#if defined(VANTREL_HAVE_WIDE_KERNELS)
// The same code compiled for AVX2 (and only AVX2: no FMA, whose fused
// multiply-add would round once instead of twice), chosen at run time.
__attribute__((target("avx2"))) inline void PowerFromTableAvx2(const AngleTable& table,
                                                               const double* Coefficients,
                                                               double* Power) {
  PowerFromTableWith<Double4, kAvx2Layout.max_vectors>(table, Coefficients, Power);
}
__attribute__((target("avx2"))) inline int RunningPowerAndPeakAvx2(const double* Power,
                                                                   const double* Weighted,
                                                                   double* Running, int Periods) {
  return RunningPowerAndPeakWith<Double4>(Power, Weighted, Running, Periods);
}
// And for AVX512F. The compiler takes that flag to include FMA, which the
// build's -ffp-contract=off keeps it from using: no product is ever fused
// (tests/check_code.sh checks the built libraries).
__attribute__((target("avx512f"))) inline void PowerFromTableAvx512(const AngleTable& table,
                                                                    const double* Coefficients,
                                                                    double* Power) {
  PowerFromTableWith<Double8, kAvx512Layout.max_vectors>(table, Coefficients, Power);
}
// Two samples in one pass over the table: the AVX-512 registers hold both
// samples' sums of a six-vector block (24 of 32), no other kernel's do.
__attribute__((target("avx512f"))) inline void PowerPairFromTableAvx512(const AngleTable& table,
                                                                        const double* A,
                                                                        const double* B,
                                                                        double* PowerA,
                                                                        double* PowerB) {
  PowerPairFromTableWith<Double8, kAvx512Layout.max_vectors>(table, A, B, PowerA, PowerB);
}
__attribute__((target("avx512f"))) inline int RunningPowerAndPeakAvx512(const double* Power,
                                                                        const double* Weighted,
                                                                        double* Running,
                                                                        int Periods) {
  return RunningPowerAndPeakWith<Double8>(Power, Weighted, Running, Periods);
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
    StorePower(Re, Im, Power + k, 1);
  }
}

// The kernel this processor runs, and the layout its angle table must have.
struct PowerKernel {
  Kernel kernel;
  TableLayout layout;
};

inline PowerKernel KernelOf(Kernel kernel) { return {kernel, LayoutOf(kernel)}; }
inline PowerKernel ChoosePowerKernel() { return KernelOf(ChooseKernel()); }
inline PowerKernel NarrowestPowerKernel() { return KernelOf(Kernel::kSse2); }

// The power response over the scanned periods: from a table of the cosines
// and sines when there is one (with the kernel chosen for this processor;
// the table must be laid out for it, see ChoosePowerKernel), directly
// otherwise. Same bits on every path. The table is borrowed: a batch call
// owns its own, streams of one setting share one.
class PowerResponse {
 public:
  PowerResponse(int LowerBound, int Periods, const AngleTable* table, PowerKernel kernel)
      : LowerBound_(LowerBound), Periods_(Periods), kernel_(kernel.kernel), table_(table) {}

  // Power[k] = 0.1 / Denom of period LowerBound + k, for k in 0..Periods-1.
  void Evaluate(const double* Coefficients, int Length, double* Power) const {
    if (table_ == nullptr || !table_->Available()) {
      PowerDirect(LowerBound_, Coefficients, Length, Periods_, Power);
      return;
    }
#if defined(VANTREL_HAVE_WIDE_KERNELS)
    if (kernel_ == Kernel::kAvx512) return PowerFromTableAvx512(*table_, Coefficients, Power);
    if (kernel_ == Kernel::kAvx2) return PowerFromTableAvx2(*table_, Coefficients, Power);
#endif
    PowerFromTableSse2(*table_, Coefficients, Power);
  }

  // Whether EvaluatePair reads the table once for both samples; otherwise
  // it is two evaluations.
  bool EvaluatesPairs() const {
#if defined(VANTREL_HAVE_WIDE_KERNELS)
    return kernel_ == Kernel::kAvx512 && table_ != nullptr && table_->Available();
#else
    return false;
#endif
  }

  // Evaluate for two sets of coefficients, the same bits as two calls.
  void EvaluatePair(const double* A, const double* B, int Length, double* PowerA,
                    double* PowerB) const {
#if defined(VANTREL_HAVE_WIDE_KERNELS)
    if (EvaluatesPairs()) return PowerPairFromTableAvx512(*table_, A, B, PowerA, PowerB);
#endif
    Evaluate(A, Length, PowerA);
    Evaluate(B, Length, PowerB);
  }

  // RunningPowerAndPeakWith over the scanned periods, in the kernel's width.
  int RunningPowerAndPeak(const double* Power, const double* Weighted, double* Running) const {
#if defined(VANTREL_HAVE_WIDE_KERNELS)
    if (kernel_ == Kernel::kAvx512)
      return RunningPowerAndPeakAvx512(Power, Weighted, Running, Periods_);
    if (kernel_ == Kernel::kAvx2) return RunningPowerAndPeakAvx2(Power, Weighted, Running, Periods_);
#endif
    return RunningPowerAndPeakSse2(Power, Weighted, Running, Periods_);
  }

  Kernel KernelInUse() const { return kernel_; }

 private:
  int LowerBound_;
  int Periods_;
  Kernel kernel_;
  const AngleTable* table_;
};

}  // namespace vantrel

#endif
