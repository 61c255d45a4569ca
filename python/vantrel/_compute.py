"""Calling the library on float32 buffers: one series, or many on threads.

Every batch computation of the package ends here, as a call of
``run(input address, count, output address)`` bound once per function and
parameter values: the stream library's ``vantrel_run``, which computes any
table entry by its index with the bits of its batch export, so no function
needs code of its own. Addresses are plain ints, so a call converts nothing
but ints.
"""

import concurrent.futures
import ctypes
import mmap
import os
import threading

import numpy as np

from ._library import stream_library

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


# Results at least this large are mapped with transparent huge pages where
# the system has them: the first touch of fresh 4 KiB pages costs more than
# the arithmetic of the cheaper functions, and many threads taking page
# faults at once wait on each other in the kernel.
_HUGE = 8 << 20
_MADVISE = getattr(mmap, "MADV_HUGEPAGE", None)


def empty(shape):
    """An uninitialized float32 array for a result."""
    size = 4
    for extent in shape:
        size *= extent
    if _MADVISE is None or size < _HUGE:
        return np.empty(shape, dtype=FLOAT32)
    try:
        mapping = mmap.mmap(-1, size, flags=mmap.MAP_PRIVATE | mmap.MAP_ANONYMOUS)
        mapping.madvise(_MADVISE)
    except (OSError, ValueError, AttributeError):
        return np.empty(shape, dtype=FLOAT32)
    return np.frombuffer(mapping, dtype=FLOAT32).reshape(shape)


class Quiet:
    """Floating-point errors ignored in this thread (a cast beyond float32 is an
    infinity, without a warning): np.errstate's effect at a seventh of its cost,
    through numpy's per-thread error object where numpy has one."""

    __slots__ = ("_saved", "_state")

    if int(np.__version__.split(".")[0]) < 2:
        from numpy.core.umath import geterrobj as _get, seterrobj as _set
    else:  # numpy 2 has no error object, and its errstate is cheap
        _get = _set = None

    def __enter__(self):
        if self._get is None:
            self._state = np.errstate(all="ignore")
            self._state.__enter__()
            return self
        self._saved = Quiet._get()
        Quiet._set([self._saved[0], 0, None])
        return self

    def __exit__(self, *exception):
        if self._get is None:
            self._state.__exit__(*exception)
        else:
            Quiet._set(self._saved)
        return False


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
        run = self._run
        if run is None:
            raise RuntimeError(f"{stream_library()._name} has no vantrel_run; the package "
                               f"needs the stream library of its own version")
        parameters = (ctypes.c_int * len(values))(*values) if values else None

        def call(source, count, target):
            return run(index, parameters, source, count, target)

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
            # The smaller pool is not shut down: a caller may be submitting to it
            # now; its idle threads end when it is collected.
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
        with Quiet():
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
        workers = cores() if series > 1 else 1
    elif isinstance(workers, bool) or not isinstance(workers, int):
        raise TypeError(f"workers must be a positive int or None, got {workers!r}")
    elif workers < 1:
        raise ValueError(f"workers={workers}: expected 1 or more")
    return max(1, min(workers, series))
