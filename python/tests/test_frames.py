"""DataFrames, groups (by=), the time order of the index, and threads (workers=).

The expected values are always the plain array call on the very samples a
series should get, in the order it should get them, so that a group that
starts from another's state, a newest-first series computed backwards or a
result put back on the wrong rows gives other bits.
"""

import numpy as np
import pandas as pd
import pytest

import vantrel
from conftest import assert_same_bits, cycling_series

FUNCTIONS = [
    ("highpass", {"period": 20}),
    ("super_smoother", {"period": 7}),
    ("simple_predictor", {}),
    ("griffiths_predictor", {"lower": 9, "upper": 30, "length": 12, "steps_ahead": 2}),
    ("dominant_cycle", {"lower": 8, "upper": 30, "length": 12}),
]
IDS = [name for name, _ in FUNCTIONS]


def run(name, x, **arguments):
    return getattr(vantrel, name)(x, **arguments)


def long_frame(symbols=6, rows=900, seed=3):
    """Interleaved symbols in random order, each with its own level and cycle,
    on a DatetimeIndex that rises within every symbol."""
    rng = np.random.default_rng(seed)
    names = [f"S{i}" for i in range(symbols)]
    symbol = rng.choice(names, size=rows, p=np.linspace(1, 2, symbols) / np.linspace(
        1, 2, symbols).sum())
    close = np.empty(rows)
    for i, s in enumerate(names):
        rows_of = symbol == s
        close[rows_of] = cycling_series(int(rows_of.sum()), seed=i, level=50.0 + 40 * i)
    when = pd.Timestamp("2021-01-04") + pd.to_timedelta(np.arange(rows), unit="h")
    return pd.DataFrame({"symbol": symbol, "close": close,
                         "volume": rng.integers(100, 1000, rows)}, index=when)


def by_symbol(name, frame, arguments, column="close"):
    """The expected result of by="symbol": each symbol's rows computed alone."""
    expected = np.empty(len(frame), dtype=np.float32)
    count = 0
    for _, rows in frame.groupby("symbol", sort=False).indices.items():
        expected[rows] = run(name, frame[column].to_numpy()[rows], **arguments)
        count += 1
    assert count > 1
    return expected


@pytest.mark.parametrize("name,arguments", FUNCTIONS, ids=IDS)
def test_a_frame_gives_a_column_per_numeric_column(name, arguments):
    index = pd.date_range("2023-05-01", periods=400, freq="D")
    frame = pd.DataFrame({"open": cycling_series(400, seed=1).astype(np.float64),
                          "ticker": ["X"] * 400,
                          "close": cycling_series(400, seed=2),
                          "volume": np.arange(400, dtype=np.int64) % 17}, index=index)
    result = run(name, frame, **arguments)
    assert isinstance(result, pd.DataFrame) and result.index.equals(index)
    assert list(result.columns) == ["open", "close", "volume"]
    for column in result.columns:
        assert result[column].dtype == np.float32
        assert_same_bits(result[column], run(name, frame[column].to_numpy(), **arguments))
    chosen = run(name, frame, columns=["close", "open"], **arguments)
    assert list(chosen.columns) == ["close", "open"]
    assert_same_bits(chosen["close"], result["close"])
    assert_same_bits(run(name, frame, columns="volume", **arguments)["volume"],
                     result["volume"])


def test_frame_refusals_name_the_column_label_and_position():
    index = pd.date_range("2023-05-01", periods=50, freq="D")
    frame = pd.DataFrame({"a": np.arange(50.0), "b": np.arange(50.0),
                          "name": ["x"] * 50}, index=index)
    frame.iloc[31, 1] = np.nan
    with pytest.raises(ValueError, match=r"column 'b', label Timestamp\('2023-06-01.*"
                                         r"\(position 31\)"):
        vantrel.highpass(frame)
    with pytest.raises(KeyError, match="'c' is not a column"):
        vantrel.highpass(frame, columns=["a", "c"])
    with pytest.raises(TypeError, match="'name' holds object"):
        vantrel.highpass(frame, columns="name")
    with pytest.raises(ValueError, match="no numeric columns"):
        vantrel.highpass(frame[["name"]])
    with pytest.raises(KeyError, match="by='sector' is not a column or an index level"):
        vantrel.highpass(frame, by="sector")
    with pytest.raises(TypeError, match="need a pandas DataFrame"):
        vantrel.highpass(np.arange(50.0), by="a")
    # Nullable columns: NA is a missing value too, named the same way.
    nullable = pd.DataFrame({"a": pd.array([1.0, 2.0, None, 4.0], dtype="Float64")})
    with pytest.raises(ValueError, match=r"column 'a', label 2 \(position 2\)"):
        vantrel.highpass(nullable)


@pytest.mark.parametrize("name,arguments", FUNCTIONS, ids=IDS)
def test_groups_are_computed_on_their_own(name, arguments):
    frame = long_frame()
    result = run(name, frame, by="symbol", **arguments)
    assert list(result.columns) == ["close", "volume"] and result.index.equals(frame.index)
    assert_same_bits(result["close"], by_symbol(name, frame, arguments))
    assert_same_bits(result["volume"], by_symbol(name, frame, arguments, "volume"))
    # The same on threads, and with the library's own warm-up values.
    assert_same_bits(run(name, frame, by="symbol", workers=1, **arguments)["close"],
                     result["close"])
    kept = run(name, frame, by="symbol", warmup="keep", **arguments)["close"].to_numpy()
    computed = ~np.isnan(result["close"].to_numpy())
    assert computed.sum() > len(frame) // 2
    assert_same_bits(kept[computed], result["close"].to_numpy()[computed])


def test_a_group_shorter_than_the_warmup_is_all_warmup_and_full_length():
    arguments = {"lower": 8, "upper": 30, "length": 12}
    frame = long_frame(symbols=3, rows=300)
    short = pd.DataFrame({"symbol": ["tiny"] * 5, "close": np.arange(5.0) + 10,
                          "volume": np.arange(5)},
                         index=frame.index[-1] + pd.to_timedelta(np.arange(1, 6), unit="h"))
    frame = pd.concat([frame.iloc[:150], short.iloc[:3], frame.iloc[150:], short.iloc[3:]])
    result = vantrel.dominant_cycle(frame, by="symbol", **arguments)["close"]
    assert len(result) == len(frame)
    tiny = (frame["symbol"] == "tiny").to_numpy()
    assert np.isnan(result[tiny]).all()
    # Every symbol's warm-up is its own: NaN at its first `length` rows only.
    for symbol, rows in frame.groupby("symbol").indices.items():
        if symbol != "tiny":
            values = result.to_numpy()[rows]
            assert np.isnan(values[:12]).all() and not np.isnan(values[12:]).any(), symbol
    assert_same_bits(result, by_symbol("dominant_cycle", frame, arguments))


def test_missing_values_are_carried_within_their_own_group_only():
    frame = long_frame(symbols=3, rows=300)
    rows = frame.groupby("symbol").indices
    gappy = frame.copy()
    gappy.iloc[rows["S1"][40:43], 1] = np.nan
    filled = frame.copy()
    filled.iloc[rows["S1"][40:43], 1] = frame["close"].iloc[rows["S1"][39]]
    assert_same_bits(vantrel.highpass(gappy, by="symbol", missing="previous"),
                     vantrel.highpass(filled, by="symbol"))
    # A gap at a group's start has nothing of its own to carry, whatever came
    # before it in the frame.
    gappy.iloc[rows["S2"][0], 1] = np.nan
    assert rows["S2"][0] > 0
    with pytest.raises(ValueError, match=rf"leading gap at column 'close', .*"
                                         rf"\(position {rows['S2'][0]}\)"):
        vantrel.highpass(gappy, by="symbol", missing="previous")


def test_by_takes_a_level_of_a_multiindex_for_frames_and_series():
    frame = long_frame(symbols=4, rows=500)
    indexed = frame.set_index("symbol", append=True).swaplevel()
    assert indexed.index.names == ["symbol", None]
    arguments = {"period": 18}
    expected = by_symbol("highpass", frame, arguments)
    assert_same_bits(vantrel.highpass(indexed, by="symbol", **arguments)["close"], expected)
    assert_same_bits(vantrel.highpass(indexed, by=0, **arguments)["close"], expected)
    series = vantrel.highpass(indexed["close"], by="symbol", **arguments)
    assert isinstance(series, pd.Series) and series.index.equals(indexed.index)
    assert_same_bits(series, expected)


@pytest.mark.parametrize("name,arguments", FUNCTIONS, ids=IDS)
@pytest.mark.parametrize("kind", ["datetime", "period"])
def test_a_newest_first_index_is_computed_oldest_first(name, arguments, kind):
    times = pd.date_range("2022-01-03", periods=500, freq="D")
    if kind == "period":
        times = times.to_period("D")
    x = cycling_series(500, seed=7)
    forward = pd.Series(x, index=times)
    backward = forward.iloc[::-1]
    result = run(name, backward, **arguments)
    assert result.index.equals(backward.index)
    assert_same_bits(result.iloc[::-1], run(name, x, **arguments))
    frame = pd.DataFrame({"close": x, "other": x[::-1].copy()}, index=times).iloc[::-1]
    wide = run(name, frame, **arguments)
    assert_same_bits(wide["close"].iloc[::-1], run(name, x, **arguments))
    # Equal stamps neither rise nor fall: a newest-first index with ties is newest first.
    ties = pd.Series(x[:6], index=pd.DatetimeIndex(["2022-01-05"] * 2 + ["2022-01-04"] * 2
                                                   + ["2022-01-03"] * 2))
    assert_same_bits(vantrel.highpass(ties).iloc[::-1], vantrel.highpass(x[:6][::-1]))


def test_groups_each_in_their_own_time_order():
    frame = long_frame(symbols=4, rows=600)
    rows = frame.groupby("symbol").indices
    # S1 and S3 newest first, in place: their rows keep their slots, their
    # stamps are mirrored.
    mixed = frame.copy()
    stamps = mixed.index.to_numpy().copy()
    for symbol in ("S1", "S3"):
        stamps[rows[symbol]] = stamps[rows[symbol]][::-1]
        mixed.iloc[rows[symbol], 1] = frame["close"].to_numpy()[rows[symbol]][::-1]
    mixed.index = pd.DatetimeIndex(stamps)
    assert not mixed.index.is_monotonic_increasing and not mixed.index.is_monotonic_decreasing
    result = vantrel.highpass(mixed, by="symbol")["close"].to_numpy()
    expected = vantrel.highpass(frame, by="symbol")["close"].to_numpy()
    for symbol, positions in rows.items():
        turned = positions[::-1] if symbol in ("S1", "S3") else positions
        assert_same_bits(result[turned], expected[positions])


def test_an_index_out_of_time_order_names_the_first_label_out_of_order():
    times = pd.date_range("2022-01-03", periods=8, freq="D")
    shuffled = times[[0, 1, 2, 4, 3, 5, 6, 7]]
    with pytest.raises(ValueError, match=r"label Timestamp\('2022-01-06 .*\(position 4\) "
                                         r"comes after Timestamp\('2022-01-07"):
        vantrel.highpass(pd.Series(np.arange(8.0), index=shuffled))
    falling = times[[7, 6, 5, 6, 4, 3, 2, 1]]  # falls, then rises once at position 3
    with pytest.raises(ValueError, match=r"\(position 3\).*decreasing order"):
        vantrel.highpass(pd.Series(np.arange(8.0), index=falling))
    frame = pd.DataFrame({"symbol": list("ABABABAB"), "close": np.arange(8.0)},
                         index=times[[0, 0, 1, 1, 2, 3, 3, 2]])
    with pytest.raises(ValueError, match=r"within symbol='B': label .*\(position 7\)"):
        vantrel.highpass(frame, by="symbol")
    gap = pd.Series(np.arange(3.0), index=pd.DatetimeIndex(["2022-01-03", None, "2022-01-05"]))
    with pytest.raises(ValueError, match=r"no time at label NaT \(position 1\)"):
        vantrel.highpass(gap)
    # An index without times is taken as it stands.
    assert_same_bits(vantrel.highpass(pd.Series(np.arange(8.0), index=[3, 1, 2, 0, 7, 5, 6, 4])),
                     vantrel.highpass(np.arange(8.0)))


def test_many_columns_on_threads_give_the_serial_bits():
    rng = np.random.default_rng(4)
    frame = pd.DataFrame(np.cumsum(rng.standard_normal((700, 64)), axis=0) + 100,
                         columns=[f"c{i}" for i in range(64)]).astype(np.float32)
    threaded = vantrel.dominant_cycle(frame, workers=8)
    serial = vantrel.dominant_cycle(frame, workers=1)
    for column in frame.columns:
        assert_same_bits(threaded[column], vantrel.dominant_cycle(frame[column].to_numpy()))
        assert_same_bits(serial[column], threaded[column])
    with pytest.raises(ValueError, match="workers=0"):
        vantrel.highpass(frame, workers=0)
    with pytest.raises(TypeError, match="workers"):
        vantrel.highpass(frame, workers=2.0)


@pytest.mark.parametrize("layout", ["row-major", "column-major", "columns", "float64",
                                    "padded"])
def test_every_memory_layout_of_a_frame_gives_the_bits_of_its_columns(layout):
    rng = np.random.default_rng(8)
    values = (np.cumsum(rng.standard_normal((300, 12)), axis=0) + 100).astype(np.float32)
    values[[40, 41], 5] = np.nan  # one column takes the careful path, the others the plain one
    names = [f"c{i}" for i in range(12)]
    padded = np.zeros((12, 307), dtype=np.float32)
    padded[:, :300] = values.T
    frame = {"row-major": lambda: pd.DataFrame(values, columns=names),
             "column-major": lambda: pd.DataFrame(np.asfortranarray(values), columns=names),
             "columns": lambda: pd.DataFrame(dict(zip(names, values.T))),
             "float64": lambda: pd.DataFrame(np.asfortranarray(values, dtype=np.float64),
                                             columns=names),
             # Columns in rows of a wider array: a block that is not contiguous.
             "padded": lambda: pd.DataFrame(padded[:, :300].T, columns=names, copy=False)}[layout]()
    if layout == "padded":
        assert frame.to_numpy(copy=False).T.strides == (4 * 307, 4)
    for options in ({"missing": "previous"}, {"missing": "previous", "warmup": "keep"},
                    {"missing": "propagate"}):
        result = vantrel.dominant_cycle(frame, lower=8, upper=30, length=12, **options)
        for i, name in enumerate(names):
            assert_same_bits(result[name], vantrel.dominant_cycle(values[:, i], lower=8, upper=30,
                                                                  length=12, **options))
    with pytest.raises(ValueError, match=r"column 'c5', label 40 \(position 40\)"):
        vantrel.dominant_cycle(frame)


def test_categorical_and_integer_keys_give_the_groups_of_labels():
    frame = long_frame(symbols=5, rows=700)
    expected = vantrel.dominant_cycle(frame, by="symbol", lower=8, upper=30, length=12)
    categorical = frame.assign(symbol=pd.Categorical(frame["symbol"],
                                                     categories=["unused", "S4", "S0", "S3",
                                                                 "S1", "S2", "gone"]))
    integer = frame.assign(symbol=frame["symbol"].str[1:].astype(int) * 1000)
    for keyed in (categorical, integer):
        assert_same_bits(vantrel.dominant_cycle(keyed, by="symbol", lower=8, upper=30,
                                                length=12), expected)
