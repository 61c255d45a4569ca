"""Many series on Dask worker processes give exactly the bits of serial calls."""

import sys

import numpy as np
import pytest

from conftest import REPOSITORY_ROOT, assert_same_bits

pytest.importorskip("dask.distributed")
# The documented example is the code under test; worker processes inherit
# this module path, so they import it (and vantrel) the same way.
sys.path.insert(0, str(REPOSITORY_ROOT / "examples" / "dask"))
import many_series  # noqa: E402


def test_local_cluster_matches_serial_bits():
    series = many_series.make_series(240, 600, seed=3)
    parameters = dict(lower=8, upper=40, length=30)
    with many_series.local_cluster(workers=2) as cluster, \
            many_series.Client(cluster) as client:
        distributed = many_series.cluster_dominant_cycles(client, series, rows_per_block=40,
                                                          **parameters)
    assert distributed.shape == series.shape
    assert_same_bits(distributed, many_series.serial_dominant_cycles(series, **parameters))
    assert_same_bits(many_series.threaded_dominant_cycles(series, 4, **parameters),
                     many_series.serial_dominant_cycles(series, **parameters))
