"""A literal pure-Python rendering of the five functions, operation by operation.

Python floats are IEEE doubles and math.exp/cos/sin are the C library's, so
this gives the library's bits exactly. The two single-precision operations
(the SuperSmoother pair sum, the core's normalizing division) are done on
numpy float32 scalars; every store into a series rounds to float32. Periods
must be nonzero and the scanned periods at least 1 (Python raises on the
divisions by zero that the library turns into infinities and NaN).
"""

import math

import numpy as np

RADIUS = -1.414 * 3.14159
ANGLE_DEGREES = 1.414 * 180
DEGREES_TO_RADIANS = 3.1415926535 / 180
FULL_TURN = 6.283185307
SIMPLE_WEIGHTS = (2 / 0.985, 1.26 / 0.985, 0.245 * (1 / 0.985))


def f32(value):
    with np.errstate(over="ignore"):  # beyond the float range is an infinity
        return float(np.float32(value))


def design_two_pole(period):
    a1 = math.exp(RADIUS / period)
    b = math.cos((ANGLE_DEGREES / period) * DEGREES_TO_RADIANS) * (a1 + a1)
    return a1, b, (-a1) * a1


def highpass(x, period):
    _, c2, c3 = design_two_pole(period)
    c1 = ((c2 + 1.0) - c3) * 0.25
    x = [float(v) for v in np.float32(x)]
    y = []
    for i in range(len(x)):
        if i < 2:
            y.append(0.0)
            continue
        d = (x[i] - (x[i - 1] + x[i - 1])) + x[i - 2]
        y.append(f32(((d * c1) + (y[i - 1] * c2)) + (y[i - 2] * c3)))
    return np.array(y, dtype=np.float32)


def super_smoother(x, period):
    _, c2, c3 = design_two_pole(period)
    c1 = (1.0 - c2) - c3
    x = np.asarray(x, dtype=np.float32)
    y = []
    for i in range(len(x)):
        if i < 2:
            y.append(float(x[i]))
            continue
        s = float(x[i - 1] + x[i])  # float32 + float32: the single-precision pair sum
        y.append(f32((((s * c1) * 0.5) + (y[i - 1] * c2)) + (y[i - 2] * c3)))
    return np.array(y, dtype=np.float32)


def simple_predictor(x):
    f = [float(v) for v in super_smoother(highpass(x, 15), 30)]
    w0, w1, w2 = SIMPLE_WEIGHTS
    out = [0.0 if i < 3 else f32(((w0 * f[i]) - (w1 * f[i - 1])) + (w2 * f[i - 2]))
           for i in range(len(f))]
    return np.array(out, dtype=np.float32)


def griffiths_core(x, lower, upper, length, tail):
    smoothed = super_smoother(highpass(x, upper), lower)
    mu = 1.0 / length if length else math.inf
    window = [0.0] * 200
    coefficients = [0.0] * 200
    peak, signal, out = [], [], []
    for i, s in enumerate(smoothed):
        p = f32(0.1) if i == 0 else f32(peak[i - 1] * 0.991)
        if abs(float(s)) > p:
            p = abs(float(s))
        peak.append(p)
        signal.append(0.0 if p == 0 else float(s / np.float32(p)))
        if i < length:
            out.append(0.0)
            continue
        for j in range(1, length + 1):
            window[j] = signal[i - length + j]
        estimate = 0.0
        for j in range(1, length + 1):
            estimate += coefficients[j] * window[length - j]
        step = (window[length] - estimate) * mu
        for j in range(1, length + 1):
            coefficients[j] = coefficients[j] + step * window[length - j]
        out.append(f32(tail(window, coefficients, length)))
    return np.array(out, dtype=np.float32)


def griffiths_predictor(x, lower, upper, length, steps_ahead):
    def tail(window, coefficients, length):
        prediction = 0.0
        for step in range(1, steps_ahead + 1):
            prediction = 0.0
            for j in range(1, length + 1):
                prediction += coefficients[j] * window[length + 1 - j]
            for k in range(step, length - step + 1):
                window[k] = window[k + 1]
            for k in range(1, length):
                window[k] = window[k + 1]
            window[length] = prediction
        return prediction

    return griffiths_core(x, lower, upper, length, tail)


def dominant_cycle(x, lower, upper, length):
    state = {"cycle": 0.0}

    def tail(window, coefficients, length):
        previous = state["cycle"]
        peak_period, max_power = previous, 0.0
        for period in range(lower, upper + 1):
            real = imaginary = 0.0
            for m in range(1, length + 1):
                angle = (m * FULL_TURN) / period
                real = (math.cos(angle) * coefficients[m]) + real
                imaginary = (math.sin(angle) * coefficients[m]) + imaginary
            power = 0.1 / (((1.0 - real) * (1.0 - real)) + (imaginary * imaginary))
            if power > max_power:
                max_power, peak_period = power, float(period)
        upper_step, lower_step = previous + 2.0, previous - 2.0
        t = upper_step if upper_step < peak_period else peak_period
        state["cycle"] = lower_step if lower_step > t else t
        return state["cycle"]

    return griffiths_core(x, lower, upper, length, tail)
