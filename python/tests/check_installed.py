"""Checks an installed vantrel package as a user gets it (run by scripts/test.d/72-wheels.sh).

    .venv/bin/python check_installed.py TOOL VERSION

Run from outside the work tree with VANTREL_LIBRARY unset: the package must
come from site-packages and load the libraries it carries; every function,
batch and stream, must give the bits of the vantrel tool on the same data.
"""

import csv
import os
import subprocess
import sys
import tempfile
from pathlib import Path

import numpy as np


def tool_column(tool, function, parameters, csv_path):
    """The tool's result columns (one, or one per value of a wide row) as float32."""
    options = [f"--{name.replace('_', '-')}={value}" for name, value in parameters.items()]
    run = subprocess.run([tool, function.name.replace("_", "-"), *options, str(csv_path)],
                         check=True, capture_output=True, text=True)
    rows = list(csv.reader(run.stdout.splitlines()))
    width = function.width(tuple(parameters.values()))
    # Shortest round-trip text: float32 of the text is the tool's exact float.
    values = np.array([[np.float32(cell) for cell in row[-width:]] for row in rows[1:]],
                      dtype=np.float32)
    return values[:, 0] if not function.wide else values


def same_bits(a, b):
    a, b = np.asarray(a, np.float32), np.asarray(b, np.float32)
    return a.shape == b.shape and bool(np.all((a.view(np.uint32) == b.view(np.uint32))
                                              | (np.isnan(a) & np.isnan(b))))


def main():
    tool, version = sys.argv[1], sys.argv[2]
    assert "VANTREL_LIBRARY" not in os.environ and "VANTREL_STREAM_LIBRARY" not in os.environ
    import vantrel
    from vantrel import _library, stream

    package = Path(vantrel.__file__).resolve().parent
    failures = []

    def check(label, condition):
        print(("ok: " if condition else "FAILED: ") + label)
        if not condition:
            failures.append(label)

    check(f"imported from site-packages ({package})", "site-packages" in package.parts)
    check(f"version {vantrel.__version__} is CMake's {version}", vantrel.__version__ == version)
    for kind, loaded in [("batch", _library.library()), ("stream", _library.stream_library())]:
        check(f"{kind} library loaded from the package: {loaded._name}",
              Path(loaded._name).parent == package)

    rng = np.random.default_rng(12)
    t = np.arange(1500)
    x = (100 + 4 * np.sin(2 * np.pi * t / (20 + 8 * np.sin(t / 300)))
         + np.cumsum(rng.standard_normal(t.size)) * 0.2).astype(np.float32)
    with tempfile.TemporaryDirectory() as scratch:
        path = Path(scratch) / "series.csv"
        path.write_text("value\n" + "\n".join(repr(float(v)) for v in x) + "\n")
        for function in vantrel.functions():
            parameters = function.defaults()
            try:
                expected = tool_column(tool, function, parameters, path)
            except subprocess.CalledProcessError as error:
                check(f"{function.name}: the tool computes it ({error.stderr.strip()})", False)
                continue
            batch = getattr(vantrel, function.name)(x, warmup="keep")
            check(f"{function.name}{tuple(parameters.values())}: batch == tool, "
                  f"{expected.size} samples", same_bits(batch, expected))
            s = getattr(stream, function.class_name)()
            pieces = np.split(x, [1, 2, 3, 10, 500, 501, 1200])
            streamed = np.vstack([np.reshape(s.update(float(p[0])) if p.size == 1
                                             else s.update(p), (p.size, -1))
                                  for p in pieces]).reshape(expected.shape)
            check(f"{function.class_name}: stream in pieces == tool", same_bits(streamed, expected))
        # The pandas faces, from the installed package: a frame's columns and
        # a universe's symbols are each the plain call's.
        import pandas as pd

        frame = pd.DataFrame({"a": x, "b": x[::-1].copy(), "symbol": "S"})
        result = vantrel.dominant_cycle(frame, workers=2)
        check("a DataFrame gives each column's bits",
              same_bits(result["a"], vantrel.dominant_cycle(x))
              and same_bits(result["b"], vantrel.dominant_cycle(x[::-1].copy())))
        universe = stream.Universe("highpass")
        single = stream.Highpass()
        agree = all(same_bits(universe.update({"S": float(v)})["S"], single.update(float(v)))
                    for v in x[:300])
        check("a Universe's symbol gives its own stream's bits", agree)
    print(f"installed package: {len(failures)} failures")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
