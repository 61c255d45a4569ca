"""The literal reference of tests/reference, the C++ one every face is tested against.

It is built as a small shared library (the CMake target vantrel_reference_c,
configured with -DVANTREL_BUILD_PYTHON_REFERENCE=ON) and loaded with ctypes:
the same code, compiled with the same floating-point flags, that the native,
WebAssembly and fuzz tests compare the library with, so the Python tests
hold the package to the one reference rather than to a rendering of their
own. VANTREL_REFERENCE_LIBRARY names the file; without it the work tree's
build trees are searched, newest first. A missing library is an error, not
a skip.
"""

import ctypes
import os
from pathlib import Path

import numpy as np

ROOT = Path(__file__).resolve().parents[2]
NAMES = ("libvantrel_reference_c.so", "vantrel_reference_c.dll", "libvantrel_reference_c.dylib")


def _find():
    explicit = os.environ.get("VANTREL_REFERENCE_LIBRARY")
    if explicit:
        return explicit
    found = [path for pattern in ("build/*/tests/reference", "build/*/*/tests/reference")
             for name in NAMES for path in ROOT.glob(f"{pattern}/{name}")]
    if not found:
        raise RuntimeError(
            "the literal reference library is not built: configure with "
            "-DVANTREL_BUILD_PYTHON_REFERENCE=ON, build the target vantrel_reference_c, "
            "or set VANTREL_REFERENCE_LIBRARY to the file")
    return str(max(found, key=lambda path: path.stat().st_mtime))


LIBRARY = ctypes.CDLL(_find())
_PARAMETERS = {"highpass": 1, "super_smoother": 1, "simple_predictor": 0,
               "griffiths_predictor": 4, "dominant_cycle": 3}
for _name, _count in _PARAMETERS.items():
    _function = getattr(LIBRARY, f"reference_{_name}")
    _function.argtypes = ((ctypes.c_void_p,) + (ctypes.c_int,) * _count
                          + (ctypes.c_int, ctypes.c_void_p))
    _function.restype = None
LIBRARY.reference_cycle_powers.argtypes = (ctypes.c_void_p,) + (ctypes.c_int,) * 4 + (
    ctypes.c_void_p, ctypes.c_void_p)
LIBRARY.reference_cycle_powers.restype = None


def _run(name, x, *parameters):
    x = np.ascontiguousarray(x, dtype=np.float32)
    out = np.empty_like(x)
    getattr(LIBRARY, f"reference_{name}")(x.ctypes.data, *parameters, x.size, out.ctypes.data)
    return out


def highpass(x, period):
    return _run("highpass", x, period)


def super_smoother(x, period):
    return _run("super_smoother", x, period)


def simple_predictor(x):
    return _run("simple_predictor", x)


def griffiths_predictor(x, lower, upper, length, steps_ahead):
    return _run("griffiths_predictor", x, lower, upper, length, steps_ahead)


def dominant_cycle(x, lower, upper, length):
    return _run("dominant_cycle", x, lower, upper, length)


def cycle_powers(x, lower, upper, length):
    """(dominant cycle, powers): the scanned powers 0.1 / Denom as doubles, one row
    per sample, ascending by period; the warm-up rows (the first length) are 0.0."""
    x = np.ascontiguousarray(x, dtype=np.float32)
    cycle = np.empty_like(x)
    rows = np.zeros((x.size, upper - lower + 1), dtype=np.float64)
    LIBRARY.reference_cycle_powers(x.ctypes.data, lower, upper, length, x.size,
                                   cycle.ctypes.data, rows.ctypes.data)
    return cycle, rows
