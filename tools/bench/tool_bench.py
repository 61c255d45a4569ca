"""Benchmarks of the vantrel tool on universes (figures, not pass conditions).

    python3 tools/bench/tool_bench.py PATH_TO_VANTREL [WORK_DIR]

1. --by on a file of 1,000,000 rows of 1,000 interleaved symbols, highpass
   and dominant cycle, in rows per second, against a file of one symbol of
   the same length.
2. 2,000 columns of a wide file (2,000 rows) in one run, against one column,
   and against 2,000 runs of one column each (from the one-column time).
3. The cost of one checkpoint of --follow --state at 10,000 symbols: a
   follower of 10,000 symbols x 20 rows, saving its state every 10,000 rows
   (a checkpoint per bar), against the same run without --state.
Each figure is the best of three runs. Standard library only.
"""
import os
import random
import subprocess
import sys
import tempfile
import time


def best_of(command, runs=3, stdin=None):
    times = []
    for _ in range(runs):
        source = open(stdin, "rb") if stdin else subprocess.DEVNULL
        start = time.perf_counter()
        subprocess.run(command, check=True, stdin=source, stdout=subprocess.DEVNULL)
        times.append(time.perf_counter() - start)
        if stdin:
            source.close()
    return min(times)


def write_universe(path, rows, symbols, seed=5):
    rng = random.Random(seed)
    prices = [100.0 + rng.random() * 50 for _ in range(symbols)]
    with open(path, "w") as f:
        f.write("symbol,time,close\n")
        for i in range(rows):
            s = i % symbols
            prices[s] += rng.random() - 0.5
            f.write("S%04d,%d,%.4f\n" % (s, 1700000000 + (i // symbols) * 60, prices[s]))


def main():
    tool = os.path.abspath(sys.argv[1])
    work = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="vantrel-bench-")
    os.makedirs(work, exist_ok=True)
    rows = 1000000
    many = os.path.join(work, "universe.csv")
    one = os.path.join(work, "one.csv")
    write_universe(many, rows, 1000)
    write_universe(one, rows, 1)
    print("1. %d rows: rows per second (best of 3)" % rows)
    for function in ("highpass", "dominant-cycle"):
        grouped = best_of([tool, function, "--by", "symbol", many, "-o", os.devnull])
        single = best_of([tool, function, one, "-o", os.devnull])
        print("   %-15s --by, 1,000 symbols: %5.2f s, %5.2f million rows/s; one symbol: %5.2f s, "
              "%5.2f million rows/s (%.2fx)" % (function, grouped, rows / grouped / 1e6, single,
                                               rows / single / 1e6, grouped / single))

    wide = os.path.join(work, "wide.csv")
    rng = random.Random(9)
    columns = 2000
    wide_rows = 2000
    with open(wide, "w") as f:
        f.write("date," + ",".join("c%d" % c for c in range(columns)) + "\n")
        level = [100.0] * columns
        for r in range(wide_rows):
            for c in range(columns):
                level[c] += rng.random() - 0.5
            f.write("%d," % r + ",".join("%.3f" % v for v in level) + "\n")
    names = ",".join("c%d" % c for c in range(columns))
    all_columns = best_of([tool, "highpass", wide, "--column", names, "-o", os.devnull])
    one_column = best_of([tool, "highpass", wide, "--column", "c0", "-o", os.devnull])
    print("2. a wide file of %d rows x %d columns (%.0f MB), highpass:" % (
        wide_rows, columns, os.path.getsize(wide) / 1e6))
    print("   every column in one run: %.2f s; one column: %.3f s; %d runs of one column: "
          "about %.0f s" % (all_columns, one_column, columns, columns * one_column))

    symbols = 10000
    bars = 20
    follow_input = os.path.join(work, "bars.csv")
    write_universe(follow_input, symbols * bars, symbols)
    print("3. --follow at %d symbols x %d rows, a checkpoint every %d rows (%d checkpoints):" % (
        symbols, bars, symbols, bars + 1))
    for function in ("highpass", "dominant-cycle"):
        state = os.path.join(work, "bars.state")
        output = os.path.join(work, "bars-out.csv")

        def with_state():
            for path in (state, output):
                if os.path.exists(path):
                    os.remove(path)
            return [tool, function, "--by", "symbol", "--follow", "--state", state, "--output",
                    output, "--checkpoint-every", str(symbols)]
        times = []
        for _ in range(3):
            command = with_state()
            with open(follow_input, "rb") as source:
                start = time.perf_counter()
                subprocess.run(command, check=True, stdin=source)
                times.append(time.perf_counter() - start)
        stateful = min(times)
        plain = best_of([tool, function, "--by", "symbol", "--follow"], stdin=follow_input)
        size = os.path.getsize(state)
        print("   %-15s with --state: %.2f s, without: %.2f s; one checkpoint: %.1f ms "
              "(a state of %.1f MB)" % (function, stateful, plain,
                                          (stateful - plain) / (bars + 1) * 1e3, size / 1e6))


if __name__ == "__main__":
    main()
