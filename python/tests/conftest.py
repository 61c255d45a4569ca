import sys
from pathlib import Path

import numpy as np
import pytest

PYTHON_DIRECTORY = Path(__file__).resolve().parent.parent
REPOSITORY_ROOT = PYTHON_DIRECTORY.parent
# The tests run against the package in this work tree, installed or not.
sys.path.insert(0, str(PYTHON_DIRECTORY))


# The library's own behaviour: NaN passed on, its warm-up values, its whole range.
LIBRARY = {"missing": "propagate", "warmup": "keep", "raw": True}


def assert_same_bits(actual, expected):
    """Equal float32 bits at every index, any NaN matching any NaN."""
    actual = np.asarray(actual, dtype=np.float32)
    expected = np.asarray(expected, dtype=np.float32)
    assert actual.shape == expected.shape
    actual, expected = actual.reshape(-1), expected.reshape(-1)
    both_nan = np.isnan(actual) & np.isnan(expected)
    differ = (actual.view(np.uint32) != expected.view(np.uint32)) & ~both_nan
    if differ.any():
        i = int(np.flatnonzero(differ)[0])
        pytest.fail(f"{int(differ.sum())} of {actual.size} samples differ; first at {i}: "
                    f"{actual[i]!r} (0x{actual.view(np.uint32)[i]:08x}) != "
                    f"{expected[i]!r} (0x{expected.view(np.uint32)[i]:08x})")


def cycling_series(count, seed=0, level=100.0):
    """A price-like float32 series: a random walk plus cycles whose period drifts."""
    rng = np.random.default_rng(seed)
    t = np.arange(count)
    period = 14 + 10 * np.sin(2 * np.pi * t / max(count, 1))
    phase = np.cumsum(2 * np.pi / period)
    walk = np.cumsum(rng.standard_normal(count)) * 0.3
    return (level + 5 * np.sin(phase) + walk).astype(np.float32)


@pytest.fixture
def series():
    return cycling_series(400)
