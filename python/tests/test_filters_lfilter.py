"""The two filters against scipy.signal.lfilter with the same coefficients.

lfilter runs in double and never rounds to float32, while the library rounds
every output it stores and feeds the stored float back. Each step's rounding
(the stored output, at most eps/2 of |y|, and for SuperSmoother the float32
pair sum, at most eps/2 of |x[i-1] + x[i]| weighted by c1/2) travels through
the feedback 1/A(z), so the difference stays below that error times the sum
of |impulse response of 1/A(z)|; the test allows twice that.
"""

import math

import numpy as np
import pytest
from scipy import signal

import vantrel
from conftest import cycling_series

EPSILON32 = float(np.finfo(np.float32).eps)


def two_pole(period):
    a1 = math.exp(-1.414 * 3.14159 / period)
    c2 = math.cos((254.51999999999998 / period) * 0.017453292519444445) * (a1 + a1)
    c3 = -a1 * a1
    return c2, c3


def error_gain(feedback):
    impulse = np.zeros(4096)
    impulse[0] = 1.0
    return np.abs(signal.lfilter([1.0], feedback, impulse)).sum()


def highpass_lfilter(x, period):
    c2, c3 = two_pole(period)
    c1 = (1 + c2 - c3) / 4
    b, a = [c1, -2 * c1, c1], [1.0, -c2, -c3]
    y = np.zeros_like(x)
    state = signal.lfiltic(b, a, y=[0.0, 0.0], x=[x[1], x[0]])
    y[2:] = signal.lfilter(b, a, x[2:], zi=state)[0]
    return y, a, 0.0


def super_smoother_lfilter(x, period):
    c2, c3 = two_pole(period)
    c1 = 1 - c2 - c3
    b, a = [c1 / 2, c1 / 2], [1.0, -c2, -c3]
    y = x.copy()
    state = signal.lfiltic(b, a, y=[x[1], x[0]], x=[x[1]])
    y[2:] = signal.lfilter(b, a, x[2:], zi=state)[0]
    return y, a, c1 * np.abs(x).max()


@pytest.mark.parametrize("period", [3, 10, 20, 48, 120])
@pytest.mark.parametrize("name,model", [("highpass", highpass_lfilter),
                                        ("super_smoother", super_smoother_lfilter)])
def test_filter_follows_lfilter_to_float_rounding(name, model, period):
    x32 = cycling_series(3000, seed=period)
    expected, feedback, pair_sum_error = model(x32.astype(np.float64), period)
    actual = getattr(vantrel, name)(x32, period, warmup="keep").astype(np.float64)
    step_error = EPSILON32 / 2 * (np.abs(expected).max() + pair_sum_error)
    tolerance = 2 * error_gain(feedback) * step_error
    worst = np.abs(actual - expected).max()
    assert worst <= tolerance, f"worst {worst:.3g} > bound {tolerance:.3g}"
    # The bound must be tight enough to matter: a period one off is caught.
    wrong, _, _ = model(x32.astype(np.float64), period + 1)
    assert np.abs(wrong - expected).max() > tolerance
