"""Turning Python inputs into the library's float32 series, and results back."""

import operator
import sys

import numpy as np

INT32_MIN = -(2**31)
INT32_MAX = 2**31 - 1
# Window, Coefficients and the power table of the Griffiths functions have
# slots 0 to 199; the library writes zeros for anything outside.
LARGEST_SLOT = 199


def integer(value, name):
    """An integer argument as a Python int that fits the library's 32-bit int."""
    value = operator.index(value)
    if not INT32_MIN <= value <= INT32_MAX:
        raise ValueError(f"{name}={value} does not fit a 32-bit int "
                         f"({INT32_MIN} to {INT32_MAX})")
    return value


def slot(value, name):
    """An argument that indexes the Griffiths working arrays: 0 to 199."""
    value = integer(value, name)
    if not 0 <= value <= LARGEST_SLOT:
        raise ValueError(f"{name}={value} is outside 0 to {LARGEST_SLOT}")
    return value


def _pandas_series_type():
    # pandas stays optional: if it was never imported, x cannot be a Series.
    pandas = sys.modules.get("pandas")
    return pandas.Series if pandas is not None else None


def as_series(x):
    """The input as a C-contiguous float32 array, checked to be 1-D and short enough.

    The shape and size are checked before the conversion, so that a huge or
    multi-dimensional input fails without being copied.
    """
    array = np.asarray(x)
    if array.ndim != 1:
        raise ValueError(f"expected a 1-D series, got an array of shape {array.shape}")
    if array.dtype.kind not in "biuf":
        raise TypeError(f"expected real numbers, got dtype {array.dtype}")
    if array.size > INT32_MAX:
        raise ValueError(f"series of {array.size} samples is longer than the "
                         f"library's 32-bit count allows ({INT32_MAX})")
    return np.ascontiguousarray(array, dtype=np.float32)


def apply(function, x, name):
    """Run function(series, output) and shape the result like the input.

    A pandas Series gives a Series with its index and the given name;
    anything else gives a float32 numpy array of the same length.
    """
    series = as_series(x)
    output = np.empty_like(series)
    if series.size:
        function(series, output)
    series_type = _pandas_series_type()
    if series_type is not None and isinstance(x, series_type):
        return series_type(output, index=x.index, name=name)
    return output
