/*
 * vantrel.h - the public C interface of the Vantrel signal-processing library.
 *
 * Five functions over whole series of 32-bit floats (index 0 the oldest
 * sample). Every function returns nothing, reads Input[0 .. Count-1], writes
 * every entry of Output[0 .. Count-1] exactly once in ascending order, and
 * touches nothing else. Output's contents on entry are never read.
 *
 * Determinism: all arithmetic is IEEE 754 double precision with two named
 * single-precision steps, so every output bit is fixed given the platform's
 * double-precision exp, cos and sin (only the fact that a NaN output is NaN
 * is fixed, not its sign or payload). The bits assume the default
 * floating-point environment: round to nearest, subnormals kept. A host that
 * enables flush-to-zero or denormals-are-zero gets different bits wherever a
 * subnormal value arises (for example the decaying peak of the Griffiths
 * gain control); the library neither reads nor changes that environment.
 *
 * Threads: the library has no global or static data that a call writes and
 * creates no threads. Any number of calls may run at once, provided their
 * Output arrays do not overlap. Input and Output of one call must not overlap.
 *
 * Errors: there is no error channel. Count <= 0 writes nothing. If a scratch
 * allocation fails (SimplePredictor and the Griffiths functions take scratch
 * series of Count floats from the heap), every Output entry is set to a quiet
 * NaN and everything taken is released. Arguments outside the limits below
 * get the documented fallback; none of them touches memory outside Output.
 *
 * Typical use:
 *     float out[N];
 *     SuperSmoother(prices, 10, N, out);
 */
#ifndef VANTREL_H
#define VANTREL_H

/* Calling convention: cdecl on 32-bit x86, the platform default elsewhere. */
#if defined(_M_IX86) || defined(__i386__)
#  if defined(_MSC_VER)
#    define VANTREL_CALL __cdecl
#  else
#    define VANTREL_CALL __attribute__((__cdecl__))
#  endif
#else
#  define VANTREL_CALL
#endif

/* The Windows DLL exports through its module definition, so building it needs
 * no attribute; a client imports. ELF builds export only these five names. */
#if defined(_WIN32) || defined(__CYGWIN__)
#  if defined(VANTREL_BUILDING_LIBRARY)
#    define VANTREL_API
#  else
#    define VANTREL_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define VANTREL_API __attribute__((__visibility__("default")))
#else
#  define VANTREL_API
#endif

/*
 * Limits. The Griffiths functions keep Window and Coefficients in arrays of
 * VANTREL_WORKING_SLOTS doubles and the power of each scanned period in a
 * table indexed by the period itself, so Length and the scanned periods lie
 * in 0 to 199. Every front end (the stream library, the tool, Python,
 * JavaScript) reads these numbers from here, through the function table.
 */
#define VANTREL_WORKING_SLOTS 200
#define VANTREL_MAX_LENGTH (VANTREL_WORKING_SLOTS - 1)
#define VANTREL_MAX_SCANNED_PERIOD (VANTREL_WORKING_SLOTS - 1)

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Highpass - two-pole high-pass filter, cut-off set by a period in samples.
 *
 *   Input   Count readable floats; never written.
 *   Period  cut-off period in samples; any value. Periods of 1 or more give a
 *           stable filter. 0 makes every output from index 2 on NaN; a
 *           negative period gives an unstable (growing) recursion.
 *   Count   number of samples; 0 or less writes nothing.
 *   Output  Count writable floats.
 *
 * Warm-up: Output[0] and Output[1] are +0.0. A constant input gives +0.0
 * everywhere, however large. A NaN at index k makes every output from
 * max(k, 2) on NaN. Allocates nothing.
 *
 *   Highpass(prices, 48, n, cycle);
 */
VANTREL_API void VANTREL_CALL Highpass(const float *Input, int Period, int Count,
                                       float *Output);

/*
 * SuperSmoother - two-pole low-pass smoothing filter, cut-off set by a period.
 *
 *   Input   Count readable floats; never written.
 *   Period  cut-off period in samples; any value, with the same consequences
 *           as for Highpass (0 gives NaN from index 2 on).
 *   Count   number of samples; 0 or less writes nothing.
 *   Output  Count writable floats.
 *
 * Warm-up: Output[0] and Output[1] are bit copies of Input[0] and Input[1].
 * A constant input passes through to within float rounding (42.5 exactly);
 * a constant of magnitude 2^127 or more overflows to infinity from index 2.
 * A NaN at index k makes every output from max(k, 2) on NaN. Allocates
 * nothing.
 *
 *   SuperSmoother(prices, 10, n, smooth);
 */
VANTREL_API void VANTREL_CALL SuperSmoother(const float *Input, int Period, int Count,
                                            float *Output);

/*
 * SimplePredictor - fixed three-tap predictor over the band-limited series
 * (Highpass with period 15, then SuperSmoother with period 30).
 *
 *   Input   Count readable floats; never written.
 *   Count   number of samples; 0 or less writes nothing.
 *   Output  Count writable floats, on the scale of the band-limited series.
 *
 * Warm-up: Output[0..2] are +0.0. A NaN at index k makes every output from
 * max(k, 3) on NaN. Takes two scratch series of Count floats; if either
 * cannot be allocated, every Output entry is a quiet NaN.
 *
 *   SimplePredictor(prices, n, predicted);
 */
VANTREL_API void VANTREL_CALL SimplePredictor(const float *Input, int Count, float *Output);

/*
 * GriffithsPredictor - adaptive (Griffiths/LMS) predictor that extrapolates
 * the normalized, band-limited series StepsAhead samples ahead.
 *
 *   Input       Count readable floats; never written.
 *   LowerBound  SuperSmoother period of the band-limiting stage; any value
 *               (0 makes the smoothed series NaN from index 2 on).
 *   UpperBound  Highpass period of the band-limiting stage; any value.
 *   Length      number of adaptive coefficients, 0 to 199. Outside that
 *               range every Output entry is 0.0.
 *   StepsAhead  extrapolation steps; below 1 gives 0.0 everywhere. Any value
 *               up to INT_MAX ends, but the cost grows linearly with it.
 *   Count       number of samples; 0 or less writes nothing.
 *   Output      Count writable floats, on the normalized scale of the
 *               gain-controlled signal (which lies in -1 to 1), not the
 *               scale of Input; an extrapolation may stray a little past 1.
 *
 * Warm-up: Output[0 .. Length-1] are 0.0. A NaN at index k makes every
 * output from max(k, 2, Length) on NaN (when Length >= 1 and StepsAhead >= 1).
 * Takes four scratch series of Count floats; if any cannot be allocated,
 * every Output entry is a quiet NaN. About 3.2 KB of stack.
 *
 *   GriffithsPredictor(prices, 10, 48, 40, 1, n, next);
 */
VANTREL_API void VANTREL_CALL GriffithsPredictor(const float *Input, int LowerBound,
                                                 int UpperBound, int Length,
                                                 int StepsAhead, int Count, float *Output);

/*
 * GriffithsDominantCycle - period of the strongest response of the adaptive
 * predictor over the periods LowerBound to UpperBound, slew-limited to a
 * change of 2 per computed sample.
 *
 *   Input       Count readable floats; never written.
 *   LowerBound  shortest period scanned, and the SuperSmoother period.
 *   UpperBound  longest period scanned, and the Highpass period.
 *               When LowerBound <= UpperBound both must lie in 0 to 199;
 *               otherwise every Output entry is 0.0. LowerBound > UpperBound
 *               scans nothing: valid for any values, and the output is 0.0.
 *   Length      number of adaptive coefficients, 0 to 199. Outside that
 *               range every Output entry is 0.0.
 *   Count       number of samples; 0 or less writes nothing.
 *   Output      Count writable floats: whole numbers of samples, 0 to 199.
 *
 * Warm-up: Output[0 .. Length-1] are 0.0; the estimate then starts at 0 and
 * climbs by at most 2 per sample, so it needs a few samples to reach the
 * scanned range. Once a NaN enters (a NaN input, an overflow, a period 0
 * smoothing stage) the output holds its last value. Takes four scratch series
 * of Count floats, plus a table of (UpperBound - LowerBound + 1) x Length
 * cosine/sine pairs when it can (without it the result is the same, only
 * slower); if a scratch series cannot be allocated, every Output entry is a
 * quiet NaN. About 10 KB of stack.
 *
 *   GriffithsDominantCycle(prices, 10, 48, 40, n, period);
 */
VANTREL_API void VANTREL_CALL GriffithsDominantCycle(const float *Input, int LowerBound,
                                                     int UpperBound, int Length, int Count,
                                                     float *Output);

#ifdef __cplusplus
}
#endif

#endif /* VANTREL_H */
