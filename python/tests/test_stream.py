"""vantrel.stream: pieces of any size give the batch bits; peek, copy, pickle, refusals."""

import copy
import pickle

import numpy as np
import pytest

import vantrel
from vantrel import stream
from conftest import LIBRARY, assert_same_bits, cycling_series

# Each class with parameters away from the defaults, so that a class that
# ignored one would give other bits than the batch call.
CASES = [
    (stream.Highpass, {"period": 30}),
    (stream.SuperSmoother, {"period": 7}),
    (stream.SimplePredictor, {}),
    (stream.GriffithsPredictor, {"lower": 12, "upper": 40, "length": 20, "steps_ahead": 3}),
    (stream.DominantCycle, {"lower": 8, "upper": 36, "length": 25}),
]
IDS = [cls.__name__ for cls, _ in CASES]


def batch(cls, x, parameters):
    return getattr(vantrel, cls.function.name)(x, **parameters, **LIBRARY)


def series_table():
    rng = np.random.default_rng(5)
    return {
        "walk": cycling_series(1500, seed=1),
        "sine": (50 * np.sin(np.arange(900) * 0.3)).astype(np.float32),
        "noise": rng.standard_normal(900).astype(np.float32),
        "huge": (cycling_series(600, seed=2) * 1e36).astype(np.float32),
        "subnormal": (rng.standard_normal(600) * 1e-40).astype(np.float32),
    }


def cut(x, rng):
    """x in random pieces of 1 to 1,000 samples, mostly short ones."""
    pieces, start = [], 0
    while start < x.size:
        size = int(min(rng.choice([1, 2, 3, 7, 50, 1000], p=[.4, .2, .15, .1, .1, .05]),
                       x.size - start))
        pieces.append(x[start:start + size])
        start += size
    return pieces


@pytest.mark.parametrize("cls,parameters", CASES, ids=IDS)
def test_random_cuttings_give_the_batch_bits(cls, parameters):
    rng = np.random.default_rng(11)
    for name, x in series_table().items():
        s = cls(**parameters)
        outputs = []
        for piece in cut(x, rng):
            if piece.size == 1 and rng.random() < 0.5:
                outputs.append(np.float32(s.update(float(piece[0]))))  # the scalar path
            else:
                outputs.append(s.update(piece.tolist() if rng.random() < 0.2 else piece))
        assert s.samples == x.size, name
        assert_same_bits(np.hstack(outputs), batch(cls, x, parameters))


@pytest.mark.parametrize("cls,parameters", CASES, ids=IDS)
def test_peek_equals_update_on_a_copy_and_changes_nothing(cls, parameters):
    x = cycling_series(300, seed=4)
    s = cls(**parameters)
    s.update(x[:200])
    for value in x[200:260]:
        forming = [s.peek(float(value) + delta) for delta in (0.5, -0.25, 0.0)]
        twin = s.copy()
        assert np.float32(forming[2]).tobytes() == np.float32(twin.update(float(value))).tobytes()
        assert twin.samples == s.samples + 1
        assert np.float32(s.update(float(value))).tobytes() == np.float32(forming[2]).tobytes()
    assert_same_bits(s.update(x[260:]), batch(cls, x, parameters)[260:])


@pytest.mark.parametrize("cls,parameters", CASES, ids=IDS)
def test_pickle_and_copies_continue_identically(cls, parameters):
    x = cycling_series(700, seed=6)
    s = cls(**parameters)
    s.update(x[:333])
    restored = pickle.loads(pickle.dumps(s))
    duplicates = [restored, copy.copy(s), copy.deepcopy(s), stream.load(s.save())]
    assert type(restored) is cls and restored.parameters == s.parameters
    assert restored.samples == 333 and restored.warmup == s.warmup
    expected = s.update(x[333:])
    for other in duplicates:
        assert_same_bits(other.update(x[333:]), expected)


@pytest.mark.parametrize("cls,parameters", CASES, ids=IDS)
@pytest.mark.parametrize("bad", [np.nan, np.inf, -np.inf, 1e300])
def test_a_refused_sample_leaves_later_outputs_as_without_it(cls, parameters, bad):
    x = cycling_series(400, seed=8)
    s = cls(**parameters)
    s.update(x[:100])
    with pytest.raises(ValueError, match="sample 0 of the update is not finite"):
        s.update(bad)
    piece = x[100:150].astype(np.float64)
    piece[17] = bad
    with pytest.raises(ValueError, match="sample 17 of the update is not finite"):
        s.update(piece)
    with pytest.raises(ValueError, match="not finite"):
        s.peek(bad)
    assert s.samples == 100
    assert_same_bits(s.update(x[100:]), batch(cls, x, parameters)[100:])


@pytest.mark.parametrize("cls,parameters", CASES, ids=IDS)
def test_defaults_warmup_and_parameters_are_the_tables(cls, parameters):
    function = cls.function
    assert cls().parameters == function.defaults()
    assert cls(**parameters).warmup == function.warmup(**parameters)
    assert cls(**parameters).parameters == dict(function.defaults(), **parameters)
    assert cls.__name__ == function.class_name


@pytest.mark.parametrize("cls,arguments,message", [
    (stream.Highpass, {"period": 0}, "period=0 is below the minimum 1$"),
    (stream.SuperSmoother, {"period": 2**31}, "32-bit"),
    (stream.GriffithsPredictor, {"length": 200}, "length=200 is outside 2 to 199"),
    (stream.GriffithsPredictor, {"steps_ahead": 0}, "steps_ahead=0 is outside 1 to "),
    (stream.DominantCycle, {"upper": 200}, "upper=200 is outside 1 to 199"),
    (stream.DominantCycle, {"lower": 30, "upper": 20}, "lower=30 is above upper=20$"),
])
def test_parameters_outside_the_table_raise_naming_the_limit(cls, arguments, message):
    with pytest.raises(ValueError, match=message):
        cls(**arguments)


def test_the_forms_of_input_and_output():
    s = stream.SuperSmoother(10)
    assert type(s.update(1)) is float and type(s.update(np.float64(2.5))) is float
    many = s.update(range(5))
    assert many.dtype == np.float32 and many.shape == (5,)
    assert s.update([]).shape == (0,)
    assert s.samples == 7
    with pytest.raises(ValueError, match="1-D"):
        s.update(np.zeros((2, 2)))
    with pytest.raises(TypeError):
        s.update("1.5")
    with pytest.raises(ValueError, match="^load: "):
        stream.load(b"\x00" * 40)
    assert s.samples == 7
