# A whole series through one table entry, shaped like its input.

.batch <- function(name, x, values, missing, warmup, raw) {
  entry <- .entry(name)
  missing <- .choice(missing, "missing", .MISSING)
  warmup <- .choice(warmup, "warmup", .WARMUP)
  if (!isTRUE(raw) && !isFALSE(raw)) stop("raw: expected TRUE or FALSE", call. = FALSE)
  fast <- .state$defaults[[name]]
  at_defaults <- !is.null(fast) && identical(values, fast$values)
  parameters <- if (at_defaults) fast$checked else .check_parameters(entry, values, raw)

  # A plain double vector, the commonest input, goes to the library as it
  # is: no copy into a matrix, the warm-up and the check for missing values
  # done in the one pass that converts it. A missing value brings back NULL
  # and the general path below, which reports or fills it.
  if (is.double(x) && is.null(dim(x)) && !is.object(x)) {
    leading <- if (warmup == "na") {
      if (at_defaults) fast$leading
      else as.integer(min(.warmup_count(entry, parameters), length(x)))
    } else 0L
    result <- .Call(C_run_shaped, entry$index, parameters, x, leading, missing != "propagate")
    if (!is.null(result)) {
      if (is.matrix(result)) {
        colnames(result) <- .result_names(entry, parameters, ncol(result), NULL, 1L)
      } else if (!is.null(names(x))) {
        names(result) <- names(x)
      }
      return(result)
    }
  }

  # A plain vector or matrix has no index to convert (and trying costs more
  # than a short filter): only classed inputs go to xts.
  series <- if (is.object(x)) xts::try.xts(x, error = FALSE) else x
  data <- .as_matrix(series)
  data <- .fill_missing(data, series, missing)

  result <- .Call(C_run, entry$index, parameters, data)
  width <- ncol(result) %/% max(ncol(data), 1L)
  if (warmup == "na") {
    leading <- min(.warmup_count(entry, parameters), nrow(result))
    if (leading > 0L) result[seq_len(leading), ] <- NA_real_
  }
  colnames(result) <- .result_names(entry, parameters, width, colnames(data), ncol(data))

  if (!xts::is.xts(series) && stats::is.ts(x)) {
    # A ts whose frequency xts does not take (daily bars at 252, say).
    out <- if (is.null(dim(x)) && width == 1L) result[, 1L] else result
    return(stats::ts(out, start = stats::tsp(x)[[1L]], frequency = stats::tsp(x)[[3L]]))
  }
  if (!xts::is.xts(series) && inherits(x, "zoo")) {
    # A zoo whose index is no time (row numbers, say), which xts does not take.
    out <- if (is.null(dim(x)) && width == 1L) result[, 1L] else result
    return(zoo::zoo(out, zoo::index(x)))
  }
  if (!xts::is.xts(series) && is.data.frame(x)) {
    # A data frame whose row names are no dates.
    return(data.frame(result, row.names = row.names(x), check.names = FALSE))
  }
  if (is.null(dim(x)) && !xts::is.xts(series) && width == 1L) {
    # A plain vector in, a plain vector out (with its names).
    out <- result[, 1L]
    names(out) <- names(x)
    return(out)
  }
  if (!xts::is.xts(series)) {
    rownames(result) <- rownames(data)
    return(result)
  }
  xts::reclass(result, series)
}

.choice <- function(value, name, choices) {
  if (identical(value, choices)) return(choices[[1L]])
  if (!is.character(value) || length(value) != 1L || !(value %in% choices))
    stop(name, " = ", .shown(value), ": expected one of ",
         paste0("\"", choices, "\"", collapse = ", "), call. = FALSE)
  value
}

# The input's numbers as a double matrix, one column per series.
.as_matrix <- function(series) {
  data <- if (xts::is.xts(series) || inherits(series, "zoo")) {
    zoo::coredata(series)
  } else if (is.data.frame(series)) {
    as.matrix(series)
  } else {
    series
  }
  if (!(is.numeric(data) || is.logical(data)) || is.complex(data))
    stop("x: expected real numbers, got ", class(data)[[1L]], call. = FALSE)
  if (length(dim(data)) > 2L)
    stop("x: expected a series or a matrix of series, got an array of ",
         length(dim(data)), " dimensions", call. = FALSE)
  if (is.null(dim(data))) {
    data <- matrix(as.double(data), ncol = 1L)
  } else {
    names <- dimnames(data)
    data <- matrix(as.double(data), nrow = nrow(data), ncol = ncol(data), dimnames = names)
  }
  data
}

# Where a sample is: its time for a series with an index, else its position;
# and its column when there are several.
.place <- function(series, row, column, columns) {
  where <- if (xts::is.xts(series) || inherits(series, "zoo")) {
    paste0(format(zoo::index(series)[[row]]), " (row ", row, ")")
  } else {
    paste("row", row)
  }
  if (columns > 1L) {
    label <- colnames(series)[[column]]
    where <- paste0(where, " of column ",
                    if (is.null(label) || is.na(label) || label == "") column else label)
  }
  where
}

# "raise": the first missing value (NA or NaN) is an error naming its place.
# "propagate": NaN goes to the library as it is. "previous": the last value
# before each gap is carried forward; a gap at the start is an error.
.fill_missing <- function(data, series, missing) {
  if (missing == "propagate" || !anyNA(data)) return(data)
  gaps <- is.na(data)
  for (column in seq_len(ncol(data))) {
    gap <- gaps[, column]
    if (!any(gap)) next
    first <- which(gap)[[1L]]
    where <- .place(series, first, column, ncol(data))
    if (missing == "raise")
      stop("x: missing value (NA or NaN) at ", where, "; missing = \"previous\" carries ",
           "the last value forward, missing = \"propagate\" hands NaN to the library",
           call. = FALSE)
    if (first == 1L)
      stop("x: missing = \"previous\" has no value to carry into the leading gap at ",
           where, call. = FALSE)
    present <- which(!gap)
    data[, column] <- data[present[findInterval(seq_along(gap), present)], column]
  }
  data
}

.result_names <- function(entry, parameters, width, input_names, columns) {
  names <- .column_names(entry, parameters, width)
  if (columns <= 1L) return(names)
  labels <- if (is.null(input_names)) paste0("V", seq_len(columns)) else input_names
  if (width == 1L) return(labels)
  as.vector(t(outer(labels, names, paste, sep = ".")))
}
