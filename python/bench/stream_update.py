"""Python's cost per scalar stream update, against the library's own cost per sample.

    /usr/bin/python3 python/bench/stream_update.py [samples, default 200000]

Prints, for each stream class at its defaults, the time per update call
with a Python float, a numpy float64 and a numpy float32 scalar, per peek
call with the same three, and per sample of one update(array) over the same
series; the difference is what the Python call adds. A measurement, not a
test.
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
    kinds = {"float": x.tolist(), "float64": list(x.astype(np.float64)), "float32": list(x)}
    print("ns per call; the array column is ns per sample of one update(array)")
    print(f"{'class':<20}" + "".join(f" {'update ' + k:>15}" for k in kinds)
          + "".join(f" {'peek ' + k:>13}" for k in kinds) + f" {'array':>8}")
    for cls in (stream.Highpass, stream.SuperSmoother, stream.SimplePredictor,
                stream.GriffithsPredictor, stream.DominantCycle):
        cells = []
        for method in ("update", "peek"):
            for values in kinds.values():
                def scalars():
                    call = getattr(cls(), method)
                    for value in values:
                        call(value)
                cells.append(best_of(3, scalars) / count)
        whole = best_of(3, lambda: cls().update(x)) / count
        print(f"{cls.__name__:<20}" + "".join(f" {c * 1e9:15.0f}" for c in cells[:3])
              + "".join(f" {c * 1e9:13.0f}" for c in cells[3:]) + f" {whole * 1e9:8.1f}")


if __name__ == "__main__":
    main()
