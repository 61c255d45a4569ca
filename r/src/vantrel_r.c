/*
 * The R face of the library: plain C over .Call.
 *
 * Every function is reached by its index in the function table, with its
 * parameters in the table's order, so a new table entry needs nothing here.
 * R's doubles become the library's floats with one rounding each (the cast),
 * and its float results come back as doubles exactly.
 */
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include <R.h>
#include <R_ext/Rdynload.h>
#include <R_ext/Visibility.h>
#include <Rinternals.h>

#include "vantrel.h"
#include "vantrel_stream.h"

/* ------------------------------------------------------------------------
 * The function table.
 * ------------------------------------------------------------------------ */

static SEXP text(const char *value) {
  return value ? mkString(value) : ScalarString(NA_STRING);
}

/* Limits as doubles: INT_MIN is R's NA_integer_, so an integer vector would
 * lose the raw ranges' "any value". */
static SEXP parameter_table(const VantrelFunctionInfo *info) {
  static const char *fields[] = {"name", "description", "default", "minimum", "maximum",
                                 "raw_minimum", "raw_maximum", ""};
  const int n = info->parameter_count;
  SEXP table = PROTECT(mkNamed(VECSXP, fields));
  SEXP names = PROTECT(allocVector(STRSXP, n));
  SEXP descriptions = PROTECT(allocVector(STRSXP, n));
  SEXP numbers[5];
  for (int k = 0; k < 5; ++k) numbers[k] = PROTECT(allocVector(REALSXP, n));
  for (int i = 0; i < n; ++i) {
    const VantrelParameterInfo *p = &info->parameters[i];
    SET_STRING_ELT(names, i, mkChar(p->name));
    SET_STRING_ELT(descriptions, i, mkChar(p->description));
    REAL(numbers[0])[i] = p->default_value;
    REAL(numbers[1])[i] = p->minimum;
    REAL(numbers[2])[i] = p->maximum;
    REAL(numbers[3])[i] = p->raw_minimum;
    REAL(numbers[4])[i] = p->raw_maximum;
  }
  SET_VECTOR_ELT(table, 0, names);
  SET_VECTOR_ELT(table, 1, descriptions);
  for (int k = 0; k < 5; ++k) SET_VECTOR_ELT(table, 2 + k, numbers[k]);
  UNPROTECT(8);
  return table;
}

/* Every entry of the table as a list of lists; indices stay 0-based, as the
 * library counts them, and -1 for none. */
static SEXP function_table(void) {
  static const char *fields[] = {"index", "name", "class_name", "batch_name", "summary",
                                 "parameters", "warmup_fixed", "warmup_parameter",
                                 "warmup_text", "ordered_low", "ordered_high", "scale",
                                 "scale_text", "output_width", "output_span_low",
                                 "output_span_high", "column_prefix", ""};
  const int count = vantrel_function_count();
  SEXP all = PROTECT(allocVector(VECSXP, count));
  for (int f = 0; f < count; ++f) {
    const VantrelFunctionInfo *info = vantrel_function_info(f);
    if (!info) error("the function table has no entry %d", f);
    SEXP entry = PROTECT(mkNamed(VECSXP, fields));
    SET_VECTOR_ELT(entry, 0, ScalarInteger(f));
    SET_VECTOR_ELT(entry, 1, text(info->name));
    SET_VECTOR_ELT(entry, 2, text(info->class_name));
    SET_VECTOR_ELT(entry, 3, text(info->batch_name));
    SET_VECTOR_ELT(entry, 4, text(info->summary));
    SET_VECTOR_ELT(entry, 5, parameter_table(info));
    SET_VECTOR_ELT(entry, 6, ScalarInteger(info->warmup_fixed));
    SET_VECTOR_ELT(entry, 7, ScalarInteger(info->warmup_parameter));
    SET_VECTOR_ELT(entry, 8, text(info->warmup_text));
    SET_VECTOR_ELT(entry, 9, ScalarInteger(info->ordered_low));
    SET_VECTOR_ELT(entry, 10, ScalarInteger(info->ordered_high));
    SET_VECTOR_ELT(entry, 11, ScalarInteger((int)info->scale));
    SET_VECTOR_ELT(entry, 12, text(info->scale_text));
    SET_VECTOR_ELT(entry, 13, ScalarInteger(info->output_width));
    SET_VECTOR_ELT(entry, 14, ScalarInteger(info->output_span_low));
    SET_VECTOR_ELT(entry, 15, ScalarInteger(info->output_span_high));
    SET_VECTOR_ELT(entry, 16, text(info->column_prefix));
    SET_VECTOR_ELT(all, f, entry);
    UNPROTECT(1);
  }
  UNPROTECT(1);
  return all;
}

static SEXP C_function_table(void) { return function_table(); }

/* The function index and its parameters, checked for count against the
 * table (their ranges are the R side's and the library's business). */
static int function_index(SEXP function) {
  if (!isInteger(function) || XLENGTH(function) != 1 || INTEGER(function)[0] == NA_INTEGER)
    error("function: expected one table index");
  const int f = INTEGER(function)[0];
  if (!vantrel_function_info(f)) error("function: %d is no index of the function table", f);
  return f;
}

static const int *parameter_values(int f, SEXP parameters) {
  if (!isInteger(parameters)) error("parameters: expected an integer vector");
  const VantrelFunctionInfo *info = vantrel_function_info(f);
  if (XLENGTH(parameters) != info->parameter_count)
    error("%s takes %d parameters, got %d", info->name, info->parameter_count,
          (int)XLENGTH(parameters));
  for (int i = 0; i < info->parameter_count; ++i)
    if (INTEGER(parameters)[i] == NA_INTEGER) error("%s: NA is no value", info->parameters[i].name);
  return INTEGER(parameters);
}

static SEXP C_output_width(SEXP function, SEXP parameters) {
  const int f = function_index(function);
  return ScalarInteger(vantrel_output_width(f, parameter_values(f, parameters)));
}


/* ------------------------------------------------------------------------
 * Whole series.
 * ------------------------------------------------------------------------ */

static int count_of(R_xlen_t length, const char *what) {
  if (length > INT_MAX)
    error("%s: %.0f samples are more than the library's 32-bit count allows (%d)", what,
          (double)length, INT_MAX);
  return (int)length;
}

/* x: a double matrix of n rows (or a vector, one column). The result: a
 * double matrix of n rows and columns x width columns, column c's rows
 * side by side in columns c*width .. c*width+width-1; its first `leading`
 * rows (at most n) NA. With `drop`, a vector of one column and one value a
 * row gives a plain vector. With `refuse_missing`, a missing sample (NA or
 * NaN) stops the call before anything runs and R_NilValue comes back, so
 * that the caller's own handling of it (its error or its fill) takes over:
 * the check costs nothing more than the conversion it rides along with. */
static SEXP run_series(int f, const int *p, SEXP x, int leading, int drop, int refuse_missing) {
  if (!isReal(x)) error("x: expected a double vector or matrix");
  R_xlen_t rows = XLENGTH(x), columns = 1;
  if (isMatrix(x)) {
    rows = nrows(x);
    columns = ncols(x);
  }
  const int n = count_of(rows, "x");
  const int width = vantrel_output_width(f, p);
  if (width < 0) error("%s: no output width for these parameters", vantrel_function_info(f)->name);
  if (leading > n) leading = n;
  if (leading < 0) leading = 0;
  const int plain = drop && columns == 1 && width == 1 && !isMatrix(x);
  SEXP result = PROTECT(plain ? allocVector(REALSXP, n)
                              : allocMatrix(REALSXP, n, (int)(columns * width)));
  if (n == 0 || width == 0) {
    UNPROTECT(1);
    return result;
  }
  float *in = (float *)R_alloc((size_t)n, sizeof(float));
  float *out = (float *)R_alloc((size_t)n * (size_t)width, sizeof(float));
  const double *source = REAL(x);
  double *target = REAL(result);
  for (R_xlen_t c = 0; c < columns; ++c) {
    const double *column = source + c * rows;
    if (refuse_missing) {
      int missing = 0;
      for (int i = 0; i < n; ++i) {
        missing |= ISNAN(column[i]);
        in[i] = (float)column[i];
      }
      if (missing) {
        UNPROTECT(1);
        return R_NilValue;
      }
    } else {
      for (int i = 0; i < n; ++i) in[i] = (float)column[i];
    }
    const VantrelStatus status = vantrel_run(f, p, in, n, out);
    if (status != VANTREL_OK)
      error("%s: %s", vantrel_function_info(f)->name, vantrel_status_text(status));
    /* The library's rows are row-major; R's matrix is column-major. */
    for (int k = 0; k < width; ++k) {
      double *to = target + (c * width + k) * (R_xlen_t)n;
      int i = 0;
      for (; i < leading; ++i) to[i] = NA_REAL;
      if (width == 1)
        for (; i < n; ++i) to[i] = out[i];
      else
        for (; i < n; ++i) to[i] = out[(size_t)i * width + k];
    }
  }
  UNPROTECT(1);
  return result;
}

/* The library's rows, nothing done to them. */
static SEXP C_run(SEXP function, SEXP parameters, SEXP x) {
  const int f = function_index(function);
  return run_series(f, parameter_values(f, parameters), x, 0, 0, 0);
}

static int flag(SEXP value, const char *what) {
  if (!isLogical(value) || XLENGTH(value) != 1 || LOGICAL(value)[0] == NA_LOGICAL)
    error("%s: expected TRUE or FALSE", what);
  return LOGICAL(value)[0];
}

/* What a function of the package gives back for a plain double vector or
 * matrix: the warm-up rows NA, a vector for a vector, and R_NilValue for a
 * missing sample when `refuse_missing` (see run_series). */
static SEXP C_run_shaped(SEXP function, SEXP parameters, SEXP x, SEXP leading,
                         SEXP refuse_missing) {
  const int f = function_index(function);
  const int *p = parameter_values(f, parameters);
  if (!isInteger(leading) || XLENGTH(leading) != 1 || INTEGER(leading)[0] == NA_INTEGER)
    error("leading: expected one whole number");
  return run_series(f, p, x, INTEGER(leading)[0], 1, flag(refuse_missing, "refuse_missing"));
}

/* ------------------------------------------------------------------------
 * Streams: an external pointer whose finalizer closes the stream. A pointer
 * read back by readRDS or load() is NULL, which every call here refuses.
 * ------------------------------------------------------------------------ */

static SEXP stream_tag(void) { return install("vantrel_stream"); }

static void finalize(SEXP pointer) {
  VantrelStream *s = (VantrelStream *)R_ExternalPtrAddr(pointer);
  if (s) {
    vantrel_close(s);
    R_ClearExternalPtr(pointer);
  }
}

static SEXP wrap(VantrelStream *s) {
  SEXP pointer = PROTECT(R_MakeExternalPtr(s, stream_tag(), R_NilValue));
  R_RegisterCFinalizerEx(pointer, finalize, TRUE);
  UNPROTECT(1);
  return pointer;
}

static VantrelStream *stream_of(SEXP pointer) {
  if (TYPEOF(pointer) != EXTPTRSXP || R_ExternalPtrTag(pointer) != stream_tag())
    error("expected a stream from stream_open() or stream_load()");
  VantrelStream *s = (VantrelStream *)R_ExternalPtrAddr(pointer);
  if (!s)
    error("this vantrel stream has no state: it was read back by readRDS() or load(), which "
          "keep no native state. Keep a stream with stream_save() and bring it back with "
          "stream_load()");
  return s;
}

static void check(VantrelStatus status, const char *what) {
  if (status != VANTREL_OK) error("%s: %s", what, vantrel_status_text(status));
}

static SEXP C_stream_open(SEXP function, SEXP parameters) {
  const int f = function_index(function);
  VantrelStream *s = NULL;
  check(vantrel_open(f, parameter_values(f, parameters), &s), vantrel_function_info(f)->name);
  return wrap(s);
}

/* NaN and infinite samples are refused by the library with nothing
 * committed; the error names the first of them (1-based, as R counts). */
static void refuse_not_finite(const float *in, int n) {
  for (int i = 0; i < n; ++i)
    if (!R_FINITE((double)in[i]))
      error("update: sample %d is %s as a float; a stream takes only finite samples, and "
            "nothing of this call was taken",
            i + 1, ISNAN((double)in[i]) ? "missing (NA or NaN)" : "infinite");
}

/* The output rows of x's samples: a vector for one value a row, else a
 * matrix of one row per sample. */
static SEXP C_stream_update(SEXP pointer, SEXP x) {
  VantrelStream *s = stream_of(pointer);
  if (TYPEOF(x) == INTSXP || TYPEOF(x) == LGLSXP) x = coerceVector(x, REALSXP);
  PROTECT(x);
  if (!isReal(x)) error("x: expected numbers, got %s", type2char(TYPEOF(x)));
  const int n = count_of(XLENGTH(x), "x");
  const int width = vantrel_width(s);
  SEXP result = PROTECT(width == 1 ? allocVector(REALSXP, n) : allocMatrix(REALSXP, n, width));
  if (n > 0) {
    float *in = (float *)R_alloc((size_t)n, sizeof(float));
    float *out = (float *)R_alloc((size_t)n * (size_t)(width > 0 ? width : 1), sizeof(float));
    const double *source = REAL(x);
    for (int i = 0; i < n; ++i) in[i] = (float)source[i];
    const VantrelStatus status = vantrel_update(s, in, n, out);
    if (status == VANTREL_NOT_FINITE) refuse_not_finite(in, n);
    check(status, "update");
    double *target = REAL(result);
    for (int k = 0; k < width; ++k)
      for (int i = 0; i < n; ++i) target[(R_xlen_t)k * n + i] = out[(size_t)i * width + k];
  }
  UNPROTECT(2);
  return result;
}

static SEXP C_stream_peek(SEXP pointer, SEXP x) {
  VantrelStream *s = stream_of(pointer);
  if (!isReal(x) || XLENGTH(x) != 1) error("x: expected one number");
  const float next = (float)REAL(x)[0];
  if (!R_FINITE((double)next)) error("peek: %g is not finite as a float", REAL(x)[0]);
  const int width = vantrel_width(s);
  SEXP result = PROTECT(allocVector(REALSXP, width));
  float *out = (float *)R_alloc((size_t)(width > 0 ? width : 1), sizeof(float));
  check(vantrel_peek(s, next, out), "peek");
  for (int k = 0; k < width; ++k) REAL(result)[k] = out[k];
  UNPROTECT(1);
  return result;
}

static SEXP C_stream_copy(SEXP pointer) {
  VantrelStream *copy = NULL;
  check(vantrel_clone(stream_of(pointer), &copy), "copy");
  return wrap(copy);
}

static SEXP C_stream_save(SEXP pointer) {
  const VantrelStream *s = stream_of(pointer);
  size_t size = 0;
  check(vantrel_save(s, NULL, 0, &size), "save");
  SEXP bytes = PROTECT(allocVector(RAWSXP, (R_xlen_t)size));
  size_t written = 0;
  check(vantrel_save(s, RAW(bytes), size, &written), "save");
  if (written != size) error("save: the state's size changed while it was written");
  UNPROTECT(1);
  return bytes;
}

static SEXP C_stream_load(SEXP bytes) {
  if (TYPEOF(bytes) != RAWSXP) error("state: expected a raw vector from stream_save()");
  VantrelStream *s = NULL;
  check(vantrel_load(RAW(bytes), (size_t)XLENGTH(bytes), &s), "load");
  return wrap(s);
}

/* What print() and the accessors show. Samples as a double: a stream may
 * outlive 2^31 samples. */
static SEXP C_stream_info(SEXP pointer) {
  static const char *fields[] = {"function", "parameters", "samples", "warmup", "width", ""};
  const VantrelStream *s = stream_of(pointer);
  int values[VANTREL_MAX_PARAMETERS];
  const int count = vantrel_parameters(s, values);
  SEXP info = PROTECT(mkNamed(VECSXP, fields));
  SEXP parameters = PROTECT(allocVector(INTSXP, count));
  for (int i = 0; i < count; ++i) INTEGER(parameters)[i] = values[i];
  SET_VECTOR_ELT(info, 0, ScalarInteger(vantrel_function(s)));
  SET_VECTOR_ELT(info, 1, parameters);
  SET_VECTOR_ELT(info, 2, ScalarReal((double)vantrel_samples(s)));
  SET_VECTOR_ELT(info, 3, ScalarInteger(vantrel_warmup(s)));
  SET_VECTOR_ELT(info, 4, ScalarInteger(vantrel_width(s)));
  UNPROTECT(2);
  return info;
}

/* TRUE while the pointer still holds a stream. */
static SEXP C_stream_alive(SEXP pointer) {
  return ScalarLogical(TYPEOF(pointer) == EXTPTRSXP && R_ExternalPtrAddr(pointer) != NULL);
}

static const R_CallMethodDef call_methods[] = {
    {"function_table", (DL_FUNC)&C_function_table, 0},
    {"output_width", (DL_FUNC)&C_output_width, 2},
    {"run", (DL_FUNC)&C_run, 3},
    {"run_shaped", (DL_FUNC)&C_run_shaped, 5},
    {"stream_open", (DL_FUNC)&C_stream_open, 2},
    {"stream_update", (DL_FUNC)&C_stream_update, 2},
    {"stream_peek", (DL_FUNC)&C_stream_peek, 2},
    {"stream_copy", (DL_FUNC)&C_stream_copy, 1},
    {"stream_save", (DL_FUNC)&C_stream_save, 1},
    {"stream_load", (DL_FUNC)&C_stream_load, 1},
    {"stream_info", (DL_FUNC)&C_stream_info, 1},
    {"stream_alive", (DL_FUNC)&C_stream_alive, 1},
    {NULL, NULL, 0}};

void attribute_visible R_init_vantrel(DllInfo *dll) {
  R_registerRoutines(dll, NULL, call_methods, NULL, NULL);
  R_useDynamicSymbols(dll, FALSE);
  R_forceSymbols(dll, TRUE);
}
