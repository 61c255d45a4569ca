"""Universe.update per symbol against the library's own cost for the same bar.

    /usr/bin/python3 python/bench/universe_update.py [symbols, default 5000]

For highpass and dominant-cycle universes of SYMBOLS symbols, the time per
symbol of Universe.update(bar) for a pandas Series bar (the same index every
bar, and a fresh index object every bar), for a dict bar, and of one bare
ctypes call of vantrel_update_each with the arrays made beforehand (the
library's own cost). The difference is what Python adds per symbol. A
measurement, not a test.
"""

import sys
import time
from pathlib import Path

import numpy as np
import pandas as pd

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
from vantrel import stream  # noqa: E402


def per_symbol(function, bars, symbols, repeats=3):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        for bar in bars:
            function(bar)
        best = min(best, time.perf_counter() - start)
    return best / (len(bars) * symbols)


def main():
    symbols = int(sys.argv[1]) if len(sys.argv) > 1 else 5000
    names = pd.Index([f"SYM{i:05d}" for i in range(symbols)])
    rng = np.random.default_rng(1)
    prices = 100 + np.cumsum(rng.standard_normal((200, symbols)), axis=0) * 0.3
    print(f"{symbols} symbols, 200 bars; ns per symbol")
    print(f"{'function':<16} {'library':>8} {'Series':>8} {'+':>6} {'new index':>10} {'+':>6} "
          f"{'dict':>8} {'+':>6}")
    for name in ("highpass", "dominant_cycle"):
        same_index = [pd.Series(row, index=names) for row in prices]
        fresh_index = [pd.Series(row, index=pd.Index(list(names))) for row in prices]
        dicts = [dict(zip(names, row.tolist())) for row in prices]

        universe = stream.Universe(name)
        universe.update(same_index[0])  # every symbol opened
        pointers = universe._pointers.copy()
        outputs = np.empty(symbols, dtype=np.float32)
        statuses = np.empty(symbols, dtype=np.intc)
        each = stream._library.vantrel_update_each
        rows = [row.astype(np.float32) for row in prices]
        library = per_symbol(lambda row: each(pointers.ctypes.data, row.ctypes.data, symbols,
                                              outputs.ctypes.data, statuses.ctypes.data),
                             rows, symbols)
        series = per_symbol(universe.update, same_index, symbols)
        fresh = per_symbol(universe.update, fresh_index, symbols)
        mapping = per_symbol(universe.update, dicts, symbols)
        print(f"{name:<16} {library * 1e9:8.1f} {series * 1e9:8.1f} "
              f"{(series - library) * 1e9:6.1f} {fresh * 1e9:10.1f} {(fresh - library) * 1e9:6.1f} "
              f"{mapping * 1e9:8.1f} {(mapping - library) * 1e9:6.1f}")


if __name__ == "__main__":
    main()
