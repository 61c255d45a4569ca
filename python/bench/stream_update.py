"""Python's cost per scalar stream update, against the library's own cost per sample.

    /usr/bin/python3 python/bench/stream_update.py [samples, default 200000]

Prints, for each stream class at its defaults, the time per update(float)
call and per sample of one update(array) over the same series; the
difference is what the Python call adds. A measurement, not a test.
"""

import sys
import time
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from vantrel import stream  # noqa: E402


def best_of(repeats, function):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        function()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 200_000
    rng = np.random.default_rng(1)
    x = (100 + np.cumsum(rng.standard_normal(count)) * 0.3).astype(np.float32)
    values = x.tolist()
    print(f"{'class':<20} {'update(float)':>14} {'update(array)':>14} {'Python adds':>12}")
    for cls in (stream.Highpass, stream.SuperSmoother, stream.SimplePredictor,
                stream.GriffithsPredictor, stream.DominantCycle):
        def scalars():
            update = cls().update
            for value in values:
                update(value)
        scalar = best_of(3, scalars) / count
        whole = best_of(3, lambda: cls().update(x)) / count
        print(f"{cls.__name__:<20} {scalar * 1e9:11.0f} ns {whole * 1e9:11.0f} ns "
              f"{(scalar - whole) * 1e9:9.0f} ns")


if __name__ == "__main__":
    main()
