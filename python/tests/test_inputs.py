"""What the binding accepts, what it returns, and what it refuses."""

import re

import numpy as np
import pandas as pd
import pytest

import vantrel
from conftest import LIBRARY, assert_same_bits, cycling_series

FUNCTIONS = ["highpass", "super_smoother", "simple_predictor", "griffiths_predictor",
             "dominant_cycle"]


def call(name, x, **arguments):
    return getattr(vantrel, name)(x, **arguments)


@pytest.mark.parametrize("name", FUNCTIONS)
@pytest.mark.parametrize("dtype", [np.int8, np.int16, np.int32, np.int64, np.uint8, np.uint32,
                                   np.float16, np.float32, np.float64, np.longdouble])
def test_any_real_dtype_gives_the_result_of_its_float32_values(name, dtype):
    values = (cycling_series(300) - 60).astype(dtype)
    result = call(name, values)
    assert result.dtype == np.float32 and result.shape == values.shape
    assert_same_bits(result, call(name, values.astype(np.float32)))


@pytest.mark.parametrize("name", FUNCTIONS)
def test_lists_and_strided_views_are_converted(name):
    x = cycling_series(600)
    strided = x[::2]
    assert not strided.flags.c_contiguous
    assert_same_bits(call(name, strided), call(name, strided.copy()))
    assert_same_bits(call(name, strided.tolist()), call(name, strided.copy()))
    assert_same_bits(call(name, x), call(name, x.copy()))  # the input is left alone


@pytest.mark.parametrize("name", FUNCTIONS)
def test_a_series_gives_a_named_series_on_its_index(name):
    index = pd.date_range("2024-01-01", periods=300, freq="h")
    x = pd.Series(cycling_series(300).astype(np.float64), index=index, name="price")
    result = call(name, x)
    assert isinstance(result, pd.Series)
    assert result.index.equals(index) and result.name == name
    assert result.dtype == np.float32
    assert_same_bits(result.to_numpy(), call(name, x.to_numpy()))


@pytest.mark.parametrize("name", FUNCTIONS)
def test_an_empty_series_gives_an_empty_result(name):
    result = call(name, [])
    assert result.dtype == np.float32 and result.shape == (0,)


@pytest.mark.parametrize("name,x,arguments,message", [
    ("highpass", np.zeros((3, 4)), {}, "1-D"),
    ("dominant_cycle", 5.0, {}, "1-D"),
    ("highpass", np.zeros(10), {"period": 2**31}, "32-bit"),
    ("super_smoother", np.zeros(10), {"period": -2**31 - 1, "raw": True}, "32-bit"),
    ("griffiths_predictor", np.zeros(10), {"lower": 2**31}, "lower=.*32-bit"),
    ("griffiths_predictor", np.zeros(10), {"upper": -2**40, "raw": True}, "upper=.*32-bit"),
    ("griffiths_predictor", np.zeros(10), {"steps_ahead": 2**31}, "steps_ahead=.*32-bit"),
    ("griffiths_predictor", np.zeros(10), {"length": 200}, "length=200 is outside 2 to 199"),
    ("griffiths_predictor", np.zeros(10), {"length": -1, "raw": True},
     "length=-1 is outside 0 to 199"),
    ("dominant_cycle", np.zeros(10), {"length": 200}, "length=200 is outside 0 to 199"),
    ("dominant_cycle", np.zeros(10), {"lower": -1, "raw": True}, "lower=-1 is outside 0 to 199"),
    ("dominant_cycle", np.zeros(10), {"upper": 200, "raw": True}, "upper=200 is outside 0 to 199"),
    ("dominant_cycle", np.zeros(10), {"lower": 2**31, "upper": 2**32}, "32-bit"),
    ("simple_predictor", np.broadcast_to(np.float32(0), (2**31,)), {}, "2147483647"),
])
def test_arguments_beyond_the_limits_raise_value_error(name, x, arguments, message):
    with pytest.raises(ValueError, match=message):
        call(name, x, **arguments)


@pytest.mark.parametrize("name,x,arguments", [
    ("highpass", np.zeros(10, dtype=np.complex64), {}),
    ("highpass", ["1.5", "2.5"], {}),
    ("highpass", np.zeros(10), {"period": 10.5}),
    ("dominant_cycle", np.zeros(10), {"length": "40"}),
])
def test_values_that_are_not_real_numbers_or_integers_raise_type_error(name, x, arguments):
    with pytest.raises(TypeError):
        call(name, x, **arguments)


def test_limits_themselves_are_accepted():
    x = cycling_series(300)
    vantrel.highpass(x, 2**31 - 1)
    vantrel.super_smoother(x, -2**31, raw=True)
    vantrel.griffiths_predictor(x, lower=-2**31, upper=2**31 - 1, length=199, steps_ahead=2,
                                raw=True)
    assert vantrel.dominant_cycle(x, 0, 199, 199, raw=True).shape == x.shape
    assert np.nanmax(vantrel.dominant_cycle(x, 1, 199, 199)) > 0
    # With raw=True, lower > upper scans nothing: the library's zeros.
    assert not vantrel.dominant_cycle(x, 150, 20, 10, **LIBRARY).any()


@pytest.mark.parametrize("name", FUNCTIONS)
def test_the_quick_path_of_float32_arrays_gives_the_general_paths_bits(name):
    # A float32 array with sound parameters skips the general path; a list of
    # the same values takes it. Both must give the same bits and refusals.
    x = cycling_series(500, seed=3)
    gappy = x.copy()
    gappy[[0, 77, 78, 300]] = np.nan
    compared = 0
    for series in (x, gappy, x[:1], x[:0]):
        for missing in ("raise", "propagate"):
            for warmup in ("nan", "keep"):
                options = {"missing": missing, "warmup": warmup}
                try:
                    expected = call(name, series.tolist(), **options)
                except ValueError as error:
                    with pytest.raises(ValueError, match=f"^{re.escape(str(error))}$"):
                        call(name, series, **options)
                    compared += 1
                    continue
                assert_same_bits(call(name, series, **options), expected)
                compared += 1
    assert compared == 16


def test_values_beyond_float32_become_infinities_quietly_and_the_error_state_stays():
    import warnings

    before = np.geterr()
    huge = [1e300, -1e300, 1.0, 2.0, 3.0]
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        series = vantrel.highpass(pd.Series(huge), missing="propagate", warmup="keep")
        frame = vantrel.highpass(pd.DataFrame({"a": huge, "b": huge}), missing="propagate",
                                 warmup="keep", workers=2)
    expected = vantrel.highpass(np.array([np.inf, -np.inf, 1, 2, 3], dtype=np.float32),
                                missing="propagate", warmup="keep")
    assert_same_bits(series, expected)
    assert_same_bits(frame["a"], expected)
    assert np.geterr() == before
