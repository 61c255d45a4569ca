"""The cycle spectrum and dominance: wide rows from the table, the reference's powers.

The powers behind the dominant cycle come from the literal reference's own
loop (reference_cycle_powers), so each spectrum row is checked against the
doubles the reference compares, and the dominance against the share those
doubles give; the dominant cycle is rebuilt from them to show that the
powers are the ones its argmax saw.
"""

import ctypes
import math
import pickle

import numpy as np
import pandas as pd
import pytest

import reference
import vantrel
from vantrel import stream
from vantrel._library import stream_library
from conftest import LIBRARY, assert_same_bits, cycling_series

SETTINGS = [(10, 48, 40), (8, 30, 12), (6, 6, 9), (1, 3, 5), (20, 60, 2)]


def share(row):
    """MaxPower / Sum of one row of doubles, by the dominant cycle's own rule."""
    strongest, total = 0.0, 0.0
    for power in row:
        total += power
        if power > strongest:
            strongest = power
    if math.isinf(strongest):
        return 1.0 / sum(1 for power in row if power == math.inf)
    if not strongest > 0.0:
        return math.nan
    return strongest / total


def slewed(rows, lower, previous):
    """The dominant cycle's next value from one row of powers."""
    peak, strongest = previous, 0.0
    for offset, power in enumerate(rows):
        if power > strongest:
            strongest, peak = power, float(lower + offset)
    return max(previous - 2.0, min(previous + 2.0, peak))


@pytest.mark.parametrize("lower,upper,length", SETTINGS)
def test_rows_are_the_references_powers_and_the_share_they_give(lower, upper, length):
    x = cycling_series(700, seed=lower + upper)
    cycle, powers = reference.cycle_powers(x, lower, upper, length)
    spectrum = vantrel.cycle_spectrum(x, lower, upper, length, **LIBRARY)
    assert spectrum.shape == (x.size, upper - lower + 1) and spectrum.dtype == np.float32
    assert_same_bits(spectrum, powers.astype(np.float32))  # warm-up rows: the library's +0.0
    assert not np.signbit(spectrum[:length]).any()
    dominance = vantrel.cycle_dominance(x, lower, upper, length, **LIBRARY)
    expected = np.zeros(x.size, dtype=np.float32)
    expected[length:] = [share(row) for row in powers[length:]]
    assert_same_bits(dominance[length:], expected[length:])
    # The powers are the ones the dominant cycle's argmax saw.
    rebuilt, previous = [], 0.0
    for row in powers[length:]:
        previous = slewed(row, lower, previous)
        rebuilt.append(previous)
    assert_same_bits(cycle[length:], np.array(rebuilt, dtype=np.float32))
    assert_same_bits(vantrel.dominant_cycle(x, lower, upper, length, **LIBRARY), cycle)
    assert np.count_nonzero(np.isfinite(dominance[length:])) > 100


def test_widths_names_and_shapes_come_from_the_table():
    table = {f.name: f for f in vantrel.functions()}
    spectrum, dominance = table["cycle_spectrum"], table["cycle_dominance"]
    width = stream_library().vantrel_output_width
    for values in [(10, 48, 40), (5, 9, 3), (30, 20, 4)]:
        array = (ctypes.c_int * 3)(*values)
        assert spectrum.width(values) == width(spectrum.index, array) == max(
            values[1] - values[0] + 1, 0)
        assert dominance.width(values) == width(dominance.index, array) == 1
    assert spectrum.column_prefix and dominance.column_prefix is None
    index = pd.date_range("2021-03-01", periods=300, freq="D")
    close = pd.Series(cycling_series(300, seed=2), index=index, name="close")
    wide = vantrel.cycle_spectrum(close, lower=12, upper=20, length=15)
    assert isinstance(wide, pd.DataFrame) and wide.index.equals(index)
    assert list(wide.columns) == list(range(12, 21))
    assert np.isnan(wide.iloc[:15]).all(axis=None) and not np.isnan(wide.iloc[15:]).any(axis=None)
    assert_same_bits(wide, vantrel.cycle_spectrum(close.to_numpy(), 12, 20, 15))
    share_of = vantrel.cycle_dominance(close, lower=12, upper=20, length=15)
    assert isinstance(share_of, pd.Series) and share_of.name == "cycle_dominance"
    frame = pd.DataFrame({"a": close, "b": close[::-1].to_numpy()}, index=index)
    both = vantrel.cycle_spectrum(frame, lower=12, upper=20, length=15)
    assert list(both.columns) == [(c, p) for c in "ab" for p in range(12, 21)]
    assert_same_bits(both["a"], wide)
    empty = vantrel.cycle_spectrum(close.iloc[:0], lower=12, upper=20, length=15)
    assert empty.shape == (0, 9) and list(empty.columns) == list(range(12, 21))
    assert vantrel.cycle_spectrum(close.to_numpy()[:0], 12, 20, 15).shape == (0, 9)
    assert vantrel.cycle_spectrum(close.to_numpy(), 21, 20, 15, raw=True).shape == (300, 0)


@pytest.mark.parametrize("cls,parameters", [(stream.CycleSpectrum, (8, 30, 12)),
                                            (stream.CycleDominance, (8, 30, 12))])
def test_streams_give_the_batch_rows_in_any_cutting(cls, parameters):
    x = cycling_series(600, seed=5)
    batch = getattr(vantrel, cls.function.name)(x, *parameters, **LIBRARY)
    s = cls(*parameters)
    rng = np.random.default_rng(3)
    rows, start = [], 0
    while start < x.size:
        size = int(rng.choice([1, 2, 17, 90]))
        piece = x[start:start + size]
        if piece.size == 1:
            forming = s.peek(float(piece[0]))
            rows.append(np.reshape(s.update(float(piece[0])), (1, -1)))
            assert_same_bits(np.reshape(forming, (1, -1)), rows[-1])
        else:
            rows.append(np.reshape(s.update(piece), (piece.size, -1)))
        start += piece.size
    assert_same_bits(np.vstack(rows), np.reshape(batch, (x.size, -1)))
    twin = pickle.loads(pickle.dumps(s))
    assert_same_bits(twin.update(x[:50]), s.update(x[:50]))
    assert s.width == cls.function.width(parameters)


def test_a_universe_takes_the_dominance_but_not_the_spectrum():
    universe = stream.Universe("cycle_dominance", lower=8, upper=30, length=12)
    x = cycling_series(100, seed=1)
    for value in x:
        result = universe.update({"A": float(value)})
    assert_same_bits([result["A"]], vantrel.cycle_dominance(x, 8, 30, 12)[-1:])
    with pytest.raises(ValueError, match="rows of several"):
        stream.Universe("cycle_spectrum")
