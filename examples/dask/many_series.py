"""Dominant cycle of many series at once on a Dask distributed cluster.

Two shapes of input. Each row of a 2-D array is one series: the rows are
split into blocks, and every block is handed to a worker, which runs
vantrel.dominant_cycle on each of its rows. And a long Dask DataFrame of
many symbols (symbol, close; rows of the symbols interleaved), which
vantrel.dominant_cycle(frame, by="symbol") computes per symbol: Dask moves
each symbol's rows into one partition (vantrel puts them back in their
first order), and each worker computes its symbols. The library is deterministic, so either way the result
has exactly the bits of serial calls, whichever worker computed which series.

    /usr/bin/python3 examples/dask/many_series.py            # local worker processes
    /usr/bin/python3 examples/dask/many_series.py --compare  # also time serial and threads
    /usr/bin/python3 examples/dask/many_series.py --scheduler tcp://host:8786

Against an existing cluster every worker needs the vantrel package importable
and its shared libraries loadable (the package installed with pip carries
them; otherwise VANTREL_LIBRARY set in the workers' environment). Local worker
processes inherit this process's environment and module path.
"""

import argparse
import concurrent.futures
import logging
import os
import time

import dask.array as da
import numpy as np
from dask.distributed import Client, LocalCluster

import vantrel


def make_series(count, samples, seed=0):
    """count price-like float32 series; each one's cycle period drifts between 10 and 40."""
    rng = np.random.default_rng(seed)
    t = np.arange(samples)
    centre = rng.uniform(14, 36, size=(count, 1))
    period = centre + 4 * np.sin(2 * np.pi * t / samples + rng.uniform(0, 2 * np.pi, (count, 1)))
    phase = np.cumsum(2 * np.pi / period, axis=1)
    walk = np.cumsum(rng.standard_normal((count, samples)), axis=1) * 0.3
    return (100 + 5 * np.sin(phase) + walk).astype(np.float32)


def dominant_cycles(block, **parameters):
    """dominant_cycle of every row of a 2-D block (runs on a worker)."""
    return np.stack([vantrel.dominant_cycle(row, **parameters) for row in block])


def cluster_dominant_cycles(client, series, rows_per_block=100, **parameters):
    """dominant_cycle of every row of series, computed on the client's cluster."""
    blocks = da.from_array(series, chunks=(rows_per_block, -1))
    cycles = blocks.map_blocks(dominant_cycles, dtype=np.float32, **parameters)
    return client.compute(cycles).result()


def serial_dominant_cycles(series, **parameters):
    return dominant_cycles(series, **parameters)


def threaded_dominant_cycles(series, workers, **parameters):
    # The calls run without the GIL, so plain threads use every core.
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        return np.stack(list(pool.map(lambda row: vantrel.dominant_cycle(row, **parameters),
                                      series)))


def make_long_frame(symbols, rows_per_symbol, seed=0):
    """A pandas frame of symbols' closes, interleaved as in a file of daily bars."""
    import pandas as pd

    series = make_series(symbols, rows_per_symbol, seed=seed)
    names = np.array([f"SYM{i:04d}" for i in range(symbols)])
    return pd.DataFrame({"symbol": np.tile(names, rows_per_symbol),
                         "close": series.T.reshape(-1)})


def cluster_cycles_by_symbol(client, frame, partitions=8, **parameters):
    """dominant_cycle of every symbol of a long pandas frame, on the cluster, on its rows."""
    import dask.dataframe as dd

    long = dd.from_pandas(frame, npartitions=partitions)
    cycles = vantrel.dominant_cycle(long, by="symbol", **parameters)  # a Dask DataFrame
    return client.compute(cycles).result().loc[frame.index]


def local_cluster(workers):
    """Worker processes on this machine, one thread each, the scheduler's HTTP
    server on a free port (the default port may be another process's)."""
    return LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                        dashboard_address=":0", silence_logs=logging.ERROR)


def timed(label, count, function, *arguments, **parameters):
    start = time.perf_counter()
    result = function(*arguments, **parameters)
    seconds = time.perf_counter() - start
    print(f"{label:<34} {seconds:8.3f} s  {seconds / count * 1e3:7.3f} ms per series")
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--series", type=int, default=2000)
    parser.add_argument("--samples", type=int, default=1000)
    parser.add_argument("--workers", type=int, default=os.cpu_count())
    parser.add_argument("--scheduler", help="address of a running scheduler (default: local cluster)")
    parser.add_argument("--compare", action="store_true", help="also time serial and thread runs")
    arguments = parser.parse_args()

    series = make_series(arguments.series, arguments.samples)
    print(f"{arguments.series} series of {arguments.samples} samples, "
          f"dominant_cycle(lower=10, upper=48, length=40), {arguments.workers} workers")

    start = time.perf_counter()
    if arguments.scheduler:
        client = Client(arguments.scheduler)
    else:
        client = Client(local_cluster(arguments.workers))
    print(f"{'cluster start-up':<34} {time.perf_counter() - start:8.3f} s")
    with client:
        cluster_dominant_cycles(client, series[:arguments.workers])  # workers import vantrel
        cycles = timed("distributed", arguments.series, cluster_dominant_cycles, client, series)
        long = make_long_frame(arguments.series, arguments.samples)
        by_symbol = timed("distributed, long frame by symbol", arguments.series,
                          cluster_cycles_by_symbol, client, long)
        flat = by_symbol["close"].to_numpy().reshape(arguments.samples, arguments.series).T
        print("long frame by symbol, the array's bits:",
              np.array_equal(flat.view(np.uint32), cycles.view(np.uint32)))

    if arguments.compare:
        serial = timed("serial", arguments.series, serial_dominant_cycles, series)
        threaded = timed(f"threads ({arguments.workers})", arguments.series,
                         threaded_dominant_cycles, series, arguments.workers)
        same = (np.array_equal(serial.view(np.uint32), cycles.view(np.uint32))
                and np.array_equal(serial.view(np.uint32), threaded.view(np.uint32)))
        print("identical bits:", same)
        if not same:
            raise SystemExit(1)


if __name__ == "__main__":
    main()
