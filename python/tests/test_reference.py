"""Every function, through the shared library, against the literal reference, bit for bit.

The cases vary each argument on its own, so a wrapper that passes arguments
in the wrong order or drops one gives different bits.
"""

import pytest

import reference
import vantrel
from conftest import LIBRARY, assert_same_bits, cycling_series

CASES = [
    ("highpass", (48,)),
    ("highpass", (7,)),
    ("highpass", (-3,)),  # unstable, but still defined bits
    ("super_smoother", (10,)),
    ("super_smoother", (31,)),
    ("simple_predictor", ()),
    ("griffiths_predictor", (18, 40, 20, 1)),
    ("griffiths_predictor", (40, 18, 20, 1)),
    ("griffiths_predictor", (18, 40, 7, 1)),
    ("griffiths_predictor", (18, 40, 20, 3)),
    ("griffiths_predictor", (18, 40, 5, 2)),  # shifts of the multi-step extrapolation
    ("dominant_cycle", (8, 30, 12)),
    ("dominant_cycle", (12, 30, 12)),
    ("dominant_cycle", (8, 40, 12)),
    ("dominant_cycle", (8, 30, 20)),
]


@pytest.mark.parametrize("name,arguments", CASES)
def test_matches_the_literal_reference(name, arguments):
    x = cycling_series(400, seed=len(arguments) + sum(map(abs, arguments)))
    assert_same_bits(getattr(vantrel, name)(x, *arguments, **LIBRARY),
                     getattr(reference, name)(x, *arguments))


def test_the_cases_tell_their_arguments_apart():
    # Without this, equal outputs for different arguments could hide a mix-up.
    x = cycling_series(400)
    outputs = {(name, arguments): getattr(vantrel, name)(x, *arguments, **LIBRARY).tobytes()
               for name, arguments in CASES}
    assert len(set(outputs.values())) == len(CASES)
