"""Many series at once: a wide DataFrame against a list of arrays and C threads.

    /usr/bin/python3 python/bench/frame_threads.py [--series 2000] [--samples 5000]
        [--function highpass] [--threads 1,2,4,8,all]

For each thread count: the wall time of vantrel.<function>(frame, workers=n)
on a float32 DataFrame of SERIES columns of SAMPLES rows; of the same
columns as a list of float32 arrays, one call each on a thread pool of n;
and of the C program c_threads.c (POSIX threads calling the batch export,
compiled here with cc against the built library). Each figure is the best
of a few runs, and the scaling is against one thread of the same path.
Last, the Python work per series: the whole call divided by the series on
series of 10 samples, for columns and for by= groups. A measurement, not a
test: the figures depend on the machine and its load.
"""

import argparse
import concurrent.futures
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np
import pandas as pd

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))
import vantrel  # noqa: E402
from vantrel._library import library  # noqa: E402


def best_of(repeats, function):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        function()
        times.append(time.perf_counter() - start)
    return min(times)


def c_program():
    """c_threads.c compiled against the loaded batch library, or None without a compiler."""
    built = Path(library()._name).resolve()
    root = HERE.parent.parent
    target = Path(tempfile.gettempdir()) / f"vantrel_c_threads_{os.getpid()}"
    command = ["cc", "-O2", "-pthread", "-o", str(target), str(HERE / "c_threads.c"),
               f"-I{root / 'include'}", str(built), f"-Wl,-rpath,{built.parent}"]
    try:
        subprocess.run(command, check=True, capture_output=True)
    except (OSError, subprocess.CalledProcessError) as error:
        print(f"(C threads left out: {error})")
        return None
    return target


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--series", type=int, default=2000)
    parser.add_argument("--samples", type=int, default=5000)
    parser.add_argument("--function", default="highpass", choices=["highpass", "dominant_cycle"])
    parser.add_argument("--threads", default="1,2,4,8,all")
    parser.add_argument("--repeats", type=int, default=5)
    arguments = parser.parse_args()
    cores = len(os.sched_getaffinity(0))
    counts = [cores if t == "all" else int(t) for t in arguments.threads.split(",")]
    function = getattr(vantrel, arguments.function)

    rng = np.random.default_rng(1)
    values = (100 + np.cumsum(rng.standard_normal((arguments.samples, arguments.series)),
                              axis=0) * 0.3).astype(np.float32)
    # Column-major, as pandas keeps a frame read from a file or built from
    # columns: each column's samples are contiguous.
    frame = pd.DataFrame(np.asfortranarray(values),
                         columns=[f"S{i}" for i in range(arguments.series)])
    arrays = [np.ascontiguousarray(values[:, i]) for i in range(arguments.series)]
    program = c_program()
    print(f"{arguments.function}: {arguments.series} series x {arguments.samples} samples, "
          f"{cores} cores; best of {arguments.repeats}")
    print(f"{'threads':>7} {'DataFrame':>11} {'x':>6} {'arrays':>11} {'x':>6} "
          f"{'C threads':>11} {'x':>6} {'frame/C':>8}")
    first = {}
    for n in counts:
        frame_time = best_of(arguments.repeats, lambda: function(frame, workers=n))
        with concurrent.futures.ThreadPoolExecutor(n) as pool:
            list(pool.map(function, arrays[:n]))  # the threads exist before timing
            arrays_time = best_of(arguments.repeats, lambda: list(pool.map(function, arrays)))
        c_time = float("nan")
        if program is not None:
            c_time = float(subprocess.run(
                [str(program), arguments.function, str(arguments.series),
                 str(arguments.samples), str(n), str(arguments.repeats)],
                check=True, capture_output=True, text=True).stdout)
        first.setdefault("frame", frame_time)
        first.setdefault("arrays", arrays_time)
        first.setdefault("c", c_time)
        print(f"{n:>7} {frame_time * 1e3:9.1f}ms {first['frame'] / frame_time:5.1f}x "
              f"{arrays_time * 1e3:9.1f}ms {first['arrays'] / arrays_time:5.1f}x "
              f"{c_time * 1e3:9.1f}ms {first['c'] / c_time:5.1f}x {frame_time / c_time:7.2f}")
    if program is not None:
        program.unlink()
    # The Python around each series: the same calls on series of 10 samples,
    # whose arithmetic is negligible, on one thread.
    short = pd.DataFrame(np.asfortranarray(values[:10]), columns=frame.columns)
    rng_symbols = np.tile(np.arange(arguments.series), 10)
    long = pd.DataFrame({"symbol": rng_symbols, "close": values[:10].reshape(-1)})
    per_column = best_of(arguments.repeats, lambda: function(short, workers=1))
    per_group = best_of(arguments.repeats, lambda: function(long, by="symbol", workers=1))
    print(f"Python per series, whole call over {arguments.series} series of 10 samples: "
          f"{per_column / arguments.series * 1e6:.2f} us a column, "
          f"{per_group / arguments.series * 1e6:.2f} us a by= group")


if __name__ == "__main__":
    main()
