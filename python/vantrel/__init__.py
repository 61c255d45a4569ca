"""Vantrel: bit-exact filters, predictors and cycle measurement for float32 series.

The functions of the library's function table over whole series (index 0
the oldest sample). Each takes a 1-D array-like (list, numpy array of any
float or int dtype, pandas Series, including the nullable Float64 and Int64
dtypes), a pandas DataFrame (a series per numeric column, or per group with
by=), or a Dask collection, converts it to float32 and returns a float32
numpy array of the same length, a Series with the input's index, or a
DataFrame on the input's index:

    highpass(x, period)                 two-pole high-pass filter
    super_smoother(x, period)           two-pole low-pass smoothing filter
    simple_predictor(x)                 fixed three-tap predictor
    griffiths_predictor(x, lower, upper, length, steps_ahead)
                                        adaptive predictor, normalized scale
    dominant_cycle(x, lower, upper, length)
                                        dominant cycle period, whole samples
    cycle_spectrum(x, lower, upper, length)
                                        the power of every scanned period,
                                        a row per sample
    cycle_dominance(x, lower, upper, length)
                                        the strongest period's share of it

Their defaults, ranges and warm-up come from the library's function table,
which ``functions()`` lists; ``help(vantrel.dominant_cycle)`` shows them.
``vantrel.stream`` has the same one sample at a time, and Universe, one
stream per symbol.

Each function also takes, by keyword (see help() of each for columns=,
by= and workers=):

    missing="raise"      a NaN (or NA) raises ValueError naming its position
                         (its label for a Series); "previous" carries the last
                         value forward; "propagate" hands NaN to the library.
    warmup="nan"         the warm-up entries are NaN; "keep" gives the
                         library's own placeholders (zeros, or copies of the
                         input for super_smoother).
    raw=False            parameters outside the sound range raise ValueError
                         naming the limit; raw=True accepts the library's own
                         range and its documented results (NaN, growth, zeros).

missing="propagate", warmup="keep", raw=True gives the library's bits
exactly. Every output bit is fixed given the platform's double exp, cos and
sin, so repeated calls, threads and worker processes give the same bits. The
calls run in the shared library without the GIL, so threads run in parallel.

The libraries are found through VANTREL_LIBRARY (a path to the file), beside
the package (where pip puts them), in the work tree's build/*/src when running
from a clone, or on the system; see find_library.
"""

from pathlib import Path as _Path
import re as _re

from . import _batch
from ._library import LibraryNotFoundError, find_library, work_tree_root as _work_tree_root
from ._table import Function, Parameter, functions as _functions


def functions():
    """The function table: a tuple of Function, one per function, in table order.

    Each Function has its name (the Python function), class_name (the stream
    class), batch_name (the C export), summary, parameters (Parameter:
    name, description, default, minimum and maximum of the sound range,
    raw_minimum and raw_maximum of the range raw=True accepts), warm-up
    (warmup_fixed, warmup_parameter, warmup_text, and warmup(**values) for
    the count), ordered (the pair of parameters that must be in order, or
    None), scale and scale_text.
    """
    return _functions()


def _version():
    try:
        from ._version import version  # written by setup.py into the built package
        return version
    except ImportError:
        pass
    # Running from a clone: the version lives only in CMake's project().
    root = _work_tree_root()
    if root is not None:
        match = _re.search(r"project\(\s*Vantrel\s+VERSION\s+([0-9.]+)",
                           (_Path(root) / "CMakeLists.txt").read_text())
        if match:
            return match.group(1)
    return "unknown"


__version__ = _version()

_made = {function.name: _batch.make(function) for function in _functions()}
# The five of vantrel.h must be in the table; a missing one fails the import.
highpass = _made["highpass"]
super_smoother = _made["super_smoother"]
simple_predictor = _made["simple_predictor"]
griffiths_predictor = _made["griffiths_predictor"]
dominant_cycle = _made["dominant_cycle"]
# Any further entry of the table (the cycle spectrum and dominance) is a
# function of the same name.
globals().update(_made)

from . import stream  # noqa: E402  (needs the table above)

__all__ = [
    "highpass",
    "super_smoother",
    "simple_predictor",
    "griffiths_predictor",
    "dominant_cycle",
    *(name for name in _made if name not in globals().get("__all__", ())),
    "functions",
    "Function",
    "Parameter",
    "stream",
    "find_library",
    "LibraryNotFoundError",
]
