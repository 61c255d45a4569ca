"""Many series on Dask worker processes give exactly the bits of serial calls."""

import sys

import numpy as np
import pytest

import vantrel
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


def test_long_frame_by_symbol_on_the_cluster_matches_pandas_and_the_arrays():
    parameters = dict(lower=8, upper=40, length=30)
    frame = many_series.make_long_frame(30, 400, seed=5)
    with many_series.local_cluster(workers=2) as cluster, \
            many_series.Client(cluster) as client:
        distributed = many_series.cluster_cycles_by_symbol(client, frame, partitions=7,
                                                           **parameters)
    assert distributed.index.equals(frame.index)
    expected = vantrel.dominant_cycle(frame, by="symbol", **parameters)
    assert_same_bits(distributed["close"], expected["close"])
    arrays = many_series.serial_dominant_cycles(many_series.make_series(30, 400, seed=5),
                                                **parameters)
    assert_same_bits(distributed["close"].to_numpy().reshape(400, 30).T, arrays)


def test_dask_collections_without_groups_are_one_series_each():
    import dask
    import dask.dataframe as dd
    import pandas as pd

    frame = pd.DataFrame({"a": many_series.make_series(1, 900, seed=1)[0],
                          "b": many_series.make_series(1, 900, seed=2)[0]},
                         index=pd.date_range("2020-01-01", periods=900, freq="D")[::-1])
    lazy = dd.from_pandas(frame, npartitions=5, sort=False)
    assert lazy.npartitions == 5
    with dask.config.set(scheduler="threads"):
        whole = vantrel.highpass(lazy).compute()
        column = vantrel.highpass(lazy["b"], period=9).compute()
    assert whole.index.equals(frame.index)
    assert_same_bits(whole, vantrel.highpass(frame))
    assert_same_bits(column, vantrel.highpass(frame["b"], period=9))


def test_by_symbol_on_local_schedulers_keeps_each_symbols_row_order():
    # The threads' scheduler shuffles through a store that takes the pieces
    # as tasks finish, so rows of a symbol can arrive out of their order.
    import dask
    import dask.dataframe as dd
    import pandas as pd

    rng = np.random.default_rng(6)
    rows = 30000
    frame = pd.DataFrame({"symbol": rng.choice([f"S{i}" for i in range(40)], rows),
                          "close": 100 + np.cumsum(rng.standard_normal(rows)) * 0.1})
    expected = vantrel.highpass(frame, by="symbol")
    lazy = dd.from_pandas(frame, npartitions=24)
    for scheduler in ("threads", "sync"):
        with dask.config.set(scheduler=scheduler):
            for _ in range(2):
                result = vantrel.highpass(lazy, by="symbol").compute()
                assert sorted(result.index) == list(frame.index)
                assert_same_bits(result.loc[frame.index], expected)
