"""Contract clauses whose bits are known without a reference."""

import numpy as np
import pytest

import vantrel
from conftest import LIBRARY, assert_same_bits, cycling_series


@pytest.mark.parametrize("lower,upper,length,expected_start", [
    (15, 40, 12, [2, 4, 6, 8, 10, 12, 14, 15, 15]),
    (10, 10, 5, [2, 4, 6, 8, 10, 10]),
    (7, 30, 0, [2, 4, 6, 7, 7]),  # no warm-up: every sample is computed
    (40, 20, 12, [0, 0, 0, 0]),   # lower > upper scans nothing
])
def test_dominant_cycle_of_a_constant_climbs_by_two_to_lower(lower, upper, length,
                                                             expected_start):
    x = np.full(60, 42.0)
    expected = np.zeros(60, dtype=np.float32)
    climb = np.array(expected_start, dtype=np.float32)
    expected[length:length + climb.size] = climb
    expected[length + climb.size:] = climb[-1]
    assert_same_bits(vantrel.dominant_cycle(x, lower, upper, length, **LIBRARY), expected)


def test_dominant_cycle_gives_whole_periods_moving_at_most_two():
    cycles = vantrel.dominant_cycle(cycling_series(2000), 10, 48, 40, warmup="keep")
    assert np.array_equal(cycles, np.round(cycles))
    assert np.abs(np.diff(cycles)).max() <= 2
    assert cycles[:40].max() == 0 and 10 <= cycles[100:].min() and cycles.max() <= 48


@pytest.mark.parametrize("constant", [0.0, 42.5, -7.25, 3e38])
def test_highpass_of_a_constant_is_positive_zero(constant):
    assert_same_bits(vantrel.highpass(np.full(50, constant), 20, warmup="keep"),
                     np.zeros(50))


def test_super_smoother_copies_its_first_two_inputs_and_keeps_42_5():
    x = np.full(50, 42.5, dtype=np.float32)
    x[:2] = [np.float32(-0.0), np.float32(np.nan)]
    smooth = vantrel.super_smoother(x, 10, **LIBRARY)
    assert smooth[:2].view(np.uint32).tolist() == x[:2].view(np.uint32).tolist()
    assert np.isnan(smooth[2:]).all()  # the NaN is fed back
    assert_same_bits(vantrel.super_smoother(np.full(50, 42.5), 10, warmup="keep"),
                     np.full(50, 42.5))


@pytest.mark.parametrize("name,warm_up", [("simple_predictor", 3),
                                          ("griffiths_predictor", 40),
                                          ("dominant_cycle", 40)])
def test_warm_up_outputs_are_zero(name, warm_up):
    out = getattr(vantrel, name)(cycling_series(300), warmup="keep")
    assert not out[:warm_up].any() and out[warm_up:].any()


def test_repeated_and_interleaved_calls_give_the_same_bits():
    x = cycling_series(500)
    calls = [lambda: vantrel.highpass(x, 30, **LIBRARY), lambda: vantrel.super_smoother(x, 12),
             lambda: vantrel.simple_predictor(x),
             lambda: vantrel.griffiths_predictor(x, 12, 40, 25, 4),
             lambda: vantrel.dominant_cycle(x, 10, 40, 25)]
    first = [call() for call in calls]
    second = [call() for call in reversed(calls)][::-1]
    for a, b in zip(first, second):
        assert_same_bits(a, b)


def test_griffiths_predictor_is_on_the_normalized_scale():
    # A series on the scale of thousands still predicts values near -1..1.
    prediction = vantrel.griffiths_predictor(cycling_series(1000, level=5000.0) * 100)
    assert 0.2 < np.nanmax(np.abs(prediction)) < 2


@pytest.mark.parametrize("steps_ahead", [0, -5])
def test_griffiths_predictor_without_steps_is_zero(steps_ahead):
    assert_same_bits(vantrel.griffiths_predictor(cycling_series(200), steps_ahead=steps_ahead,
                                                 **LIBRARY),
                     np.zeros(200))
