"""Python's fixed cost per batch call: vantrel.highpass on 1,000 samples.

    /usr/bin/python3 python/bench/call_cost.py [samples, default 1000]

Times, per call: vantrel.highpass(x) on a float32 array (the quick path,
with its check for missing values and the NaN warm-up); the same with
missing="propagate", warmup="keep" (the general path); one bare ctypes
call of the batch export and of vantrel_run (what the package calls) with
the addresses made beforehand; and
scipy.signal.lfilter with the same two-pole coefficients (a different
rounding: a speed comparison only). The first two minus the bare call is
what the package adds. A measurement, not a test.
"""

import ctypes
import math
import sys
import timeit
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
import vantrel  # noqa: E402
from vantrel._library import library, stream_library  # noqa: E402


def per_call(function, number=20000, repeat=7):
    return min(timeit.repeat(function, number=number, repeat=repeat)) / number


def main():
    samples = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
    rng = np.random.default_rng(1)
    x = (100 + np.cumsum(rng.standard_normal(samples)) * 0.3).astype(np.float32)
    output = np.empty_like(x)
    export = library().Highpass  # argtypes from the table: addresses and ints
    source, target = x.ctypes.data, output.ctypes.data
    period = 48
    run = stream_library().vantrel_run  # what the package calls: any function by its index
    index = next(f.index for f in vantrel.functions() if f.name == "highpass")
    parameters = (ctypes.c_int * 1)(period)
    # The two-pole high-pass as a transfer function, for lfilter.
    a1 = math.exp(-1.414 * 3.14159 / period)
    b1 = 2 * a1 * math.cos(1.414 * 180 / period * 3.1415926535 / 180)
    c2, c3 = b1, -a1 * a1
    c1 = (1 + c2 - c3) / 4
    rows = [
        ("vantrel.highpass(x)", lambda: vantrel.highpass(x, period)),
        ("  missing='propagate', warmup='keep'",
         lambda: vantrel.highpass(x, period, missing="propagate", warmup="keep")),
        ("bare ctypes call of Highpass", lambda: export(source, period, samples, target)),
        ("bare ctypes call of vantrel_run",
         lambda: run(index, parameters, source, samples, target)),
    ]
    try:
        from scipy.signal import lfilter
        rows.append(("scipy.signal.lfilter", lambda: lfilter([c1, -2 * c1, c1], [1, -c2, -c3], x)))
    except ImportError:
        print("(scipy missing: lfilter left out)")
    print(f"highpass, {samples} samples, float32; best of 7 runs, microseconds per call")
    bare = None
    results = [(label, per_call(function)) for label, function in rows]
    bare = dict(results)["bare ctypes call of Highpass"]
    for label, seconds in results:
        print(f"{label:<38} {seconds * 1e6:8.2f}   {(seconds - bare) * 1e6:+7.2f} vs bare")


if __name__ == "__main__":
    main()
