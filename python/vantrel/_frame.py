"""Whole inputs: arrays, pandas Series and DataFrames, groups, time order, Dask.

Every input becomes a set of columns (1-D arrays in the input's row order)
and one layout: the order in which the rows are computed and the groups in
that order. A group is one series: its own warm-up, its own state. The
library computes each (column, group) in place on a float32 copy laid out
in computed order, and the results go back to the input's rows.

The Python work per column happens on the worker threads too (conversion,
the check for missing values, the warm-up, putting the rows back): numpy
releases the GIL in each of those loops, so what remains serial is a few
microseconds per series.
"""

import sys

import numpy as np

from . import _compute
from ._series import INT32_MAX, as_series

FLOAT32 = _compute.FLOAT32
_NAT = np.iinfo(np.int64).min


def _pandas():
    return sys.modules.get("pandas")


def _dask_dataframe():
    return sys.modules.get("dask.dataframe")


class Layout:
    """The order rows are computed in, and the groups (series) in that order.

    order[j] is the input row computed at position j (None: the input's own
    order); starts and counts delimit the groups in computed order.
    """

    def __init__(self, size, order=None, starts=None, counts=None):
        self.size = size
        self.order = order
        self.starts = [0] if starts is None else starts
        self.counts = [size] if counts is None else counts
        self._group_start = None

    @property
    def single(self):
        return len(self.counts) == 1

    def group_start(self):
        """For each computed position, where its group starts."""
        if self._group_start is None:
            self._group_start = np.repeat(np.asarray(self.starts, dtype=np.int64),
                                          np.asarray(self.counts, dtype=np.int64))
        return self._group_start

    def warmup_mask(self, warm):
        """True at the computed positions that are among their group's first warm."""
        return (np.arange(self.size) - self.group_start()) < warm


class Failure(Exception):
    """A column's error, raised in the calling thread once every column is done."""

    def __init__(self, column, kind, row, status=None):
        super().__init__(kind)
        self.column, self.kind, self.row, self.status = column, kind, row, status


def run_columns(function, values, sources, layout, missing, warmup, workers, place,
                block=None):
    """The results of every source column, as a (columns, rows x width) float32 array.

    place(column, row) names a position for an error message. block, when
    the sources are the rows of one 2-D array, is that array: its missing
    values are looked for in one pass before the threads start, so that the
    threads' Python work per column is only the library call.
    """
    width = function.width(values)
    size = layout.size
    count = len(sources)
    result = _compute.empty((count, size * width))
    if size == 0 or count == 0:
        return result
    if size > INT32_MAX:
        raise ValueError(f"series of {size} samples is longer than the library's 32-bit "
                         f"count allows ({INT32_MAX})")
    call = _compute.Runner.of(function).bind(tuple(values))
    named = {p.name: v for p, v in zip(function.parameters, values)}
    warm = min(max(function.warmup(**named), 0), size)
    order = layout.order
    pieces = list(zip(layout.starts, layout.counts))
    step = 4 * width
    mask = None
    if warmup == "nan" and warm and not layout.single:
        mask = layout.warmup_mask(warm)
    failures = []
    # Columns that may hold a missing value (NaN, or NA made NaN); integers never do.
    suspect = None
    if missing != "propagate" and block is not None:
        if block.dtype.kind == "f":
            with np.errstate(invalid="ignore"):
                suspect = np.isnan(block.min(axis=1)).tolist()  # NaN wins a minimum
        else:
            suspect = [False] * count

    # The plain case, one series per column in the input's order from a block
    # of float32 rows: the addresses are reckoned here, and the warm-up is set
    # for every column at once after the threads, so the Python a thread runs
    # per column is one library call.
    direct = None
    if (order is None and block is not None and block.dtype is FLOAT32 and count > 1
            and block.strides[1] == 4 and block.strides[0] >= 4 * size):
        source_base, row_bytes = block.ctypes.data, block.strides[0]  # any strides
        target_base, target_bytes = _compute.address(result), result.strides[0]
        direct = [(source_base + row_bytes * c, target_base + target_bytes * c)
                  for c in range(count)]

    def prepare(column):
        """The column's float32 series in computed order (missing values handled)
        and the buffer its rows go to, or None after a failure."""
        source = sources[column]
        if order is None:
            if source.dtype is FLOAT32 and source.flags.c_contiguous:
                series = source
            else:
                series = np.empty(size, dtype=FLOAT32)
                np.copyto(series, source, casting="unsafe")
        else:
            series = source.take(order)
            if series.dtype is not FLOAT32:
                series = series.astype(FLOAT32)
        if missing != "propagate" and (suspect[column] if suspect is not None
                                       else source.dtype.kind not in "iub"):
            gaps = np.isnan(series)
            if gaps.any():
                positions = np.flatnonzero(gaps)
                if missing == "raise":
                    rows = positions if order is None else order[positions]
                    failures.append(Failure(column, "missing", int(rows.min())))
                    return None
                filled = np.where(gaps, -1, np.arange(size))
                np.maximum.accumulate(filled, out=filled)
                leading = filled < layout.group_start()
                if leading.any():
                    first = int(np.flatnonzero(leading)[0])
                    failures.append(Failure(column, "leading", int(
                        first if order is None else order[first])))
                    return None
                series = series[filled]
        target = result[column] if order is None else np.empty(size * width, dtype=FLOAT32)
        return series, target, _compute.address(series), _compute.address(target)

    def compute(column, prepared, first, last):
        """The library calls of groups first to last - 1 of a prepared column."""
        _, _, source_address, target_address = prepared
        for start, length in pieces[first:last]:
            status = call(source_address + 4 * start, length, target_address + step * start)
            if status:
                failures.append(Failure(column, "status", start, status))
                return

    def finish(column, prepared):
        _, target, _, _ = prepared
        if warmup == "nan" and warm and direct is None:
            if mask is None:
                target[:warm * width] = np.nan
            else:
                target.reshape(size, width)[mask] = np.nan
        if order is not None:
            result[column].reshape(size, width)[order] = target.reshape(size, width)

    def work(column):
        if direct is not None and not (suspect is not None and suspect[column]):
            source_address, target_address = direct[column]
            status = call(source_address, size, target_address)
            if status:
                failures.append(Failure(column, "status", 0, status))
            return
        prepared = prepare(column)
        if prepared is not None:
            compute(column, prepared, 0, len(pieces))
            finish(column, prepared)

    threads = _compute.workers_count(workers, count * len(pieces))
    if threads > count and len(pieces) > 1:
        # Fewer columns than threads and many groups (a long frame of few
        # columns): the groups of each column are spread over the threads.
        prepared = [None] * count

        def keep(column):
            prepared[column] = prepare(column)

        _compute.each(keep, range(count), threads)
        chunk = max(1, len(pieces) * count // (4 * threads))
        _compute.each(lambda item: compute(*item),
                      [(column, prepared[column], first, min(first + chunk, len(pieces)))
                       for column in range(count) if prepared[column] is not None
                       for first in range(0, len(pieces), chunk)], threads)
        _compute.each(lambda column: finish(column, prepared[column]),
                      [c for c in range(count) if prepared[c] is not None], threads)
    else:
        _compute.each(work, range(count), threads)
    if direct is not None and warmup == "nan" and warm:
        result[:, :warm * width] = np.nan
    if failures:
        failure = min(failures, key=lambda f: (f.column, f.row))
        where = place(failure.column, failure.row)
        if failure.kind == "missing":
            raise ValueError(
                f"missing value (NaN or NA) at {where}; pass missing='previous' to carry "
                f"the last value forward, or missing='propagate' to hand NaN to the library")
        if failure.kind == "leading":
            raise ValueError(f"missing='previous' has no value to carry into the leading "
                             f"gap at {where}")
        _compute.check(failure.status, function.name)
    return result


# ---------------------------------------------------------------------------
# Time order and groups of a pandas object.


def _time_key(index, pandas):
    """The index's times as int64 (its DatetimeIndex or PeriodIndex, or such a
    level of a MultiIndex), or None when the index holds no times."""
    kinds = (pandas.DatetimeIndex, pandas.PeriodIndex)
    if isinstance(index, pandas.MultiIndex):
        for level, values in enumerate(index.levels):
            if isinstance(values, kinds):
                return index.get_level_values(level), level
        return None, None
    if isinstance(index, kinds):
        return index, None
    return None, None


def _label(index, row):
    return f"label {index[row]!r} (position {row})"


def _group_text(by, key):
    return f" within {by}={key!r}" if by is not None else ""


def _out_of_order(times, rows, index, by=None, key=None):
    """The error for the first row of one series that breaks its time order."""
    steps = np.sign(np.diff(times))
    first = int(np.flatnonzero(steps)[0])
    broken = int(np.flatnonzero(steps == -steps[first])[0]) + 1
    row, before = int(rows[broken]), int(rows[broken - 1])
    direction = "increasing" if steps[first] > 0 else "decreasing"
    return ValueError(
        f"the index is not in time order{_group_text(by, key)}: {_label(index, row)} comes "
        f"after {index[before]!r}, against the {direction} order before it; sort the "
        f"rows by time (newest first is fine) or pass an index without times")


def layout_of(x, by, pandas):
    """The computing order of a pandas object's rows: by groups, in time order."""
    index = x.index
    size = len(index)
    times, _ = _time_key(index, pandas)
    if times is not None:
        stamps = times.asi8
        if times.hasnans:
            row = int(np.flatnonzero(stamps == _NAT)[0])
            raise ValueError(f"the index has no time at {_label(index, row)} (NaT); every "
                             f"row needs one to be put in time order")
    if by is None:
        if times is None or times.is_monotonic_increasing:
            return Layout(size)
        if times.is_monotonic_decreasing:
            return Layout(size, order=np.arange(size - 1, -1, -1))
        raise _out_of_order(stamps, np.arange(size), index)

    keys, by_text = _keys(x, by, pandas)
    if isinstance(getattr(keys, "dtype", None), pandas.CategoricalDtype):
        codes, uniques = np.asarray(keys.codes), keys.categories  # no hashing of labels
    else:
        codes, uniques = pandas.factorize(keys, sort=False)
    if size and (codes < 0).any():
        row = int(np.flatnonzero(codes < 0)[0])
        raise ValueError(f"{by_text} is missing at {_label(index, row)}; every row needs "
                         f"a group")
    # numpy's stable sort is a radix sort for 16-bit keys, four times faster.
    order = np.argsort(codes.astype(np.uint16) if len(uniques) <= 1 << 16 else codes,
                       kind="stable")
    counts = np.bincount(codes, minlength=len(uniques))
    present = np.flatnonzero(counts)  # a category without rows is no group
    uniques, counts = uniques[present], counts[present]
    starts = np.cumsum(counts) - counts
    if times is not None and size > 1:
        ordered = stamps[order]
        steps = np.zeros(size, dtype=np.int8)
        steps[:-1] = np.sign(np.diff(ordered))
        steps[starts + counts - 1] = 0  # no step from one group into the next
        rising = np.add.reduceat(steps > 0, starts)
        falling = np.add.reduceat(steps < 0, starts)
        broken = np.flatnonzero((rising > 0) & (falling > 0))
        if broken.size:
            group = int(broken[0])
            rows = order[starts[group]:starts[group] + counts[group]]
            raise _out_of_order(stamps[rows], rows, index, by, uniques[group])
        newest_first = np.repeat((falling > 0) & (rising == 0), counts)
        if newest_first.any():
            position = np.arange(size)
            first = np.repeat(starts, counts)
            last = np.repeat(starts + counts - 1, counts)
            order = order[np.where(newest_first, first + last - position, position)]
    return Layout(size, order=order, starts=starts.tolist(), counts=counts.tolist())


def _keys(x, by, pandas):
    """The group key of every row: a column of a DataFrame, else a level of the index."""
    if isinstance(x, pandas.DataFrame) and _hashable(by) and by in x.columns:
        column = x[by]
        if isinstance(column, pandas.DataFrame):
            raise ValueError(f"by={by!r} names {column.shape[1]} columns")
        return column.array, f"the {by!r} column"
    index = x.index
    names = list(index.names)
    if isinstance(by, int) and not isinstance(by, bool) and isinstance(
            index, pandas.MultiIndex) and by not in names:
        if not 0 <= by < index.nlevels:
            raise ValueError(f"by={by}: the index has {index.nlevels} levels")
        return index.get_level_values(by).array, f"index level {by}"
    if _hashable(by) and by is not None and by in names:
        return index.get_level_values(names.index(by)).array, f"index level {by!r}"
    what = "a column or an index level" if isinstance(x, pandas.DataFrame) else "an index level"
    raise KeyError(f"by={by!r} is not {what}; the columns are "
                   f"{list(getattr(x, 'columns', []))[:10]!r}, the index levels {names!r}")


def _hashable(value):
    try:
        hash(value)
    except TypeError:
        return False
    return True


# ---------------------------------------------------------------------------
# The columns of a DataFrame.


def _numeric(dtype, pandas):
    if isinstance(dtype, pandas.api.extensions.ExtensionDtype):
        return getattr(dtype, "kind", "O") in "iuf"
    return dtype.kind in "iuf"


def _column_positions(frame, columns, by, pandas):
    """The positions of the columns to compute, in the frame's order or columns=' order."""
    names = list(frame.columns)
    if columns is None:
        by_names = {by} if _hashable(by) else set()
        positions = [i for i, (name, dtype) in enumerate(zip(names, frame.dtypes))
                     if _numeric(dtype, pandas) and not (_hashable(name) and name in by_names)]
        if not positions and len(frame.columns):
            raise ValueError("the DataFrame has no numeric columns; the columns are "
                             f"{names[:10]!r} of dtypes {[str(d) for d in frame.dtypes[:10]]}")
        return positions
    if isinstance(columns, (str, bytes)) or not hasattr(columns, "__iter__"):
        columns = [columns]
    positions = []
    for name in columns:
        found = [i for i, candidate in enumerate(names) if candidate == name]
        if not found:
            raise KeyError(f"columns: {name!r} is not a column of the DataFrame; its columns "
                           f"are {names[:10]!r}")
        for i in found:
            dtype = frame.dtypes.iloc[i]
            if not _numeric(dtype, pandas):
                raise TypeError(f"columns: {name!r} holds {dtype}, not numbers")
            positions.append(i)
    return positions


def _sources(frame, positions, pandas):
    """The chosen columns as 1-D numpy arrays, without copies where the frame allows,
    and the 2-D array whose rows they are (None when they come apart)."""
    dtypes = frame.dtypes
    if len(frame.columns) and all(not isinstance(d, pandas.api.extensions.ExtensionDtype)
                                  for d in set(dtypes)) and len(set(dtypes)) == 1:
        rows = frame.to_numpy(copy=False).T  # one block: its columns are rows in memory
        if len(positions) == rows.shape[0] and positions == list(range(rows.shape[0])):
            return list(rows), rows
        return [rows[i] for i in positions], None
    sources = []
    for i in positions:
        column = frame.iloc[:, i]
        if isinstance(column.dtype, pandas.api.extensions.ExtensionDtype):
            sources.append(column.to_numpy(dtype=FLOAT32, na_value=np.nan))
        else:
            sources.append(column.to_numpy())
    return sources, None


# ---------------------------------------------------------------------------
# The entry point of every call that is not the plain float32 array.


def compute(function, x, values, missing, warmup, columns, by, workers):
    pandas = _pandas()
    dask = _dask_dataframe()
    if dask is not None and isinstance(x, (dask.DataFrame, dask.Series)):
        return _dask(function, x, values, missing, warmup, columns, by, dask)
    if pandas is not None and isinstance(x, pandas.DataFrame):
        return _frame(function, x, values, missing, warmup, columns, by, workers, pandas)
    if pandas is not None and isinstance(x, pandas.Series):
        if columns is not None:
            raise TypeError("columns= chooses columns of a DataFrame; this is a Series")
        return _series(function, x, values, missing, warmup, by, workers, pandas)
    if columns is not None or by is not None:
        raise TypeError("columns= and by= need a pandas DataFrame (by= also a Series "
                        "whose MultiIndex has the level)")
    series = as_series(x)
    result = run_columns(function, values, [series], Layout(series.size), missing, warmup,
                         1, lambda column, row: f"position {row}")
    width = function.width(values)
    return result[0] if not function.wide else result[0].reshape(series.size, width)


def _series(function, x, values, missing, warmup, by, workers, pandas):
    if isinstance(x.dtype, pandas.api.extensions.ExtensionDtype) or x.dtype.kind not in "iuf":
        source = as_series(x)
    else:
        source = x.to_numpy()
        if source.ndim != 1:
            source = as_series(x)
    layout = layout_of(x, by, pandas)
    result = run_columns(function, values, [source], layout, missing, warmup, workers,
                         lambda column, row: _label(x.index, row))
    if not function.wide:
        return pandas.Series(result[0], index=x.index, name=function.name, copy=False)
    return pandas.DataFrame(result[0].reshape(len(x), function.width(values)), index=x.index,
                            columns=pandas.Index(function.row_labels(values),
                                                 name="period"), copy=False)


def _frame(function, x, values, missing, warmup, columns, by, workers, pandas):
    positions = _column_positions(x, columns, by, pandas)
    layout = layout_of(x, by, pandas)
    sources, block = _sources(x, positions, pandas)
    names = [x.columns[i] for i in positions]
    result = run_columns(function, values, sources, layout, missing, warmup, workers,
                         lambda column, row: f"column {names[column]!r}, "
                                             f"{_label(x.index, row)}", block)
    if not function.wide:
        return pandas.DataFrame(result.T, index=x.index, columns=pandas.Index(names),
                                copy=False)
    periods = function.row_labels(values)
    size = len(x)
    wide = result.reshape(len(names), size, len(periods)).transpose(1, 0, 2)
    return pandas.DataFrame(wide.reshape(size, len(names) * len(periods)), index=x.index, columns=(
        pandas.MultiIndex.from_product([names, periods], names=[None, "period"])))


# ---------------------------------------------------------------------------
# Dask: a whole series must sit in one partition, since a series is computed
# from its first sample on.


# Where each row stood before a shuffle: its partition and its place in it.
_PARTITION, _ROW = "__vantrel_partition__", "__vantrel_row__"


def _numbered(partition, partition_info=None):
    number = partition_info["number"] if partition_info else 0
    return partition.assign(**{_PARTITION: np.full(len(partition), number, dtype=np.int64),
                               _ROW: np.arange(len(partition), dtype=np.int64)})


def _in_order(partition, call, **options):
    """A shuffled partition back in the rows' first order, then computed."""
    ordered = partition.sort_values([_PARTITION, _ROW], kind="stable")
    return call(ordered.drop(columns=[_PARTITION, _ROW]), **options)


def _dask(function, x, values, missing, warmup, columns, by, dask):
    call = _batch_function(function)
    arguments = dict(zip((p.name for p in function.parameters), values))
    options = dict(missing=missing, warmup=warmup, raw=True, workers=1)
    if isinstance(x, dask.DataFrame):
        options["columns"] = columns
    elif columns is not None:
        raise TypeError("columns= chooses columns of a DataFrame; this is a Series")
    if by is None:
        meta = call(x._meta, **arguments, **options)
        return x.repartition(npartitions=1).map_partitions(call, **arguments, **options,
                                                           meta=meta, enforce_metadata=False)
    if not (isinstance(x, dask.DataFrame) and by in x.columns):
        raise KeyError(f"by={by!r}: on a Dask DataFrame by= names a column")
    options["by"] = by
    meta = call(x._meta, **arguments, **options)
    # Every row of a group into the same partition. A shuffle keeps the rows
    # of a group together but not always in their order (the scheduler of
    # threads appends them as tasks finish), so each row carries where it
    # stood, and each partition is put back in that order before computing.
    numbered = x.map_partitions(_numbered, meta=_numbered(x._meta))
    return numbered.shuffle(on=by).map_partitions(
        _in_order, call, **arguments, **options, meta=meta, enforce_metadata=False)


def _batch_function(function):
    import vantrel
    return getattr(vantrel, function.name)
