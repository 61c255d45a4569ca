/*
 * vantrel_stream.h - the Vantrel functions one sample at a time.
 *
 * Seven functions: the five of vantrel.h, and two views of the dominant
 * cycle's power response that vantrel.h does not export:
 *   cycle spectrum   at every sample past the warm-up, one row of
 *                    upper - lower + 1 floats: the float nearest the power
 *                    0.1 / Denom of each scanned period, ascending by period,
 *                    the very numbers the dominant cycle's peak search
 *                    compares (NaN and +infinity as computed).
 *   cycle dominance  the share MaxPower / Sum of that power held by the
 *                    strongest period (Sum over the scanned periods in
 *                    ascending order from 0.0, both in double, the strongest
 *                    chosen as the dominant cycle chooses it), from
 *                    1/(number of periods) for a flat spectrum to 1 for a
 *                    single pure cycle. When the strongest power is
 *                    +infinity: 1 / (number of infinite powers); otherwise
 *                    NaN when no power exceeds 0 or any power is NaN.
 * Both take the dominant cycle's parameters, ranges and defaults; their
 * warm-up rows hold +0.0 in every value. Open them with vantrel_open; their
 * batch form is vantrel_run.
 *
 * A stream holds the state of one function between samples. Feeding it a
 * series in pieces of any sizes gives, piece after piece, exactly the bits
 * that the batch function of vantrel.h returns for the whole series: both
 * run the same per-sample step code. The guarantee covers every series of
 * finite samples; a stream refuses NaN and infinite samples (see
 * vantrel_update), so the batch function's NaN behaviour never arises here.
 *
 * Library: libvantrel_stream.so.1 on Linux, VantrelStream.dll on Windows
 * (32-bit: cdecl, like Vantrel.dll). It is independent of libvantrel and
 * Vantrel.dll; link one or both.
 *
 * Status: every call that can fail returns a VantrelStatus, and on failure
 * changes nothing and creates nothing:
 *   VANTREL_OK            done.
 *   VANTREL_BAD_ARGUMENT  a parameter outside the function table's range,
 *                         a NULL pointer, a negative count, or a count that
 *                         would carry the stream past VANTREL_MAX_SAMPLES.
 *   VANTREL_NOT_FINITE    an input sample is NaN or infinite; nothing of
 *                         that call was committed.
 *   VANTREL_OUT_OF_MEMORY an allocation failed; nothing leaked.
 *   VANTREL_BAD_STATE     a saved state that is truncated, altered, of an
 *                         unknown version, not a saved state at all, or
 *                         one whose fields no sequence of updates produces.
 *
 * Threads: a stream is used by one thread at a time. Different streams may
 * be used on different threads at once, and streams may be opened, cloned,
 * loaded and closed from any number of threads at once. Dominant-cycle
 * streams of one (lower, upper, length) share one immutable table of cosines
 * and sines, counted by reference and freed with the last of them.
 *
 * Allocation: open, clone and load allocate; update, peek, save, samples,
 * warmup and close never do.
 *
 * Typical use:
 *     VantrelStream *s;
 *     if (vantrel_open_dominant_cycle(10, 48, 40, &s) != VANTREL_OK) ...;
 *     for each new price p: vantrel_update(s, &p, 1, &cycle);
 *     vantrel_close(s);
 */
#ifndef VANTREL_STREAM_H
#define VANTREL_STREAM_H

#include <stddef.h>

#include "vantrel.h"

#if defined(_WIN32) || defined(__CYGWIN__)
#  if defined(VANTREL_BUILDING_STREAM_LIBRARY)
#    define VANTREL_STREAM_API
#  else
#    define VANTREL_STREAM_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define VANTREL_STREAM_API __attribute__((__visibility__("default")))
#else
#  define VANTREL_STREAM_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VantrelStream VantrelStream; /* opaque */

typedef enum {
  VANTREL_OK = 0,
  VANTREL_BAD_ARGUMENT,
  VANTREL_NOT_FINITE,
  VANTREL_OUT_OF_MEMORY,
  VANTREL_BAD_STATE
} VantrelStatus;

/* ------------------------------------------------------------------------
 * The function table: every function, its parameters with their ranges and
 * defaults, its warm-up and the scale of its output. Bindings, the tool and
 * charting programs list the functions and build their dialogs from it.
 * ------------------------------------------------------------------------ */

/* Table indices, also accepted by vantrel_open. */
typedef enum {
  VANTREL_FUNCTION_HIGHPASS = 0,
  VANTREL_FUNCTION_SUPER_SMOOTHER,
  VANTREL_FUNCTION_SIMPLE_PREDICTOR,
  VANTREL_FUNCTION_GRIFFITHS_PREDICTOR,
  VANTREL_FUNCTION_DOMINANT_CYCLE,
  VANTREL_FUNCTION_CYCLE_SPECTRUM,
  VANTREL_FUNCTION_CYCLE_DOMINANCE
} VantrelFunction;

#define VANTREL_MAX_PARAMETERS 4

/* The most samples a stream commits, 2^62: an update that would go past it
 * is refused, and so is a saved state that claims more. At a billion
 * samples a second that is 146 years, and it leaves every sum of a count and
 * a call's count far from the signed 64-bit limit. */
#define VANTREL_MAX_SAMPLES 4611686018427387904LL

/* The stream's range of steps_ahead, 1 to VANTREL_MAX_STEPS_AHEAD (the batch
 * function and the raw range take any int). One computed sample extrapolates
 * steps_ahead times over up to VANTREL_MAX_LENGTH coefficients, so its cost
 * grows with steps_ahead without bound; the window never holds a cycle longer
 * than VANTREL_MAX_LENGTH samples, and five such cycles ahead are as far as an
 * extrapolation of it means anything. The bound keeps one sample at most
 * about 400,000 multiply-adds. */
#define VANTREL_MAX_STEPS_AHEAD 1000

/* What the output's numbers mean. */
typedef enum {
  VANTREL_SCALE_INPUT = 0,  /* the input's own units (the two filters) */
  VANTREL_SCALE_BAND_LIMITED, /* the band-limited input, in its units */
  VANTREL_SCALE_NORMALIZED, /* the gain-controlled signal, about -1 to 1 */
  VANTREL_SCALE_PERIOD,     /* a period in samples, a whole number */
  VANTREL_SCALE_POWER,      /* the power response 0.1 / Denom of each period */
  VANTREL_SCALE_SHARE       /* a share of the scanned power, 0 to 1 */
} VantrelScale;

typedef struct {
  const char *name;        /* "period", "lower", "upper", "length", "steps_ahead" */
  const char *description; /* one line */
  int default_value;
  /* The range that gives a sound result, which vantrel_open enforces and
   * the front ends enforce unless asked for the raw behaviour. */
  int minimum;
  int maximum;
  /* The range the batch function is built for; outside it the batch
   * function gives its documented fallback (see vantrel.h). Front ends
   * accept this range when asked for the library's raw behaviour. */
  int raw_minimum;
  int raw_maximum;
} VantrelParameterInfo;

typedef struct {
  const char *name;        /* identifier: "highpass", "super_smoother",
                              "simple_predictor", "griffiths_predictor",
                              "dominant_cycle", "cycle_spectrum",
                              "cycle_dominance"; the tool's subcommand is the
                              same with '-' for '_' */
  const char *class_name;  /* "Highpass", ..., "DominantCycle",
                              "CycleSpectrum", "CycleDominance" */
  const char *batch_name;  /* the vantrel.h export: "GriffithsDominantCycle";
                              NULL for a function without one (the cycle
                              spectrum and dominance): run it with
                              vantrel_run */
  const char *summary;     /* one line */
  int parameter_count;     /* 0 to VANTREL_MAX_PARAMETERS, in open order */
  const VantrelParameterInfo *parameters;
  /* Warm-up: the leading outputs that are placeholders, not results:
   * warmup_fixed, plus the value of parameter warmup_parameter when that
   * index is 0 or more. */
  int warmup_fixed;
  int warmup_parameter;
  const char *warmup_text; /* what the warm-up entries hold, one line */
  /* When both are 0 or more: parameter ordered_low must not exceed
   * parameter ordered_high (the dominant cycle's scanned bounds). */
  int ordered_low;
  int ordered_high;
  VantrelScale scale;
  const char *scale_text;  /* one line */
  /* Values per output row (one row per sample): output_width, unless
   * output_span_low and output_span_high are both 0 or more; then the row
   * holds one value per period from parameter output_span_low to parameter
   * output_span_high, ascending (none when low > high). See
   * vantrel_output_width. */
  int output_width;
  int output_span_low;
  int output_span_high;
  /* The names of a wide row's values: this prefix followed by the period
   * ("power_10", ...); NULL for a row of one value, named after the
   * function. */
  const char *column_prefix;
} VantrelFunctionInfo;

/* The number of functions, 7. */
VANTREL_STREAM_API int VANTREL_CALL vantrel_function_count(void);

/* The function at index 0 .. count-1 (a VantrelFunction), or NULL. The
 * table is static: the pointer stays valid while the library is loaded. */
VANTREL_STREAM_API const VantrelFunctionInfo *VANTREL_CALL vantrel_function_info(int index);

/* Values per output row of a function with these parameters (in the table's
 * order; NULL when it has none): 1 for the one-output functions, the number
 * of scanned periods for the cycle spectrum. -1 for an unknown function or
 * NULL parameters for a function that has some. The parameters are not
 * checked against their ranges. */
VANTREL_STREAM_API int VANTREL_CALL vantrel_output_width(int function, const int *parameters);

/* The batch form of any function in the table, from the same step code as
 * the streams: output[0 .. count x width - 1] gets the rows of input[0 ..
 * count-1], row-major, one row of vantrel_output_width values per sample.
 * For the five functions of vantrel.h the bits are those of their exports,
 * NaN and infinite samples included. Parameters may take the table's raw
 * ranges. VANTREL_BAD_ARGUMENT (nothing written) for an unknown function, a
 * parameter outside its raw range, a negative count or NULL arrays with a
 * positive count; VANTREL_OUT_OF_MEMORY when scratch space cannot be had
 * (every output entry is then a quiet NaN). */
VANTREL_STREAM_API VantrelStatus VANTREL_CALL vantrel_run(int function, const int *parameters,
                                                          const float *input, int count,
                                                          float *output);

/* ------------------------------------------------------------------------
 * Opening. Each returns VANTREL_OK and a new stream in *stream, or a status
 * and leaves *stream untouched. Every parameter must lie in the function
 * table's range (minimum to maximum of its VantrelParameterInfo), and where
 * the table orders two of them (ordered_low, ordered_high: the scanned
 * bounds of the functions on the dominant cycle's powers) the first must not
 * exceed the second; anything else is VANTREL_BAD_ARGUMENT.
 * ------------------------------------------------------------------------ */
VANTREL_STREAM_API VantrelStatus VANTREL_CALL vantrel_open_highpass(int period,
                                                                    VantrelStream **stream);
VANTREL_STREAM_API VantrelStatus VANTREL_CALL vantrel_open_super_smoother(int period,
                                                                          VantrelStream **stream);
VANTREL_STREAM_API VantrelStatus VANTREL_CALL vantrel_open_simple_predictor(VantrelStream **stream);
VANTREL_STREAM_API VantrelStatus VANTREL_CALL vantrel_open_griffiths_predictor(
    int lower, int upper, int length, int steps_ahead, VantrelStream **stream);
VANTREL_STREAM_API VantrelStatus VANTREL_CALL vantrel_open_dominant_cycle(int lower, int upper,
                                                                          int length,
                                                                          VantrelStream **stream);

/* Any function by its table index, with parameter_count parameters in the
 * table's order (parameters may be NULL when there are none). */
VANTREL_STREAM_API VantrelStatus VANTREL_CALL vantrel_open(int function, const int *parameters,
                                                           VantrelStream **stream);

/* ------------------------------------------------------------------------
 * Running.
 * ------------------------------------------------------------------------ */

/* Commits input[0 .. count-1] and writes their count output rows to output
 * (count x vantrel_width values, row-major: one row per sample).
 * After any sequence of updates whose inputs concatenate to a series, the
 * outputs concatenate to what the batch function returns for that series.
 * If any sample is NaN or infinite the call returns VANTREL_NOT_FINITE and
 * commits nothing: the stream is as before the call, output is untouched.
 * A count that would take vantrel_samples past VANTREL_MAX_SAMPLES is
 * VANTREL_BAD_ARGUMENT, likewise with nothing committed.
 * count 0 is fine; input and output may be NULL then. */
VANTREL_STREAM_API VantrelStatus VANTREL_CALL vantrel_update(VantrelStream *stream,
                                                             const float *input, int count,
                                                             float *output);

/* The output row that next would get from vantrel_update (vantrel_width
 * values), without committing it: the forming bar of a live chart. Changes
 * nothing. */
VANTREL_STREAM_API VantrelStatus VANTREL_CALL vantrel_peek(const VantrelStream *stream, float next,
                                                           float *output);

/* Many streams, one sample each, in one call: stream i takes samples[i]
 * and writes outputs[i] and statuses[i], for i in 0 .. count-1, exactly as
 * vantrel_update(streams[i], &samples[i], 1, &outputs[i]) would. A refused
 * sample (NaN or infinite: VANTREL_NOT_FINITE), a NULL stream, a stream
 * whose rows are wider than one value or one already at
 * VANTREL_MAX_SAMPLES (VANTREL_BAD_ARGUMENT) leaves that stream and its
 * output untouched, and the others go ahead; statuses[i] says which. Returns
 * VANTREL_OK when every stream took its sample, else the first failing
 * status. NULL arrays (even with count 0) or a negative count:
 * VANTREL_BAD_ARGUMENT with nothing done. Streams may be of any kinds and
 * settings. Never allocates. A stream may appear only once in one call. */
VANTREL_STREAM_API VantrelStatus VANTREL_CALL vantrel_update_each(VantrelStream *const *streams,
                                                                  const float *samples, int count,
                                                                  float *outputs,
                                                                  VantrelStatus *statuses);
/* The same as vantrel_peek for each stream, with the statuses and refusals
 * of vantrel_update_each: commits nothing. */
VANTREL_STREAM_API VantrelStatus VANTREL_CALL vantrel_peek_each(const VantrelStream *const *streams,
                                                                const float *samples, int count,
                                                                float *outputs,
                                                                VantrelStatus *statuses);

/* An independent copy, sharing only the immutable angle table. */
VANTREL_STREAM_API VantrelStatus VANTREL_CALL vantrel_clone(const VantrelStream *stream,
                                                            VantrelStream **copy);

/* ------------------------------------------------------------------------
 * Saving. The format is the same on every build: little-endian, fixed
 * widths, a magic number, a format version and a CRC-32 at the end. A state
 * saved by any build loads in any other; each build then continues with its
 * own exp, cos and sin (the filter design and the angle table are formed
 * afresh from the saved parameters), which are the same functions on every
 * build of one platform.
 * ------------------------------------------------------------------------ */

/* Writes the state into buffer and its byte size into *size. With buffer
 * NULL it only reports the size. A capacity below the size writes nothing,
 * reports the size and returns VANTREL_BAD_ARGUMENT. */
VANTREL_STREAM_API VantrelStatus VANTREL_CALL vantrel_save(const VantrelStream *stream,
                                                           void *buffer, size_t capacity,
                                                           size_t *size);

/* A new stream that continues exactly where the saved one stood. Besides
 * damaged bytes, VANTREL_BAD_STATE refuses a state that no sequence of
 * updates gives (a hand-made one with a correct checksum): parameters
 * outside the function table's range, more than VANTREL_MAX_SAMPLES samples,
 * or a kind's field outside what its updates produce, such as an input that
 * is not finite, a warm-up entry other than +0.0, a normalized sample
 * outside -1 to 1, or a dominant cycle that is not a whole number from 0 to
 * its upper bound. Every state an update produces loads, and saves back to
 * its own bytes, NaN payloads included, on every build. */
VANTREL_STREAM_API VantrelStatus VANTREL_CALL vantrel_load(const void *buffer, size_t size,
                                                           VantrelStream **stream);

/* ------------------------------------------------------------------------
 * Questions. NULL gives -1.
 * ------------------------------------------------------------------------ */
VANTREL_STREAM_API long long VANTREL_CALL vantrel_samples(const VantrelStream *stream);
VANTREL_STREAM_API int VANTREL_CALL vantrel_warmup(const VantrelStream *stream);
/* Values per output row of the stream (see vantrel_output_width). */
VANTREL_STREAM_API int VANTREL_CALL vantrel_width(const VantrelStream *stream);
/* The stream's function, a VantrelFunction. */
VANTREL_STREAM_API int VANTREL_CALL vantrel_function(const VantrelStream *stream);
/* Its parameters in the table's order into parameters[0 .. count-1]; returns
 * the count. */
VANTREL_STREAM_API int VANTREL_CALL vantrel_parameters(const VantrelStream *stream,
                                                       int parameters[VANTREL_MAX_PARAMETERS]);

/* Frees the stream; NULL is fine. */
VANTREL_STREAM_API void VANTREL_CALL vantrel_close(VantrelStream *stream);

/* A short English text for a status, never NULL. Takes any int: a value
 * that is not a VantrelStatus gives "unknown status". */
VANTREL_STREAM_API const char *VANTREL_CALL vantrel_status_text(int status);

#ifdef __cplusplus
}
#endif

#endif /* VANTREL_STREAM_H */
