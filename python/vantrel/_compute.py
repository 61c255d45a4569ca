"""Calling the library on float32 buffers: one series, or many on threads.

Every batch computation of the package ends here, as a call of
``run(input address, count, output address)`` bound once per function and
parameter values. Where the stream library has ``vantrel_run`` (any table
entry by its index) that is the call; otherwise the batch export the table
names. Addresses are plain ints, so a call converts nothing but ints.
"""

import concurrent.futures
import ctypes
import os
import threading

import numpy as np

from ._library import library, stream_library

FLOAT32 = np.dtype(np.float32)
char_from_buffer = ctypes.c_char.from_buffer
addressof = ctypes.addressof


def address(array):
    """The address of a C-contiguous array's first byte, as an int.

    A writable array's address comes from ctypes' buffer view, three times
    cheaper than numpy's ctypes attribute; a read-only one (a view of bytes,
    a frozen pandas column) takes the attribute.
    """
    if array.flags.writeable and array.size:
        return addressof(char_from_buffer(array))
    return array.ctypes.data


def status_text(status):
    return stream_library().vantrel_status_text(status).decode("utf-8", "replace")


def check(status, what):
    """Raise for a status other than OK (None, from a batch export, is OK)."""
    if status:
        from .stream import OUT_OF_MEMORY  # the status names live with the streams

        if status == OUT_OF_MEMORY:
            raise MemoryError(f"{what}: {status_text(status)}")
        raise ValueError(f"{what}: {status_text(status)}")


class Runner:
    """The library call of one table function, bound per parameter values."""

    def __init__(self, function):
        self.function = function
        self._run = getattr(stream_library(), "vantrel_run", None)
        self._bound = {}
        self._lock = threading.Lock()

    _made = {}

    @classmethod
    def of(cls, function):
        """The runner of a table function, made once per process."""
        runner = cls._made.get(function.index)
        if runner is None:
            runner = cls._made.setdefault(function.index, cls(function))
        return runner

    def bind(self, values):
        """call(input address, count, output address) -> status for these values (a tuple)."""
        call = self._bound.get(values)
        if call is None:
            call = self._make(values)
            with self._lock:
                if len(self._bound) > 256:  # a sweep over many settings must not grow without end
                    self._bound.clear()
                self._bound[values] = call
        return call

    def _make(self, values):
        index = self.function.index
        if self._run is not None:
            run = self._run
            parameters = (ctypes.c_int * len(values))(*values) if values else None

            def call(source, count, target):
                return run(index, parameters, source, count, target)
        else:
            export = getattr(library(), self.function.batch_name)

            def call(source, count, target):
                return export(source, *values, count, target)
        return call


_pool = None
_pool_size = 0
_pool_lock = threading.Lock()


def cores():
    """The number of cores this process may use."""
    try:
        return len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        return os.cpu_count() or 1


def _executor(size):
    """A pool of at least size threads, kept for the process (threads are made on demand)."""
    global _pool, _pool_size
    with _pool_lock:
        if _pool is None or _pool_size < size:
            _pool = concurrent.futures.ThreadPoolExecutor(max_workers=size,
                                                          thread_name_prefix="vantrel")
            _pool_size = size
        return _pool


def each(work, items, workers):
    """work(item) for every item, on up to workers threads; the first error is raised.

    The threads take the items from one shared iterator, so long and short
    items balance. Each library call inside work releases the GIL, so the
    threads compute at once; only the Python between calls is serial.
    Conversions to float32 beyond its range give infinities without a
    warning (numpy's error state is per thread, so each thread sets it once).
    """
    items = list(items)
    workers = max(1, min(workers, len(items)))
    shared = iter(items)

    def drain():
        with np.errstate(over="ignore", invalid="ignore"):
            for item in shared:
                work(item)

    if workers == 1:
        drain()
        return

    futures = [_executor(workers).submit(drain) for _ in range(workers)]
    for future in futures:
        future.result()


def workers_count(workers, series):
    """The threads for series of work: the cores by default, at most one per series."""
    if workers is None:
        workers = cores()
    elif isinstance(workers, bool) or not isinstance(workers, int):
        raise TypeError(f"workers must be a positive int or None, got {workers!r}")
    elif workers < 1:
        raise ValueError(f"workers={workers}: expected 1 or more")
    return max(1, min(workers, series))
