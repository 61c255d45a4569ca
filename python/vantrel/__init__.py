"""Vantrel: bit-exact filters, predictors and cycle measurement for float32 series.

Five functions over whole series (index 0 the oldest sample). Each takes a 1-D
array-like (list, numpy array of any float or int dtype, pandas Series),
converts it to float32 and returns a float32 numpy array of the same length,
or a pandas Series with the input's index when given a Series:

    highpass(x, period=48)              two-pole high-pass filter
    super_smoother(x, period=10)        two-pole low-pass smoothing filter
    simple_predictor(x)                 fixed three-tap predictor
    griffiths_predictor(x, lower=18, upper=40, length=40, steps_ahead=1)
                                        adaptive predictor, normalized scale
    dominant_cycle(x, lower=10, upper=48, length=40)
                                        dominant cycle period, whole samples

Every output bit is fixed given the platform's double exp, cos and sin, so
repeated calls, threads and worker processes give the same bits. The calls
run in the shared library without the GIL, so threads run in parallel.

Arguments the library would silently map to zeros (a length outside 0..199,
scanned periods outside 0..199, integers beyond 32 bits, a series longer than
2**31 - 1 samples, a non-1-D input) raise ValueError here.

The library is found through VANTREL_LIBRARY (a path to the file), beside the
package, in the work tree's build/*/src, or on the system; see find_library.
"""

from ._filters import highpass, simple_predictor, super_smoother
from ._griffiths import dominant_cycle, griffiths_predictor
from ._library import LibraryNotFoundError, find_library

__version__ = "1.0.0"

__all__ = [
    "highpass",
    "super_smoother",
    "simple_predictor",
    "griffiths_predictor",
    "dominant_cycle",
    "find_library",
    "LibraryNotFoundError",
]
