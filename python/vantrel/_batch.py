"""The five whole-series functions, built from the function table.

Each function's signature (parameter names, order and defaults) and its
checks come from the table, so nothing here repeats a default or a limit.
The library's batch exports all take (Input, parameters in table order,
Count, Output), which is how one wrapper calls any of them.
"""

import inspect

from . import _series
from ._library import library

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
}

X_TEXT = """\
    x : 1-D array-like of real numbers (list, numpy array of any int or float
        dtype, pandas Series, including the nullable Float64 and Int64
        dtypes, whose NA is a missing value); converted to float32."""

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

    Returns
    -------
    float32 numpy array of len(x), or a pandas Series on x's index named
    "{name}" when x is a Series. Scale: {scale_text}.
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
    parts.append(OPTIONS_TEXT.format(warmup=warmup, warmup_text=function.warmup_text,
                                     raw=raw, name=function.name,
                                     scale_text=function.scale_text))
    description = inspect.cleandoc(DESCRIPTIONS.get(function.name, ""))
    parts.append("    " + description.replace("\n", "\n    "))
    return "\n".join(parts) + "\n"


def make(function):
    """The Python function for one table entry, with the table's defaults."""
    kind = inspect.Parameter
    signature = inspect.Signature(
        [kind("x", kind.POSITIONAL_OR_KEYWORD)]
        + [kind(p.name, kind.POSITIONAL_OR_KEYWORD, default=p.default)
           for p in function.parameters]
        + [kind("missing", kind.KEYWORD_ONLY, default="raise"),
           kind("warmup", kind.KEYWORD_ONLY, default="nan"),
           kind("raw", kind.KEYWORD_ONLY, default=False)])
    export = function.batch_name

    def call(*args, **kwargs):
        bound = signature.bind(*args, **kwargs)
        bound.apply_defaults()
        arguments = bound.arguments
        missing = _series.choice(arguments["missing"], "missing", _series.MISSING_CHOICES)
        warmup = _series.choice(arguments["warmup"], "warmup", _series.WARMUP_CHOICES)
        raw = _series.flag(arguments["raw"], "raw")
        values = _series.parameters(function, arguments, raw)
        run = getattr(library(), export)
        return _series.apply(function,
                             lambda series, output: run(series, *values, series.size, output),
                             arguments["x"], values, missing, warmup)

    call.__name__ = call.__qualname__ = function.name
    call.__module__ = "vantrel"
    call.__signature__ = signature
    call.__doc__ = _docstring(function)
    return call
