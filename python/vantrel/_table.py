"""The function table, read from the stream library once at import.

Every default, range and warm-up the package uses comes from here, so the
package cannot drift from the tool, the stream library or the README: the
table in the C++ sources is their one source.
"""

import ctypes
import functools
from dataclasses import dataclass
from typing import Optional, Tuple

# Field for field the structs of include/vantrel_stream.h.


class ParameterInfo(ctypes.Structure):
    _fields_ = [
        ("name", ctypes.c_char_p),
        ("description", ctypes.c_char_p),
        ("default_value", ctypes.c_int),
        ("minimum", ctypes.c_int),
        ("maximum", ctypes.c_int),
        ("raw_minimum", ctypes.c_int),
        ("raw_maximum", ctypes.c_int),
    ]


class FunctionInfo(ctypes.Structure):
    _fields_ = [
        ("name", ctypes.c_char_p),
        ("class_name", ctypes.c_char_p),
        ("batch_name", ctypes.c_char_p),
        ("summary", ctypes.c_char_p),
        ("parameter_count", ctypes.c_int),
        ("parameters", ctypes.POINTER(ParameterInfo)),
        ("warmup_fixed", ctypes.c_int),
        ("warmup_parameter", ctypes.c_int),
        ("warmup_text", ctypes.c_char_p),
        ("ordered_low", ctypes.c_int),
        ("ordered_high", ctypes.c_int),
        ("scale", ctypes.c_int),
        ("scale_text", ctypes.c_char_p),
        ("output_width", ctypes.c_int),
        ("output_span_low", ctypes.c_int),
        ("output_span_high", ctypes.c_int),
        ("column_prefix", ctypes.c_char_p),
    ]


# VantrelScale in its declaration order.
SCALES = ("input", "band_limited", "normalized", "period", "power", "share")


@dataclass(frozen=True)
class Parameter:
    """One parameter of a function: its sound range, raw range and default.

    ``minimum`` to ``maximum`` is the range that gives a sound result; the
    functions refuse anything outside it unless called with ``raw=True``,
    which accepts ``raw_minimum`` to ``raw_maximum``, the range the library
    itself is built for (outside the sound range it gives its documented
    fallback: NaN, growth or zeros).
    """
    name: str
    description: str
    default: int
    minimum: int
    maximum: int
    raw_minimum: int
    raw_maximum: int


@dataclass(frozen=True)
class Function:
    """One function of the table.

    ``name`` is the Python function (``dominant_cycle``), ``class_name`` the
    stream class (``DominantCycle``), ``batch_name`` the C export
    (``GriffithsDominantCycle``). The warm-up is ``warmup_fixed`` leading
    outputs plus the value of the parameter ``warmup_parameter`` (None when
    there is none); ``ordered`` names two parameters of which the first must
    not exceed the second (None when there is no such rule).
    """
    index: int
    name: str
    class_name: str
    batch_name: str
    summary: str
    parameters: Tuple[Parameter, ...]
    warmup_fixed: int
    warmup_parameter: Optional[str]
    warmup_text: str
    ordered: Optional[Tuple[str, str]]
    scale: str
    scale_text: str
    output_width: int = 1
    output_span: Optional[Tuple[str, str]] = None
    column_prefix: Optional[str] = None

    @property
    def wide(self):
        """True when an output row can hold other than one value (the spectrum's periods)."""
        return self.output_span is not None or self.output_width != 1

    def width(self, values):
        """Values per output row for these parameter values (in table order)."""
        if self.output_span is None:
            return self.output_width
        low, high = (values[self._position(name)] for name in self.output_span)
        return max(high - low + 1, 0)

    def row_labels(self, values):
        """What each value of a row stands for: the periods of a span, else None."""
        if self.output_span is None:
            return None
        low, high = (values[self._position(name)] for name in self.output_span)
        return list(range(low, high + 1))

    def _position(self, name):
        return [p.name for p in self.parameters].index(name)

    def parameter(self, name):
        for parameter in self.parameters:
            if parameter.name == name:
                return parameter
        raise KeyError(f"{self.name} has no parameter {name!r}")

    def defaults(self):
        """The default of every parameter, in order, as a dict."""
        return {parameter.name: parameter.default for parameter in self.parameters}

    def warmup(self, **values):
        """The number of warm-up outputs for these parameter values (defaults for the rest)."""
        values = {**self.defaults(), **values}
        extra = values[self.warmup_parameter] if self.warmup_parameter else 0
        return self.warmup_fixed + extra


def _text(value):
    return value.decode("utf-8") if value is not None else ""


def read(stream_library):
    """Every function of the table, in table order, as Function objects."""
    functions = []
    for index in range(stream_library.vantrel_function_count()):
        pointer = stream_library.vantrel_function_info(index)
        if not pointer:
            raise RuntimeError(f"the function table has no entry {index}")
        info = pointer.contents
        parameters = tuple(
            Parameter(_text(p.name), _text(p.description), p.default_value, p.minimum,
                      p.maximum, p.raw_minimum, p.raw_maximum)
            for p in info.parameters[:info.parameter_count])

        def parameter_name(position):
            return parameters[position].name if position >= 0 else None

        ordered = None
        if info.ordered_low >= 0 and info.ordered_high >= 0:
            ordered = (parameter_name(info.ordered_low), parameter_name(info.ordered_high))
        span = None
        if info.output_span_low >= 0 and info.output_span_high >= 0:
            span = (parameter_name(info.output_span_low), parameter_name(info.output_span_high))
        functions.append(Function(
            index=index, name=_text(info.name), class_name=_text(info.class_name),
            batch_name=_text(info.batch_name), summary=_text(info.summary),
            parameters=parameters, warmup_fixed=info.warmup_fixed,
            warmup_parameter=parameter_name(info.warmup_parameter),
            warmup_text=_text(info.warmup_text), ordered=ordered,
            scale=SCALES[info.scale] if 0 <= info.scale < len(SCALES) else str(info.scale),
            scale_text=_text(info.scale_text), output_width=info.output_width,
            output_span=span,
            column_prefix=_text(info.column_prefix) if info.column_prefix else None))
    return tuple(functions)


@functools.lru_cache(maxsize=None)
def functions():
    """The table, read from the stream library on first use and kept for the process."""
    from ._library import stream_library
    return read(stream_library())
