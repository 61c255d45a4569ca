"""The fixed-coefficient functions: the two-pole filters and the simple predictor."""

from . import _series
from ._library import library


def highpass(x, period=48):
    """Two-pole high-pass filter: removes cycles longer than ``period`` samples.

    Parameters
    ----------
    x : 1-D array-like of real numbers (list, numpy array, pandas Series);
        converted to float32.
    period : int, default 48
        Cut-off period in samples, any 32-bit value. 1 or more gives a stable
        filter; 0 makes every output from index 2 on NaN; a negative period
        gives a growing (unstable) recursion.

    Returns
    -------
    float32 numpy array of len(x), or a pandas Series (input's index, name
    ``"highpass"``) when x is a Series.

    Warm-up: the first two outputs are +0.0. A constant input gives +0.0
    everywhere. A NaN at index k makes every output from max(k, 2) on NaN.
    """
    period = _series.integer(period, "period")
    return _series.apply(
        lambda series, output: library().Highpass(series, period, series.size, output),
        x, "highpass")


def super_smoother(x, period=10):
    """Two-pole low-pass smoothing filter: removes cycles shorter than ``period``.

    Parameters
    ----------
    x : 1-D array-like of real numbers; converted to float32.
    period : int, default 10
        Cut-off period in samples, any 32-bit value, with the same
        consequences as for :func:`highpass` (0 gives NaN from index 2 on).

    Returns
    -------
    float32 numpy array of len(x), or a pandas Series named
    ``"super_smoother"`` when x is a Series. Output is on the scale of x.

    Warm-up: the first two outputs are copies of the first two inputs. A
    constant passes through to within float rounding. A NaN at index k makes
    every output from max(k, 2) on NaN.
    """
    period = _series.integer(period, "period")
    return _series.apply(
        lambda series, output: library().SuperSmoother(series, period, series.size, output),
        x, "super_smoother")


def simple_predictor(x):
    """Fixed three-tap predictor over the band-limited series.

    The series is band-limited by ``super_smoother(highpass(x, 15), 30)``; the
    output at i is 2.0305 F[i] - 1.2792 F[i-1] + 0.2487 F[i-2] of that
    band-limited series F, so it is on F's scale (zero-mean), not x's.

    Returns a float32 array of len(x) (a Series named ``"simple_predictor"``
    for a Series input). Warm-up: the first three outputs are +0.0. A NaN at
    index k makes every output from max(k, 3) on NaN.
    """
    return _series.apply(
        lambda series, output: library().SimplePredictor(series, series.size, output),
        x, "simple_predictor")
