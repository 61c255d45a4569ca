"""The table's functions one sample at a time, bit for bit the batch results.

    from vantrel.stream import DominantCycle
    cycle = DominantCycle()                 # the table's defaults (lower, upper, length)
    history = cycle.update(closes)          # float32 array, one output per sample
    forming = cycle.peek(last_trade)        # the output it would get; nothing changes
    latest = cycle.update(close_of_today)   # a float

For every finite series and every way of cutting it into pieces, the outputs
of the updates concatenate to what the batch function
(``vantrel.dominant_cycle(series, missing="propagate", warmup="keep")``)
returns for the whole series, bit for bit: both run the stream library's
per-sample code.

A stream holds the state of one function between samples (the stream
library, libvantrel_stream or VantrelStream.dll). ``update(x)`` commits
samples: a number gives a float, any 1-D array-like a float32 array (for
CycleSpectrum, whose rows hold a value per period: a row, or an array of
rows). ``Universe`` keeps one stream per symbol and gives each bar to all of
them in one library call.
``peek(x)`` gives the output a number would get and commits nothing.
``copy()`` is an independent copy; pickling saves the whole state (in the
library's own format, the same on every build) and unpickling continues
exactly where it stood. ``samples`` counts the committed samples, ``warmup``
is the number of leading outputs that are placeholders (the library's
values, as with ``warmup="keep"`` in the batch functions).

Refusals, as ValueError: parameters outside the function table's sound
range (the message names the limit; streams have no raw mode), and a NaN or
infinite sample (the message names its index within the update). A refused
update commits nothing, so the stream continues as if the bad tick had never
come. A stream is used by one thread at a time; different streams may run on
different threads at once.
"""

import ctypes
import inspect

import numpy as np

from . import _series
from ._library import stream_library
from ._table import Function, functions as _functions

OK, BAD_ARGUMENT, NOT_FINITE, OUT_OF_MEMORY, BAD_STATE = range(5)

_library = stream_library()
_update = _library.vantrel_update
# The same exports without argtypes conversion for the scalar paths: their
# arguments are ctypes objects made once per stream, and skipping the
# argtypes conversion halves the cost of a call.
_update_one = _library["vantrel_update"]
_update_one.restype = ctypes.c_int
_peek = _library.vantrel_peek
_peek_one = _library["vantrel_peek"]
_peek_one.argtypes = (ctypes.c_void_p, ctypes.c_float, ctypes.c_void_p)
_peek_one.restype = ctypes.c_int
_close = _library.vantrel_close
_width = getattr(_library, "vantrel_width", None)
_FLOATS = ctypes.POINTER(ctypes.c_float)
# Python ints up to 2**53 are exact doubles, so c_float rounds them once,
# as numpy's conversion of an int array does.
_EXACT_INT = 2**53
# Numbers whose double value is exact, so that c_float rounds them once:
# ctypes takes them as they are, with no numpy call.
_EXACT_FLOATS = frozenset({float, np.float64, np.float32, np.float16})


def _status_text(status):
    return _library.vantrel_status_text(status).decode("utf-8", "replace")


def _raise(status, what):
    if status == OUT_OF_MEMORY:
        raise MemoryError(f"{what}: {_status_text(status)}")
    raise ValueError(f"{what}: {_status_text(status)}")


def _not_finite(samples):
    index = int(np.flatnonzero(~np.isfinite(samples))[0])
    return ValueError(f"sample {index} of the update is not finite ({samples[index]!r} as "
                      f"float32); nothing of this update was committed")


def _scalar(x):
    """A number as the float32 value the library gets, as a Python float."""
    array = np.asarray(x)
    if array.dtype.kind not in "biuf":
        raise TypeError(f"expected a real number, got {type(x).__name__}")
    with np.errstate(over="ignore", invalid="ignore"):  # beyond float32 is an infinity
        return float(array.astype(np.float32))


class Stream:
    """Base of the stream classes; see the module's documentation."""

    __slots__ = ("_handle", "_input", "_output", "_input_pointer", "_output_pointer",
                 "_width", "__weakref__")
    function = None  # the function table's entry, set on each class

    def _adopt(self, handle):
        self._handle = handle
        self._width = _width(handle) if _width is not None else 1
        # Reused by every scalar update, which then allocates nothing of its own.
        self._input = ctypes.c_float()
        self._output = ctypes.c_float() if self._width == 1 else (ctypes.c_float * self._width)()
        self._input_pointer = ctypes.byref(self._input)
        self._output_pointer = ctypes.byref(self._output)
        return self

    @classmethod
    def _open(cls, values):
        handle = ctypes.c_void_p()
        parameters = (ctypes.c_int * max(len(values), 1))(*values)
        status = _library.vantrel_open(cls.function.index, parameters, ctypes.byref(handle))
        if status != OK:
            _raise(status, f"{cls.__name__}{tuple(values)}")
        return object.__new__(cls)._adopt(handle)

    @property
    def width(self):
        """Values per output row: 1, or the number of periods of a spectrum."""
        return self._width

    def _row(self):
        if self._width == 1:
            return self._output.value
        return np.array(self._output, dtype=np.float32)

    def update(self, x):
        """Commit x (a number, or a 1-D array-like of samples) and return its output(s).

        A number gives a float (a float32 array of the row for a function
        with wider rows); an array-like a float32 array of the same length
        (one row per sample). A NaN or infinite sample raises ValueError
        naming its index and commits nothing of the call. Python floats,
        numpy float64, float32 and float16 scalars take the same quick path.
        """
        kind = type(x)
        if kind in _EXACT_FLOATS or (kind is int and -_EXACT_INT <= x <= _EXACT_INT):
            self._input.value = x
        elif np.ndim(x) == 0:
            self._input.value = _scalar(x)
        else:
            return self._update_many(x)
        status = _update_one(self._handle, self._input_pointer, 1, self._output_pointer)
        if status != OK:
            if status == NOT_FINITE:
                raise _not_finite(np.array([self._input.value], dtype=np.float32))
            _raise(status, "update")
        return self._output.value if self._width == 1 else self._row()

    def _update_many(self, x):
        samples = _series.as_series(x)
        output = np.empty(samples.size * self._width, dtype=np.float32)
        status = _update(self._handle, samples.ctypes.data_as(_FLOATS), samples.size,
                         output.ctypes.data_as(_FLOATS))
        if status == NOT_FINITE:
            raise _not_finite(samples)
        if status != OK:
            _raise(status, "update")
        return output if self._width == 1 else output.reshape(samples.size, self._width)

    def peek(self, x):
        """The output the number x would get from update(x); commits nothing."""
        kind = type(x)
        if not (kind in _EXACT_FLOATS or (kind is int and -_EXACT_INT <= x <= _EXACT_INT)):
            x = _scalar(x)
        status = _peek_one(self._handle, x, self._output_pointer)
        if status != OK:
            if status == NOT_FINITE:
                raise ValueError(f"peek: {x!r} is not finite as float32")
            _raise(status, "peek")
        return self._output.value if self._width == 1 else self._row()

    def copy(self):
        """An independent copy: both continue from here on their own."""
        handle = ctypes.c_void_p()
        status = _library.vantrel_clone(self._handle, ctypes.byref(handle))
        if status != OK:
            _raise(status, "copy")
        return object.__new__(type(self))._adopt(handle)

    __copy__ = copy

    def __deepcopy__(self, memo):
        return self.copy()

    def save(self):
        """The whole state as bytes, in the library's format (the same on every build)."""
        size = ctypes.c_size_t()
        status = _library.vantrel_save(self._handle, None, 0, ctypes.byref(size))
        if status != OK:
            _raise(status, "save")
        buffer = ctypes.create_string_buffer(size.value)
        status = _library.vantrel_save(self._handle, buffer, size.value, ctypes.byref(size))
        if status != OK:
            _raise(status, "save")
        return buffer.raw[:size.value]

    def __reduce__(self):
        return load, (self.save(),)

    @property
    def samples(self):
        """The number of samples committed so far."""
        return _library.vantrel_samples(self._handle)

    @property
    def warmup(self):
        """The number of leading outputs that are placeholders, not results."""
        return _library.vantrel_warmup(self._handle)

    @property
    def parameters(self):
        """The stream's parameters, in the table's order, as a dict."""
        values = (ctypes.c_int * 4)()
        count = _library.vantrel_parameters(self._handle, values)
        return {p.name: values[i] for i, p in enumerate(self.function.parameters[:count])}

    def __repr__(self):
        arguments = ", ".join(f"{k}={v}" for k, v in self.parameters.items())
        return f"{type(self).__name__}({arguments}) after {self.samples} samples"

    def __del__(self):
        handle = getattr(self, "_handle", None)
        if handle is not None and _close is not None:
            _close(handle)
            self._handle = None


def load(data):
    """A stream from the bytes of Stream.save() (or a pickle), continuing where it stood."""
    data = bytes(data)
    handle = ctypes.c_void_p()
    status = _library.vantrel_load(data, len(data), ctypes.byref(handle))
    if status != OK:
        _raise(status, "load")
    cls = _CLASSES.get(_library.vantrel_function(handle))
    if cls is None:
        _close(handle)
        raise ValueError("load: the saved state is of a function this package does not know")
    return object.__new__(cls)._adopt(handle)


def _make(function):
    kind = inspect.Parameter
    signature = inspect.Signature(
        [kind("self", kind.POSITIONAL_ONLY)]
        + [kind(p.name, kind.POSITIONAL_OR_KEYWORD, default=p.default)
           for p in function.parameters])

    def __new__(cls, *args, **kwargs):
        bound = signature.bind(None, *args, **kwargs)
        bound.apply_defaults()
        values = _series.parameters(function, bound.arguments, raw=False, raw_hint=False)
        return cls._open(values)

    __new__.__signature__ = inspect.Signature(
        [kind("cls", kind.POSITIONAL_ONLY)] + list(signature.parameters.values())[1:])
    ranges = "\n".join(f"    {p.name} : int, default {p.default}, "
                       f"{_series.range_text(p)}\n        {p.description}"
                       for p in function.parameters) or "    (no parameters)"
    if function.ordered:
        ranges += f"\n    {function.ordered[0]} must not exceed {function.ordered[1]}."
    doc = (f"{function.summary}\n\nStream of vantrel.{function.name}: the same outputs, "
           f"one sample at a time. Warm-up: {function.warmup_text}.\n\n"
           f"Parameters\n----------\n{ranges}\n")
    return type(function.class_name, (Stream,), {
        "__slots__": (), "__new__": __new__, "__doc__": doc, "__module__": __name__,
        "__qualname__": function.class_name, "function": function,
        "__signature__": __new__.__signature__.replace(
            parameters=list(__new__.__signature__.parameters.values())[1:]),
    })


_CLASSES = {function.index: _make(function) for function in _functions()}
_BY_NAME = {cls.__name__: cls for cls in _CLASSES.values()}
_BY_FUNCTION = {cls.function.name: cls for cls in _CLASSES.values()}
globals().update(_BY_NAME)  # every entry of the table, the cycle spectrum's too


def _class_of(function):
    """The stream class of a function name ("dominant_cycle"), class name, Function or class."""
    if isinstance(function, type) and issubclass(function, Stream) and function in _BY_NAME.values():
        return function
    if isinstance(function, Function):
        return _CLASSES[function.index]
    if isinstance(function, str):
        found = _BY_FUNCTION.get(function) or _BY_NAME.get(function)
        if found is not None:
            return found
    raise ValueError(f"{function!r} is not a function of the table; the functions are "
                     f"{', '.join(_BY_FUNCTION)}")


# The table must hold exactly these five; a missing one fails the import.
Highpass = _BY_NAME["Highpass"]
SuperSmoother = _BY_NAME["SuperSmoother"]
SimplePredictor = _BY_NAME["SimplePredictor"]
GriffithsPredictor = _BY_NAME["GriffithsPredictor"]
DominantCycle = _BY_NAME["DominantCycle"]

from ._universe import RefusedPrices, Universe, _bind  # noqa: E402  (needs the classes)

_bind()

__all__ = ["Stream", *_BY_NAME, "Universe", "RefusedPrices", "load"]
