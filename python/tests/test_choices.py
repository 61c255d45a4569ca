"""missing, warmup and raw: what each choice does, and the library's bits one call away."""

import ctypes

import numpy as np
import pandas as pd
import pytest

import vantrel
from vantrel._library import library, stream_library
from conftest import LIBRARY, assert_same_bits, cycling_series

TABLE = {function.name: function for function in vantrel.functions()}
FUNCTIONS = list(TABLE)


def call(name, x, **arguments):
    return getattr(vantrel, name)(x, **arguments)


def with_gaps(count=300, gaps=(100, 101, 250)):
    x = cycling_series(count)
    x[list(gaps)] = np.nan
    return x


@pytest.mark.parametrize("name", FUNCTIONS)
def test_a_missing_value_raises_naming_its_position_or_label(name):
    x = with_gaps()
    with pytest.raises(ValueError, match=r"at position 100; pass missing="):
        call(name, x)
    index = pd.date_range("2024-01-01", periods=x.size, freq="D")
    with pytest.raises(ValueError, match=r"label Timestamp\('2024-04-10.*\(position 100\)"):
        call(name, pd.Series(x, index=index))


@pytest.mark.parametrize("name", FUNCTIONS)
def test_propagate_hands_nan_to_the_library(name):
    x = with_gaps()
    assert_same_bits(call(name, x, missing="propagate", warmup="keep"),
                     call(name, x, **LIBRARY))
    result = call(name, x, missing="propagate")
    assert not np.isnan(result[TABLE[name].warmup():100]).any()


@pytest.mark.parametrize("name", FUNCTIONS)
def test_previous_carries_the_last_value_into_each_gap(name):
    x = with_gaps()
    filled = x.copy()
    filled[[100, 101]] = x[99]
    filled[250] = x[249]
    assert_same_bits(call(name, x, missing="previous"), call(name, filled))
    index = pd.RangeIndex(7, 7 + x.size)
    leading = x.copy()
    leading[0] = np.nan
    with pytest.raises(ValueError, match=r"leading gap at label 7 \(position 0\)"):
        call(name, pd.Series(leading, index=index), missing="previous")


@pytest.mark.parametrize("name", FUNCTIONS)
@pytest.mark.parametrize("dtype", ["Float64", "Float32", "Int64", "Int32"])
def test_nullable_columns_are_numbers_with_na_missing(name, dtype):
    values = np.round(cycling_series(300) * 4)
    present = pd.Series(values, dtype=dtype)
    assert_same_bits(call(name, present), call(name, values.astype(dtype.lower())))
    gapped = present.copy()
    gapped[[100, 250]] = pd.NA
    with pytest.raises(ValueError, match="position 100"):
        call(name, gapped)
    expected = values.astype(dtype.lower()).astype(np.float32)
    expected[[100, 250]] = np.nan
    assert_same_bits(call(name, gapped, **LIBRARY).to_numpy(), call(name, expected, **LIBRARY))
    filled = expected.copy()
    filled[100], filled[250] = filled[99], filled[249]
    assert_same_bits(call(name, gapped, missing="previous").to_numpy(), call(name, filled))


@pytest.mark.parametrize("name,parameters", [
    ("highpass", {"period": 30}), ("super_smoother", {"period": 7}), ("simple_predictor", {}),
    ("griffiths_predictor", {"length": 25, "steps_ahead": 2}),
    ("dominant_cycle", {"length": 0}), ("dominant_cycle", {"lower": 12, "length": 33})])
def test_warmup_nan_covers_exactly_the_tables_warmup(name, parameters):
    x = cycling_series(300)
    count = TABLE[name].warmup(**parameters)
    kept = call(name, x, warmup="keep", **parameters)
    marked = call(name, x, **parameters)
    assert np.isnan(marked[:count]).all()
    assert_same_bits(marked[count:], kept[count:])
    assert not np.isnan(kept).any()
    # Shorter than the warm-up: all of it is warm-up.
    assert np.isnan(call(name, x[:count // 2], **parameters)).all()


def sound_cases():
    """For each function and parameter: the sound limit and a value just past it."""
    for function in vantrel.functions():
        for parameter in function.parameters:
            for limit, past in [(parameter.minimum, parameter.minimum - 1),
                                (parameter.maximum, parameter.maximum + 1)]:
                if parameter.raw_minimum <= past <= parameter.raw_maximum:
                    yield function.name, parameter.name, limit, past


@pytest.mark.parametrize("name,parameter,limit,past", list(sound_cases()))
def test_values_past_a_sound_limit_need_raw(name, parameter, limit, past):
    x = cycling_series(300)
    function = TABLE[name]
    # An ordered upper (the dominant cycle's and its powers') may go down to 1
    # only with lower 1.
    others = {"lower": 1} if function.ordered and parameter == function.ordered[1] else {}
    call(name, x, **{parameter: limit}, **others)
    with pytest.raises(ValueError, match=rf"{parameter}={past} is .*{limit}.*raw=True"):
        call(name, x, **{parameter: past}, **others)
    # raw=True hands the value to the library's batch call unchanged: the
    # export, or vantrel_run for the functions without one.
    values = dict(function.defaults(), **others, **{parameter: past})
    arguments = [values[p.name] for p in function.parameters]
    if function.batch_name:
        direct = np.empty_like(x)
        getattr(library(), function.batch_name)(x.ctypes.data, *arguments, x.size,
                                                direct.ctypes.data)
    else:
        width = 1
        if function.output_span:
            low, high = function.output_span
            width = max(0, values[high] - values[low] + 1)
        direct = np.empty((x.size, width) if function.output_span else x.size, dtype=np.float32)
        p = (ctypes.c_int * len(arguments))(*arguments)
        assert stream_library().vantrel_run(function.index, ctypes.addressof(p), x.ctypes.data,
                                            x.size, direct.ctypes.data) == 0
    assert_same_bits(call(name, x, **values, **LIBRARY), direct)


def test_sound_limits_are_the_ones_that_matter():
    # The table's sound ranges exclude what can only give NaN, growth or zeros.
    x = cycling_series(300)
    assert np.isnan(vantrel.highpass(x, 0, **LIBRARY)[2:]).all()
    assert not np.isfinite(vantrel.super_smoother(x, -3, **LIBRARY)[-1])  # grown past float
    assert not vantrel.griffiths_predictor(x, steps_ahead=0, **LIBRARY).any()
    with pytest.raises(ValueError, match=r"lower=30 is above upper=20; raw=True"):
        vantrel.dominant_cycle(x, 30, 20)
    assert not vantrel.dominant_cycle(x, 30, 20, **LIBRARY).any()


@pytest.mark.parametrize("arguments,error,message", [
    ({"missing": "drop"}, ValueError, "missing='drop'.*'raise', 'propagate', 'previous'"),
    ({"warmup": "zero"}, ValueError, "warmup='zero'.*'nan', 'keep'"),
    ({"raw": 1}, TypeError, "raw must be True or False"),
    ({"period": 5, "perio": 3}, TypeError, "perio"),
])
def test_unknown_choices_are_refused(arguments, error, message):
    with pytest.raises(error, match=message):
        vantrel.highpass(cycling_series(50), **arguments)


def test_the_defaults_are_the_tables():
    x = cycling_series(400)
    for function in vantrel.functions():
        explicit = call(function.name, x, **function.defaults())
        assert_same_bits(call(function.name, x), explicit)
        if function.parameters:
            first = function.parameters[0]
            moved = dict(function.defaults(), **{first.name: first.default + 1})
            assert call(function.name, x, **moved).tobytes() != explicit.tobytes()
