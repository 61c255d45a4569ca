"""stream.Universe: one stream per symbol, each bar in one call, saved and restored.

Every symbol's results are compared with a single stream of its own fed
only its prices, so a bar that gave a price to the wrong stream, advanced an
absent symbol or lost a state on the way through save() gives other bits.
"""

import pickle

import numpy as np
import pandas as pd
import pytest

from vantrel import _universe, stream
from conftest import assert_same_bits, cycling_series

CASES = [
    ("highpass", {"period": 30}),
    ("super_smoother", {"period": 7}),
    ("simple_predictor", {}),
    ("griffiths_predictor", {"lower": 12, "upper": 40, "length": 20, "steps_ahead": 3}),
    ("dominant_cycle", {"lower": 8, "upper": 36, "length": 25}),
]
IDS = [name for name, _ in CASES]


def bars(symbols=12, count=160, seed=2):
    """Bars of a changing universe: each bar a random subset in random order."""
    rng = np.random.default_rng(seed)
    prices = {f"S{i}": iter(cycling_series(count, seed=i, level=20.0 + 10 * i))
              for i in range(symbols)}
    names = list(prices)
    for step in range(count):
        present = [s for s in names if rng.random() < 0.7 and (step > 3 or s < "S5")]
        rng.shuffle(present)
        yield {s: float(next(prices[s])) for s in present}


class Twins:
    """The same symbols as single streams, for the expected values."""

    def __init__(self, name, parameters):
        self.make = lambda: getattr(stream, stream._BY_FUNCTION[name].__name__)(**parameters)
        self.streams = {}

    def update(self, bar):
        return {s: self.streams.setdefault(s, self.make()).update(p) for s, p in bar.items()}

    def peek(self, bar):
        return {s: (self.streams[s] if s in self.streams else self.make()).peek(p)
                for s, p in bar.items()}


def same(result, expected):
    assert list(result.index) == list(expected)
    assert_same_bits(result.to_numpy(), np.array(list(expected.values()), dtype=np.float32))


@pytest.mark.parametrize("name,parameters", CASES, ids=IDS)
def test_each_symbol_gets_its_own_stream_across_changing_bars(name, parameters):
    universe = stream.Universe(name, **parameters)
    twins = Twins(name, parameters)
    compared = 0
    for step, bar in enumerate(bars()):
        given = pd.Series(bar, dtype=np.float64) if step % 2 else bar
        if step % 5 == 0:
            same(universe.peek(given), twins.peek(bar))
        result = universe.update(given)
        assert isinstance(result, pd.Series) and result.dtype == np.float32
        same(result, twins.update(bar))
        compared += len(bar)
    assert compared > 1000
    assert universe.symbols == list(twins.streams)  # in the order they first came
    for symbol, twin in twins.streams.items():
        assert universe[symbol].samples == twin.samples


def test_a_series_bar_with_the_same_index_each_time_and_its_symbols_in_any_order():
    symbols = pd.Index([f"S{i}" for i in range(50)])
    universe = stream.Universe("dominant_cycle", lower=8, upper=30, length=12)
    twins = Twins("dominant_cycle", {"lower": 8, "upper": 30, "length": 12})
    rng = np.random.default_rng(1)
    for step in range(120):
        prices = 100 + rng.standard_normal(50).cumsum()
        index = symbols if step % 3 else symbols[rng.permutation(50)]
        bar = dict(zip(index, prices))
        given = pd.Series(prices, index=index) if step % 2 else bar
        same(universe.update(given), twins.update(bar))
    # The same keys again after one of them left: it comes back as a new stream.
    universe.remove("S7")
    del twins.streams["S7"]
    for prices in 100 + rng.standard_normal((3, 50)).cumsum(axis=1):
        for given in (dict(zip(symbols, prices)), pd.Series(prices, index=symbols)):
            same(universe.update(given), twins.update(dict(zip(symbols, prices))))
    assert universe["S7"].samples == 6
    with pytest.raises(ValueError, match=r"more than once: \['S1'\]"):
        universe.update(pd.Series([1.0, 2.0], index=["S1", "S1"]))


def test_refused_prices_are_named_after_the_others_took_theirs():
    universe = stream.Universe("highpass", period=10)
    twins = Twins("highpass", {"period": 10})
    history = list(bars(symbols=6, count=60))
    for bar in history[:30]:
        universe.update(bar)
        twins.update(bar)
    bar = {"S0": np.nan, "S1": 101.5, "S2": np.inf, "S3": 99.0, "NEW": -np.inf}
    with pytest.raises(stream.RefusedPrices) as refused:
        universe.update(bar)
    assert isinstance(refused.value, ValueError)
    assert refused.value.symbols == ["S0", "S2", "NEW"]
    assert "'S0', 'S2', 'NEW'" in str(refused.value) and "other 2 symbols" in str(refused.value)
    taken = twins.update({"S1": 101.5, "S3": 99.0})
    results = refused.value.results
    assert np.isnan(results[["S0", "S2", "NEW"]]).all()
    same(results[["S1", "S3"]], taken)
    assert "NEW" not in universe and len(universe) == 6
    for later in history[30:]:  # the refused streams continue as if nothing came
        same(universe.update(later), twins.update(later))
    with pytest.raises(stream.RefusedPrices, match="'S4'"):
        universe.peek({"S4": np.nan, "S5": 3.0})


def test_peek_commits_nothing_and_adds_no_symbol():
    universe = stream.Universe("super_smoother", period=9)
    for bar in bars(symbols=5, count=40):
        universe.update(bar)
    before = universe.save()
    universe.peek({"S1": 50.0, "S2": 60.0, "FRESH": 10.0})
    assert universe.save() == before and "FRESH" not in universe


@pytest.mark.parametrize("name,parameters", CASES, ids=IDS)
def test_save_load_and_pickle_continue_exactly(name, parameters):
    history = list(bars(symbols=8, count=120, seed=4))
    universe = stream.Universe(name, **parameters)
    for bar in history[:70]:
        universe.update(bar)
    data = universe.save()
    copies = [stream.Universe.load(data), pickle.loads(pickle.dumps(universe))]
    for copy in copies:
        assert copy.symbols == universe.symbols and copy.parameters == universe.parameters
    for bar in history[70:]:
        expected = universe.update(bar)
        for copy in copies:
            assert_same_bits(copy.update(bar), expected)
    # Each symbol's part is the stream library's own saved state.
    assert universe["S3"].save() in universe.save()


def test_damaged_or_foreign_saves_are_refused():
    universe = stream.Universe("highpass")
    for bar in bars(symbols=4, count=30):
        universe.update(bar)
    data = universe.save()
    flipped = bytearray(data)
    flipped[len(data) // 2] ^= 0x10
    for bad, message in [(data[:-7], "checksum"), (bytes(flipped), "checksum"),
                         (b"\x00" * 64, "not a saved universe"),
                         (universe["S1"].save(), "not a saved universe")]:
        with pytest.raises(ValueError, match=message):
            stream.Universe.load(bad)
    other = stream.Highpass(period=12)
    with pytest.raises(ValueError, match=r"state of 'S0' is a Highpass\(period=12\)"):
        stream.Universe._restore("highpass", (48,), ["S0"], [other.save()])


def test_membership_and_refusals_of_the_universe_itself():
    universe = stream.Universe(stream.DominantCycle, upper=30)
    assert universe.parameters == {"lower": 10, "upper": 30, "length": 40}
    universe.update({"A": 1.0, "B": 2.0, "C": 3.0})
    universe.remove("B")
    assert universe.symbols == ["A", "C"] and len(universe) == 2 and "B" not in universe
    result = universe.update({"C": 4.0, "B": 5.0})  # B comes back as a new stream
    assert universe["B"].samples == 1 and universe["C"].samples == 2
    assert list(result.index) == ["C", "B"]
    with pytest.raises(KeyError):
        universe.remove("Z")
    assert len(universe.update({})) == 0
    with pytest.raises(ValueError, match="upper=200 is outside"):
        stream.Universe("dominant_cycle", upper=200)
    with pytest.raises(TypeError, match="period"):
        stream.Universe("dominant_cycle", period=3)
    with pytest.raises(ValueError, match="not a function of the table"):
        stream.Universe("lowpass")
    with pytest.raises(TypeError, match="mapping or a pandas Series"):
        universe.update([1.0, 2.0])
    with pytest.raises(TypeError, match="str or int"):
        tuple_keys = stream.Universe("highpass")
        tuple_keys.update({("X", 1): 1.0})
        tuple_keys.save()
    assert pickle.loads(pickle.dumps(tuple_keys)).symbols == [("X", 1)]


@pytest.mark.parametrize("cls", [stream.Highpass, stream.DominantCycle])
@pytest.mark.parametrize("kind", [float, np.float64, np.float32, np.float16, np.int64,
                                  np.longdouble])
def test_numpy_scalars_give_the_bits_of_their_float32_values(cls, kind):
    values = [kind(v) for v in cycling_series(300, seed=9).astype(np.float64) * 1.0000001]
    expected = cls().update(np.array(values).astype(np.float32))  # one rounding each
    s = cls()
    updates = []
    for value in values:
        forming = s.peek(value)
        updates.append(s.update(value))
        assert type(updates[-1]) is float and type(forming) is float
        assert np.float32(forming).tobytes() == np.float32(updates[-1]).tobytes()
    assert_same_bits(updates, expected)


def test_the_bar_goes_to_the_library_once():
    library = stream._library
    assert _universe._EACH == {"update": library.vantrel_update_each,
                               "peek": library.vantrel_peek_each}
    calls = []
    each = _universe._EACH["update"]

    def counting(*arguments):
        calls.append(arguments[2])
        return each(*arguments)

    universe = stream.Universe("highpass")
    _universe._EACH["update"] = counting
    try:
        for bar in bars(symbols=30, count=10):
            universe.update(bar)
    finally:
        _universe._EACH["update"] = each
    assert len(calls) == 10 and sum(calls) > 100
