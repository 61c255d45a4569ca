"""The adaptive (Griffiths/LMS) functions: the predictor and the dominant cycle."""

from . import _series
from ._library import library


def griffiths_predictor(x, lower=18, upper=40, length=40, steps_ahead=1):
    """Adaptive predictor: the normalized band-limited series, ``steps_ahead`` ahead.

    The series is band-limited (``highpass`` with period ``upper``, then
    ``super_smoother`` with period ``lower``), divided by a slowly decaying
    peak so that it lies in -1..1, and fed to ``length`` adaptive
    coefficients (least-mean-squares step 1/length). The output at sample i is
    the value the predictor extrapolates for sample i + steps_ahead.

    Parameters
    ----------
    x : 1-D array-like of real numbers; converted to float32.
    lower : int, default 18
        Smoothing period of the band-limiting stage: shorter cycles are
        removed. Any 32-bit value (0 makes the output NaN from max(2, length)).
    upper : int, default 40
        High-pass period of the band-limiting stage: longer cycles are
        removed. Any 32-bit value.
    length : int, default 40
        Number of adaptive coefficients, 0 to 199 (ValueError outside); also
        the number of warm-up samples.
    steps_ahead : int, default 1
        Extrapolation steps; below 1 gives 0.0 everywhere. The cost grows
        linearly with it.

    Returns
    -------
    float32 numpy array of len(x) (a Series named ``"griffiths_predictor"``
    for a Series input), on the normalized scale of the signal (which lies in -1..1; a
    prediction may stray a little past it), not the scale of x.

    Warm-up: outputs 0 .. length-1 are 0.0. A constant input gives 0.0
    everywhere. A NaN at index k makes every output from max(k, 2, length)
    on NaN (for length >= 1 and steps_ahead >= 1).
    """
    lower = _series.integer(lower, "lower")
    upper = _series.integer(upper, "upper")
    length = _series.slot(length, "length")
    steps_ahead = _series.integer(steps_ahead, "steps_ahead")
    return _series.apply(
        lambda series, output: library().GriffithsPredictor(
            series, lower, upper, length, steps_ahead, series.size, output),
        x, "griffiths_predictor")


def dominant_cycle(x, lower=10, upper=48, length=40):
    """Period of the strongest cycle, from the adaptive predictor's coefficients.

    At every sample past the warm-up the power response of the adapted
    predictor is scanned over the whole periods ``lower`` to ``upper``; the
    estimate moves toward the strongest one by at most 2 per sample.

    Parameters
    ----------
    x : 1-D array-like of real numbers; converted to float32.
    lower : int, default 10
        Shortest period scanned, and the smoothing period of the front end.
    upper : int, default 48
        Longest period scanned, and the high-pass period of the front end.
        When lower <= upper both must lie in 0 to 199 (ValueError otherwise).
        lower > upper scans nothing and gives 0.0 everywhere.
    length : int, default 40
        Number of adaptive coefficients, 0 to 199 (ValueError outside); also
        the number of warm-up samples.

    Returns
    -------
    float32 numpy array of len(x) (a Series named ``"dominant_cycle"`` for a
    Series input) of whole numbers of samples, 0 to 199.

    Warm-up: outputs 0 .. length-1 are 0.0; the estimate then starts at 0 and
    climbs by at most 2 per sample (2, 4, 6, ...), so it takes about lower/2
    more samples to reach the scanned range. Once a NaN enters (a NaN input,
    an overflow, a period-0 smoothing stage) the output holds its last value.
    """
    lower = _series.integer(lower, "lower")
    upper = _series.integer(upper, "upper")
    if lower <= upper:
        lower = _series.slot(lower, "lower")
        upper = _series.slot(upper, "upper")
    length = _series.slot(length, "length")
    return _series.apply(
        lambda series, output: library().GriffithsDominantCycle(
            series, lower, upper, length, series.size, output),
        x, "dominant_cycle")
