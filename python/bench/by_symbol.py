"""by= on a long frame: rows per second, against one symbol of the same length.

    /usr/bin/python3 python/bench/by_symbol.py [--symbols 1000] [--rows 1000] [--repeats 3]

A frame of SYMBOLS symbols interleaved (symbol, close), SYMBOLS x ROWS rows,
computed with by="symbol" for highpass and the dominant cycle, with the
symbol column as strings and as a pandas categorical, on one thread and on
all of them; and the same number of rows as one series. Each figure is the
best of a few runs. A measurement, not a test.
"""

import argparse
import os
import sys
import time
from pathlib import Path

import numpy as np
import pandas as pd

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
import vantrel  # noqa: E402


def best_of(repeats, function):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        function()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--symbols", type=int, default=1000)
    parser.add_argument("--rows", type=int, default=1000)
    parser.add_argument("--repeats", type=int, default=3)
    arguments = parser.parse_args()
    count = arguments.symbols * arguments.rows
    rng = np.random.default_rng(1)
    names = np.array([f"SYM{i:05d}" for i in range(arguments.symbols)], dtype=object)
    long = pd.DataFrame({"symbol": np.tile(names, arguments.rows),
                         "close": 100 + np.cumsum(rng.standard_normal(count)) * 0.01})
    categorical = long.assign(symbol=long["symbol"].astype("category"))
    one = long[["close"]]
    cores = len(os.sched_getaffinity(0))
    print(f"{arguments.symbols} symbols x {arguments.rows} rows ({count} rows); "
          f"million rows per second, best of {arguments.repeats}")
    print(f"{'function':<16} {'threads':>7} {'by strings':>11} {'by category':>12} "
          f"{'one symbol':>11}")
    for name in ("highpass", "dominant_cycle"):
        function = getattr(vantrel, name)
        for threads in (1, cores):
            cells = [best_of(arguments.repeats,
                             lambda frame=frame: function(frame, by="symbol", workers=threads))
                     for frame in (long, categorical)]
            cells.append(best_of(arguments.repeats, lambda: function(one, workers=threads)))
            print(f"{name:<16} {threads:>7} " + " ".join(
                f"{count / seconds / 1e6:11.2f}" for seconds in cells))


if __name__ == "__main__":
    main()
