"""Universe: one stream per symbol, every bar in one library call."""

import inspect
import itertools
import json
import struct
import sys
import zlib

import numpy as np

from . import _series
from ._compute import FLOAT32, address
# The stream module imports this one at its end, when these are defined.
from .stream import NOT_FINITE, OK

_MAGIC = b"VNTRLUNI"
_VERSION = 1
_HEADER = struct.Struct("<8sII")  # magic, version, length of the JSON description
_LENGTH = struct.Struct("<Q")
_CRC = struct.Struct("<I")
_STATUS = np.dtype(np.intc)  # VantrelStatus, a C enum: an int


class RefusedPrices(ValueError):
    """Prices that their streams refused (NaN or infinite) in Universe.update or peek.

    ``symbols`` lists them; ``results`` is the Series the call would have
    returned, NaN at the refused symbols: every other symbol took its price.
    """

    def __init__(self, message, symbols, results):
        super().__init__(message)
        self.symbols = symbols
        self.results = results


def _pandas():
    import pandas
    return pandas


class Universe:
    """Streams of one function keyed by symbol, fed one bar (a price per symbol) at a time.

        universe = vantrel.stream.Universe("dominant_cycle", lower=10, upper=48)
        cycles = universe.update({"AAPL": 190.1, "MSFT": 411.0})   # a Series by symbol
        cycles = universe.update(closes_of_today)                  # a Series indexed by symbol

    ``update(bar)`` takes a mapping or a pandas Series indexed by symbol,
    one price each, and returns a float32 Series of the results on the
    bar's symbols, computed in one call of the stream library for the whole
    bar. A symbol seen for the first time opens its stream at that price; a
    symbol absent from a bar keeps its state untouched. ``peek(bar)`` gives
    what update would and commits nothing (a new symbol's first price is
    peeked on a fresh stream that is not kept).

    A NaN or infinite price is refused by its stream, which stays as it was,
    while every other symbol of the bar takes its price; then
    :class:`RefusedPrices` (a ValueError) is raised naming the refused
    symbols, with the other results in its ``results``. A new symbol whose
    first price is refused is not added.

    ``save()`` gives bytes and ``Universe.load(data)`` continues exactly
    where the universe stood; pickle does the same. Each symbol's state is
    the stream library's saved state, the same on every build; ``save()``
    needs symbols that JSON can hold (strings or ints), pickle takes any
    hashable symbols. ``symbols``, ``len()``, ``in``, ``universe[symbol]``
    (the symbol's stream) and ``remove(symbol)`` manage the membership.

    A universe is used by one thread at a time.
    """

    __slots__ = ("_cls", "_values", "_streams", "_symbols", "_slots", "_pointers",
                 "_lookup", "_last_index", "_last_positions", "_last_keys", "__weakref__")

    def __init__(self, function, **parameters):
        from . import stream as _stream

        cls = _stream._class_of(function)
        if cls.function.wide:
            raise ValueError(f"a Universe takes one value per symbol; {cls.function.name} "
                             f"gives rows of several")
        signature = inspect.signature(cls)
        try:
            bound = signature.bind(**parameters)
        except TypeError as error:
            raise TypeError(f"Universe({cls.function.name!r}): {error}") from None
        bound.apply_defaults()
        values = _series.parameters(cls.function, bound.arguments, raw=False, raw_hint=False)
        self._start(cls, tuple(values))

    def _start(self, cls, values):
        self._cls = cls
        self._values = values
        self._streams = []
        self._symbols = []
        self._slots = {}
        self._pointers = np.empty(0, dtype=np.uintp)
        self._forget()

    def _forget(self):
        self._lookup = None
        self._last_index = None
        self._last_positions = None
        self._last_keys = None

    # -- membership ---------------------------------------------------------

    @property
    def function(self):
        """The function table's entry of the streams."""
        return self._cls.function

    @property
    def parameters(self):
        """The streams' parameters, in the table's order, as a dict."""
        return {p.name: v for p, v in zip(self._cls.function.parameters, self._values)}

    @property
    def symbols(self):
        """The symbols, in the order they came, as a list."""
        return list(self._symbols)

    def __len__(self):
        return len(self._symbols)

    def __contains__(self, symbol):
        return symbol in self._slots

    def __getitem__(self, symbol):
        """The symbol's stream (its state is the universe's: updates go to both)."""
        return self._streams[self._slots[symbol]]

    def remove(self, symbol):
        """Drop a symbol and its state; KeyError when it is not in the universe."""
        slot = self._slots.pop(symbol)
        del self._streams[slot]
        del self._symbols[slot]
        for later in self._symbols[slot:]:
            self._slots[later] -= 1
        self._pointers = np.delete(self._pointers, slot)
        self._forget()

    def _add(self, symbols, streams):
        first = len(self._symbols)
        for offset, symbol in enumerate(symbols):
            self._slots[symbol] = first + offset
        self._symbols.extend(symbols)
        self._streams.extend(streams)
        self._pointers = np.concatenate(
            [self._pointers, np.array([s._handle.value for s in streams], dtype=np.uintp)])
        self._forget()

    def __repr__(self):
        arguments = ", ".join(f"{k}={v}" for k, v in self.parameters.items())
        return (f"Universe({self._cls.function.name!r}, {arguments}) of "
                f"{len(self._symbols)} symbols")

    # -- bars ---------------------------------------------------------------

    def _bar(self, bar):
        """(symbols or None, the result's index, float32 prices, positions with -1 for new)."""
        pandas = sys.modules.get("pandas")
        if pandas is not None and isinstance(bar, pandas.Series):
            index = bar.index
            if index is self._last_index:
                positions = self._last_positions
            else:
                if index.has_duplicates:
                    duplicated = list(index[index.duplicated()].unique()[:5])
                    raise ValueError(f"the bar names a symbol more than once: {duplicated!r}")
                if self._lookup is None:
                    self._lookup = pandas.Index(self._symbols, dtype=object, tupleize_cols=False)
                positions = self._lookup.get_indexer(index)
            prices = _series.as_series(bar)
            return None, index, prices, positions
        if not hasattr(bar, "keys"):
            raise TypeError(f"a bar is a mapping or a pandas Series of prices by symbol, "
                            f"got {type(bar).__name__}")
        symbols = list(bar.keys())
        prices = _series.as_series(np.fromiter(bar.values(), dtype=np.float64,
                                               count=len(symbols)))
        last = self._last_keys
        if last is not None and symbols == last[0]:
            return symbols, last[1], prices, last[2]
        positions = np.fromiter(map(self._slots.get, symbols, itertools.repeat(-1)),
                                dtype=np.intp, count=len(symbols))
        return symbols, None, prices, positions

    def _run(self, bar, name):
        symbols, index, prices, positions = self._bar(bar)
        count = prices.size
        if count == 0:
            return self._series(np.empty(0, dtype=FLOAT32), index, symbols)
        fresh = np.flatnonzero(positions < 0)
        opened = []
        if fresh.size:
            names = (index[fresh] if index is not None else [symbols[i] for i in fresh])
            opened = [self._cls._open(self._values) for _ in range(fresh.size)]
            handles = np.array([s._handle.value for s in opened], dtype=np.uintp)
        pointers = self._pointers[np.where(positions < 0, 0, positions)] if len(
            self._pointers) else np.zeros(count, dtype=np.uintp)
        if fresh.size:
            pointers[fresh] = handles
        outputs = np.empty(count, dtype=FLOAT32)
        statuses = np.empty(count, dtype=_STATUS)
        status = _EACH[name](address(pointers), address(prices), count, address(outputs),
                             address(statuses))
        refused = np.flatnonzero(statuses != OK) if status != OK else np.empty(0, np.intp)
        if fresh.size and name == "update":
            kept = ~np.isin(fresh, refused)
            self._add([names[i] for i in np.flatnonzero(kept)],
                      [opened[i] for i in np.flatnonzero(kept)])
        result = self._series(outputs, index, symbols)
        if not fresh.size:
            # The next bar of the same symbols skips the lookup.
            if symbols is None:
                self._last_index, self._last_positions = index, positions
            elif self._last_keys is None or self._last_keys[0] is not symbols:
                self._last_keys = (symbols, result.index, positions)
        if refused.size:
            outputs[refused] = np.nan
            labels = (list(index[refused]) if index is not None
                      else [symbols[i] for i in refused])
            codes = set(statuses[refused].tolist())
            if codes - {NOT_FINITE}:
                from ._compute import check
                check(max(codes - {NOT_FINITE}), f"Universe.{name}")
            shown = ", ".join(repr(s) for s in labels[:10])
            more = f" and {len(labels) - 10} more" if len(labels) > 10 else ""
            committed = ("took theirs" if name == "update" else "were peeked")
            raise RefusedPrices(
                f"{len(labels)} prices not finite (NaN or infinite as float32), refused for "
                f"{shown}{more}; their streams are unchanged, the other {count - len(labels)} "
                f"symbols {committed} (in this error's results)", labels, result)
        return result

    def _series(self, outputs, index, symbols):
        pandas = _pandas()
        if index is None:
            index = pandas.Index(symbols, dtype=object, tupleize_cols=False)
        return pandas.Series(outputs, index=index, name=self._cls.function.name, copy=False)

    def update(self, bar):
        """Give each symbol of bar its price; returns the results as a Series by symbol.

        Raises RefusedPrices (a ValueError) naming the symbols whose price is
        NaN or infinite, after the other symbols have taken theirs.
        """
        return self._run(bar, "update")

    def peek(self, bar):
        """What update(bar) would return; commits nothing and adds no symbol."""
        return self._run(bar, "peek")

    # -- saving -------------------------------------------------------------

    def save(self):
        """Every symbol's state as bytes; Universe.load(data) continues from them."""
        for symbol in self._symbols:
            if not (isinstance(symbol, str) or (isinstance(symbol, int)
                                                and not isinstance(symbol, bool))):
                raise TypeError(f"save() keeps symbols that are str or int, not {symbol!r}; "
                                f"pickle keeps any symbol")
        description = json.dumps({"function": self._cls.function.name,
                                  "parameters": list(self._values),
                                  "symbols": self._symbols}).encode("utf-8")
        parts = [_HEADER.pack(_MAGIC, _VERSION, len(description)), description]
        for stream in self._streams:
            state = stream.save()
            parts += [_LENGTH.pack(len(state)), state]
        body = b"".join(parts)
        return body + _CRC.pack(zlib.crc32(body))

    @classmethod
    def load(cls, data):
        """A universe from the bytes of save(), every symbol where it stood."""
        data = bytes(data)
        if len(data) < _HEADER.size + _CRC.size or data[:8] != _MAGIC:
            raise ValueError("Universe.load: not a saved universe")
        body, (crc,) = data[:-_CRC.size], _CRC.unpack(data[-_CRC.size:])
        if zlib.crc32(body) != crc:
            raise ValueError("Universe.load: the saved universe is damaged or truncated "
                             "(its checksum does not match)")
        _, version, size = _HEADER.unpack_from(body)
        if version != _VERSION:
            raise ValueError(f"Universe.load: format version {version}; this package reads "
                             f"{_VERSION}")
        offset = _HEADER.size + size
        description = json.loads(body[_HEADER.size:offset].decode("utf-8"))
        states = []
        for _ in description["symbols"]:
            (length,) = _LENGTH.unpack_from(body, offset)
            offset += _LENGTH.size
            states.append(body[offset:offset + length])
            offset += length
        if offset != len(body):
            raise ValueError("Universe.load: the saved universe has bytes beyond its states")
        return cls._restore(description["function"], tuple(description["parameters"]),
                            description["symbols"], states)

    @classmethod
    def _restore(cls, function, values, symbols, states):
        from . import stream as _stream

        kind = _stream._class_of(function)
        universe = object.__new__(cls)
        universe._start(kind, tuple(values))
        streams = []
        for symbol, state in zip(symbols, states):
            stream = _stream.load(state)
            if type(stream) is not kind or tuple(stream.parameters.values()) != tuple(values):
                raise ValueError(f"Universe.load: the state of {symbol!r} is a "
                                 f"{stream!r}, not of the universe's {kind.__name__}"
                                 f"{tuple(values)}")
            streams.append(stream)
        if len(set(symbols)) != len(symbols):
            raise ValueError("Universe.load: a symbol is there twice")
        universe._add(list(symbols), streams)
        return universe

    def __reduce__(self):
        return (_restore, (self._cls.function.name, self._values, list(self._symbols),
                           [stream.save() for stream in self._streams]))


def _restore(function, values, symbols, states):
    return Universe._restore(function, values, symbols, states)


# vantrel_update_each and vantrel_peek_each, by the name of the method.
_EACH = {}


def _bind():
    from . import stream as _stream

    _EACH["update"] = _stream._library.vantrel_update_each
    _EACH["peek"] = _stream._library.vantrel_peek_each
