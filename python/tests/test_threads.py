"""Calls from many threads at once give the bits of serial calls.

The library holds no shared state and ctypes releases the GIL around each
call, so the threads below really compute at the same time; how much faster
that is belongs to the benchmark, not to this test.
"""

import concurrent.futures

import pytest

import vantrel
from conftest import assert_same_bits, cycling_series

CALLS = [
    (vantrel.dominant_cycle, {}),
    (vantrel.griffiths_predictor, {"steps_ahead": 3}),
    (vantrel.super_smoother, {"period": 20}),
    (vantrel.simple_predictor, {}),
]


@pytest.mark.parametrize("function,arguments", CALLS)
def test_threads_give_the_bits_of_serial_calls(function, arguments):
    inputs = [cycling_series(100_000, seed=seed) for seed in range(8)]
    serial = [function(x, **arguments) for x in inputs]
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        futures = [pool.submit(function, x, **arguments) for x in inputs * 2]
        threaded = [future.result(timeout=120) for future in futures]
    for expected, actual in zip(serial * 2, threaded):
        assert_same_bits(actual, expected)
