"""Turning Python inputs into the library's float32 series.

Also the checks every function shares: parameters against the function
table's ranges and the choices of the keyword arguments. Frames, groups,
missing values and the warm-up are the business of _frame.
"""

import operator
import sys

import numpy as np

INT32_MIN = -(2**31)
INT32_MAX = 2**31 - 1

MISSING_CHOICES = ("raise", "propagate", "previous")
WARMUP_CHOICES = ("nan", "keep")


def integer(value, name):
    """An integer argument as a Python int that fits the library's 32-bit int."""
    value = operator.index(value)
    if not INT32_MIN <= value <= INT32_MAX:
        raise ValueError(f"{name}={value} does not fit a 32-bit int "
                         f"({INT32_MIN} to {INT32_MAX})")
    return value


def _range_text(low, high):
    if low <= INT32_MIN and high >= INT32_MAX:
        return "any 32-bit value"
    if high >= INT32_MAX:
        return f"{low} or more"
    if low <= INT32_MIN:
        return f"{high} or less"
    return f"{low} to {high}"


def _outside(name, value, low, high):
    if high >= INT32_MAX:
        return f"{name}={value} is below the minimum {low}"
    if low <= INT32_MIN:
        return f"{name}={value} is above the maximum {high}"
    return f"{name}={value} is outside {low} to {high}"


def range_text(parameter, raw=False):
    """The accepted range of a table parameter in words ("1 or more", "0 to 199")."""
    if raw:
        return _range_text(parameter.raw_minimum, parameter.raw_maximum)
    return _range_text(parameter.minimum, parameter.maximum)


def parameters(function, values, raw=False, raw_hint=True):
    """The parameter values of a call, checked against the table, in table order.

    Without raw, each must lie in its sound range and the ordered pair (the
    dominant cycle's lower and upper) must be in order; with raw, each must
    lie in the raw range the library is built for. The ValueError names the
    limit; raw_hint adds that raw=True would pass a value the library takes.
    """
    checked = []
    for parameter in function.parameters:
        value = integer(values[parameter.name], parameter.name)
        low, high = ((parameter.raw_minimum, parameter.raw_maximum) if raw
                     else (parameter.minimum, parameter.maximum))
        if not low <= value <= high:
            message = _outside(parameter.name, value, low, high)
            if (not raw and raw_hint
                    and parameter.raw_minimum <= value <= parameter.raw_maximum):
                message += "; raw=True passes it to the library as it is"
            raise ValueError(message)
        checked.append(value)
    if not raw and function.ordered:
        low_name, high_name = function.ordered
        low, high = values[low_name], values[high_name]
        if low > high:
            message = f"{low_name}={low} is above {high_name}={high}"
            if raw_hint:
                message += "; raw=True passes them to the library as they are"
            raise ValueError(message)
    return checked


def choice(value, name, choices):
    if not isinstance(value, str) or value not in choices:
        raise ValueError(f"{name}={value!r}: expected one of "
                         + ", ".join(repr(c) for c in choices))
    return value


def flag(value, name):
    if value is not True and value is not False:
        raise TypeError(f"{name} must be True or False, got {value!r}")
    return value


def _pandas():
    # pandas stays optional: if it was never imported, x cannot be pandas'.
    return sys.modules.get("pandas")


def _nullable(x):
    """True for a pandas Series or array of a nullable extension dtype (Float64, Int64, boolean)."""
    pandas = _pandas()
    if pandas is None:
        return False
    dtype = getattr(x, "dtype", None)
    return (isinstance(dtype, pandas.api.extensions.ExtensionDtype)
            and getattr(dtype, "kind", "O") in "biuf")


def as_series(x):
    """The input as a C-contiguous float32 array, checked to be 1-D and short enough.

    The shape and size are checked before the conversion, so that a huge or
    multi-dimensional input fails without being copied. A pandas nullable
    column's NA becomes NaN, so it counts as a missing value; its values are
    converted straight to float32, as a numpy column of their dtype would be.
    """
    if _nullable(x):
        if np.ndim(x) != 1:
            raise ValueError(f"expected a 1-D series, got an array of shape {np.shape(x)}")
        return np.ascontiguousarray(x.to_numpy(dtype=np.float32, na_value=np.nan))
    array = np.asarray(x)
    if array.ndim != 1:
        raise ValueError(f"expected a 1-D series, got an array of shape {array.shape}")
    if array.dtype.kind not in "biuf":
        raise TypeError(f"expected real numbers, got dtype {array.dtype}")
    if array.size > INT32_MAX:
        raise ValueError(f"series of {array.size} samples is longer than the "
                         f"library's 32-bit count allows ({INT32_MAX})")
    with np.errstate(over="ignore", invalid="ignore"):  # beyond float32 is an infinity
        return np.ascontiguousarray(array, dtype=np.float32)
