"""The whole-series functions, built from the function table.

Each function's signature (parameter names, order and defaults) and its
checks come from the table, so nothing here repeats a default or a limit.
The function is generated as Python source from the table, so that a call
on a float32 array with sound parameters costs a few attribute tests and
the library call: no argument binding, no table lookups, no conversion
objects made per call. Anything else (other inputs, options, frames) goes
to the general path, which gives the same bits.
"""

import inspect
import math

import numpy as np

from . import _compute, _frame, _series

# What each function does, beyond the table's one-line summary; {name.default}
# and friends are filled in from the table.
DESCRIPTIONS = {
    "highpass": """
    Removes cycles longer than ``period`` samples (the trend) and keeps the
    shorter ones. Output on the scale of x, centred on zero; a constant input
    gives +0.0 everywhere. With missing="propagate", a NaN at index k makes
    every output from max(k, 2) on NaN. With raw=True the library also takes
    period 0 (NaN from index 2 on) and negative periods (a growing, unstable
    recursion).
    """,
    "super_smoother": """
    Removes cycles shorter than ``period`` samples. Output on the scale of
    x; a constant passes through to within float rounding. With
    missing="propagate", a NaN at index k makes every output from max(k, 2)
    on NaN. raw=True passes periods below 1 as for :func:`highpass`.
    """,
    "simple_predictor": """
    The series is band-limited by ``super_smoother(highpass(x, 15), 30)``; the
    output at i is 2.0305 F[i] - 1.2792 F[i-1] + 0.2487 F[i-2] of that
    band-limited series F, so it is on F's scale (zero-mean), not x's. With
    missing="propagate", a NaN at index k makes every output from max(k, 3)
    on NaN.
    """,
    "griffiths_predictor": """
    The series is band-limited (``highpass`` with period ``upper``, then
    ``super_smoother`` with period ``lower``), divided by a slowly decaying
    peak so that it lies in -1..1, and fed to ``length`` adaptive
    coefficients (least-mean-squares step 1/length). The output at sample i
    is the value the predictor extrapolates for sample i + steps_ahead, on
    the normalized scale (a prediction may stray a little past 1), not x's.
    The cost grows linearly with steps_ahead. A constant input gives 0.0
    past the warm-up. With missing="propagate", a NaN at index k makes every
    output from max(k, 2, length) on NaN. With raw=True the library takes
    any lower, upper and steps_ahead: periods of 0 give NaN, steps_ahead
    below 1 gives 0.0 everywhere.
    """,
    "dominant_cycle": """
    At every sample past the warm-up the power response of the adapted
    predictor is scanned over the whole periods ``lower`` to ``upper``; the
    estimate starts at 0 and moves toward the strongest period by at most 2
    per sample, so after the warm-up it takes about lower/2 samples to reach
    the scanned range. The output holds whole numbers of samples. With
    missing="propagate", once a NaN enters the output holds its last value.
    With raw=True the library takes lower 0 and lower above upper (which
    scans nothing and gives 0.0 everywhere).
    """,
    "cycle_spectrum": """
    At every sample past the warm-up, the power 0.1 / Denom of each period
    that dominant_cycle scans, as float32: the very numbers whose strongest
    it moves toward. The row's width and its periods come from the function
    table. A heatmap of the rows, each scaled to its own strongest power,
    shows how clear and how persistent a cycle is.
    """,
    "cycle_dominance": """
    At every sample past the warm-up, the share of the scanned power held by
    the strongest period (chosen as dominant_cycle chooses it): from
    1/(number of periods) for a flat spectrum to 1 for a single pure cycle;
    NaN where no power qualifies.
    """,
}

X_TEXT = """\
    x : 1-D array-like of real numbers (list, numpy array of any int or float
        dtype, pandas Series, including the nullable Float64 and Int64
        dtypes, whose NA is a missing value), a pandas DataFrame (one series
        per numeric column), or a Dask DataFrame or Series; converted to
        float32. Rows are samples, taken as equally spaced whatever their
        timestamps. A DatetimeIndex or PeriodIndex (or such a level of a
        MultiIndex) sets the time order: newest first is computed oldest
        first and returned on the input's rows; any other order is a
        ValueError naming the first label out of order."""

OPTIONS_TEXT = """\
    missing : {{"raise", "propagate", "previous"}}, default "raise"
        What a missing value (NaN, or NA of a nullable column) does. "raise":
        a ValueError naming its position (and its index label for a Series).
        "propagate": the NaN goes to the library as it is, with the
        library's own behaviour (below). "previous": the last value before
        the gap is carried forward; a gap at the start is a ValueError.
    warmup : {{"nan", "keep"}}, default "nan"
        "nan" puts NaN in the warm-up entries, {warmup}, as pandas and
        plotting expect of entries that are not results yet. "keep" returns
        the library's own values there ({warmup_text}).
    raw : bool, default False
        False refuses parameters outside the ranges above with a ValueError
        naming the limit. True accepts the range the library is built for
        ({raw}) and gives the library's documented result there.
        missing="propagate", warmup="keep", raw=True gives exactly the
        library's bits.
    columns : label or list of labels, optional
        The DataFrame's columns to compute (default: every numeric column
        but the by= column).
    by : label, optional
        One series per value of this DataFrame column or index level (a
        long frame of many symbols, stacked or interleaved): each group is
        computed on its own, with its own warm-up, in its own time order,
        and the result is on the input's rows. A group shorter than the
        warm-up is all warm-up.
    workers : int, optional
        Threads for many series (columns or groups); default the number of
        cores, at most one per series. The library runs without the GIL.

    Returns
    -------
    float32 numpy array of len(x); a pandas Series on x's index named
    "{name}" for a Series; a DataFrame on x's index with a column per
    computed column, named after it, for a DataFrame; a Dask collection of
    the same for a Dask input. Scale: {scale_text}.
"""


WIDE_RETURNS_TEXT = """\
    Returns
    -------
    A row of values per sample, one per period from {span}, ascending: a
    float32 numpy array of len(x) rows for an array; a DataFrame on x's
    index whose columns are the periods for a Series; a DataFrame with a
    column per (column, period) for a DataFrame. Scale: {scale_text}.
"""


def _docstring(function):
    parts = [function.summary, "", "    Parameters", "    ----------", X_TEXT]
    for parameter in function.parameters:
        description = parameter.description[:1].upper() + parameter.description[1:]
        parts.append(f"    {parameter.name} : int, default {parameter.default}\n"
                     f"        {description}; {_series.range_text(parameter)}.")
    if function.ordered:
        parts.append(f"        {function.ordered[0]} must not exceed {function.ordered[1]}.")
    raw = "; ".join(f"{p.name} {_series.range_text(p, raw=True)}"
                    for p in function.parameters) or "no parameters"
    counted = [f"{function.warmup_fixed}"] if function.warmup_fixed else []
    counted += [function.warmup_parameter] if function.warmup_parameter else []
    warmup = f"the first {' + '.join(counted) or '0'} entries"
    options = OPTIONS_TEXT.format(warmup=warmup, warmup_text=function.warmup_text,
                                  raw=raw, name=function.name, scale_text=function.scale_text)
    if function.wide:
        options = options[:options.index("    Returns")] + WIDE_RETURNS_TEXT.format(
            span=" to ".join(function.output_span or ("", "")),
            scale_text=function.scale_text)
    parts.append(options)
    description = inspect.cleandoc(DESCRIPTIONS.get(function.name, ""))
    parts.append("    " + description.replace("\n", "\n    "))
    return "\n".join(parts) + "\n"


def _general_path(function):
    names = [p.name for p in function.parameters]

    def general(x, values, missing, warmup, raw, columns, by, workers):
        missing = _series.choice(missing, "missing", _series.MISSING_CHOICES)
        warmup = _series.choice(warmup, "warmup", _series.WARMUP_CHOICES)
        raw = _series.flag(raw, "raw")
        checked = _series.parameters(function, dict(zip(names, values)), raw)
        return _frame.compute(function, x, checked, missing, warmup, columns, by, workers)

    return general


# Above this many samples numpy's isnan pass is cheaper than the dot product
# (whose fixed cost is lower), and a long dot product may start the BLAS
# library's own threads.
_DOT_LIMIT = 2048


def _fast_path(function, general):
    runner = _compute.Runner.of(function)
    bound = runner._bound
    bind = runner.bind
    warmup_fixed = function.warmup_fixed
    warmup_position = ([p.name for p in function.parameters].index(function.warmup_parameter)
                       if function.warmup_parameter else None)
    empty, float32, isnan = np.empty, _compute.FLOAT32, math.isnan
    addressof, from_buffer = _compute.addressof, _compute.char_from_buffer
    nan = np.float32(np.nan)  # a float32 NaN is stored without a conversion
    check = _compute.check

    def fast(x, values, missing, warmup):
        if not x.flags.c_contiguous:
            return general(x, values, missing, warmup, False, None, None, None)
        size = x.shape[0]
        output = empty(size, float32)
        if size:
            if missing == "raise" and (isnan(x.dot(x)) if size <= _DOT_LIMIT
                                       else np.isnan(x).any()):
                # The general path names the first missing value.
                return general(x, values, missing, warmup, False, None, None, None)
            try:
                source = addressof(from_buffer(x))
            except TypeError:  # a read-only array
                source = x.ctypes.data
            call = bound.get(values) or bind(values)
            status = call(source, size, addressof(from_buffer(output)))
            if status:
                check(status, function.name)
            if warmup == "nan":
                warm = warmup_fixed + (values[warmup_position] if warmup_position is not None
                                       else 0)
                if warm > 0:
                    output[:warm] = nan
        return output

    return fast


def make(function):
    """The Python function for one table entry, with the table's defaults."""
    names = [p.name for p in function.parameters]
    for name in names:
        if not name.isidentifier() or name in ("x", "missing", "warmup", "raw", "columns",
                                               "by", "workers"):
            raise RuntimeError(f"the function table's parameter {name!r} of "
                               f"{function.name} cannot be a Python argument")
    general = _general_path(function)
    fast = _fast_path(function, general)
    checks = []
    if function.wide:
        checks.append("False")  # wide rows are shaped by the general path
    for p in function.parameters:
        checks.append(f"type({p.name}) is int and {p.minimum} <= {p.name} <= {p.maximum}")
    if function.ordered:
        checks.append(f"{function.ordered[0]} <= {function.ordered[1]}")
    values = "(" + "".join(f"{name}, " for name in names) + ")"
    source = (
        f"def {function.name}(x, {''.join(f'{p.name}={p.default}, ' for p in function.parameters)}"
        f"*, missing='raise', warmup='nan', raw=False, columns=None, by=None, workers=None):\n"
        f"    if (type(x) is _ndarray and x.dtype is _float32 and x.ndim == 1\n"
        f"            and (missing == 'raise' or missing == 'propagate')\n"
        f"            and (warmup == 'nan' or warmup == 'keep') and raw is False\n"
        f"            and columns is None and by is None"
        + "".join(f"\n            and {check}" for check in checks) + "):\n"
        f"        return _fast(x, {values}, missing, warmup)\n"
        f"    return _general(x, {values}, missing, warmup, raw, columns, by, workers)\n")
    namespace = {"_ndarray": np.ndarray, "_float32": _compute.FLOAT32, "_fast": fast,
                 "_general": general}
    exec(compile(source, f"<vantrel.{function.name}>", "exec"), namespace)
    call = namespace[function.name]
    call.__module__ = "vantrel"
    call.__qualname__ = function.name
    call.__doc__ = _docstring(function)
    return call
