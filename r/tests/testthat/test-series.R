# Classes in and out, names, warm-up: the shape of a result around the bits.

test_that("each input class comes back as itself, on the same index", {
  close <- zoo::na.locf(prices_xts()$Close)
  values <- as.numeric(close)
  expected <- super_smoother(values)
  cases <- list(
    xts = close,
    zoo = zoo::as.zoo(close),
    zoo_numbered = zoo::zoo(values, seq_along(values) * 10),
    ts = stats::ts(values, start = c(2013, 1), frequency = 252),
    ts_monthly = stats::ts(values, start = c(1780, 1), frequency = 12),
    numeric = values,
    matrix = matrix(values, ncol = 1L),
    data_frame = data.frame(close = values),
    data_frame_dated = data.frame(close = values, row.names = format(zoo::index(close))))
  for (name in names(cases)) {
    x <- cases[[name]]
    result <- super_smoother(x)
    expect_identical(class(result), class(x), label = name)
    expect_identical(as.vector(unlist(unclass(zoo::coredata(result)))), expected, label = name)
    if (is.data.frame(x)) expect_identical(row.names(result), row.names(x), label = name)
    if (inherits(x, "zoo")) expect_identical(zoo::index(result), zoo::index(x), label = name)
    if (inherits(x, "ts")) expect_identical(stats::tsp(result), stats::tsp(x), label = name)
  }
  expect_identical(colnames(super_smoother(close)), "super_smoother")
})

test_that("a multi-column input gives one named result column per column, each its own", {
  prices <- zoo::na.locf(prices_xts())
  result <- highpass(prices, period = 30)
  expect_s3_class(result, "xts")
  expect_identical(colnames(result), colnames(prices))
  expect_identical(zoo::index(result), zoo::index(prices))
  for (column in colnames(prices))
    expect_identical(as.numeric(result[, column]),
                     highpass(as.numeric(prices[, column]), period = 30), label = column)
  plain <- highpass(unname(as.matrix(zoo::coredata(prices))), period = 30)
  expect_identical(colnames(plain), paste0("V", 1:4))
})

test_that("integer and logical inputs are numbers; text is refused", {
  expect_identical(highpass(1:50), highpass(as.double(1:50)))
  expect_identical(highpass(rep(c(TRUE, FALSE), 20)), highpass(rep(c(1, 0), 20)))
  expect_error(highpass(letters), "expected real numbers")
  expect_identical(highpass(numeric(0)), numeric(0))
})

test_that("a plain double vector gives what the same series as a one-column matrix does", {
  close <- as.numeric(zoo::na.locf(prices_xts()$Close))[1:400]
  named <- stats::setNames(close, paste0("d", seq_along(close)))
  gappy <- close
  gappy[c(50, 51, 300)] <- NA
  compared <- 0L
  for (name in table_names()) {
    entry <- vantrel:::.entry(name)
    defaults <- entry$parameters$default
    # The defaults, and other values (whose checks and warm-up are not the
    # ones worked out when the package loaded).
    others <- defaults + 1
    cases <- list(
      list(values = defaults, args = list()),
      list(values = defaults, args = list(warmup = "keep")),
      list(values = others, args = list()),
      list(values = defaults, args = list(missing = "propagate")),
      list(values = defaults, args = list(missing = "previous"), x = gappy),
      list(values = defaults, args = list(missing = "propagate"), x = gappy),
      list(values = others, args = list(missing = "propagate", warmup = "keep"), x = gappy))
    for (case in cases) {
      x <- if (is.null(case$x)) close else case$x
      label <- paste(name, paste(case$values, collapse = ","),
                     paste(names(case$args), case$args, collapse = " "), anyNA(x))
      direct <- do.call(call_function, c(list(name, x, case$values), case$args))
      general <- do.call(call_function, c(list(name, matrix(x, ncol = 1L), case$values),
                                           case$args))
      expect_identical(is.matrix(direct), ncol(general) > 1L, label = label)
      expect_identical(dim(direct), if (ncol(general) > 1L) dim(general), label = label)
      if (is.matrix(direct)) expect_identical(colnames(direct), colnames(general), label = label)
      # NA (the warm-up) and NaN (from the library) are told apart.
      expect_identical(as.vector(direct), as.vector(general), label = label)
      expect_identical(as.vector(is.na(direct) & !is.nan(direct)),
                       as.vector(is.na(general) & !is.nan(general)), label = label)
      compared <- compared + length(general)
    }
    x <- named
    result <- call_function(name, x, defaults)
    if (!is.matrix(result)) expect_identical(names(result), names(named), label = name)
    expect_error(call_function(name, gappy, defaults),
                 "missing value \\(NA or NaN\\) at row 50;", label = name)
  }
  expect_gt(compared, 7L * 400L * length(table_names()))
})

test_that("the warm-up entries, and only they, are NA by default", {
  close <- as.numeric(zoo::na.locf(prices_xts()$Close))
  table <- vantrel_functions()
  for (name in table$name) {
    entry <- vantrel:::.entry(name)
    defaults <- entry$parameters$default
    leading <- vantrel:::.warmup_count(entry, defaults)
    kept <- call_function(name, close, defaults, warmup = "keep")
    padded <- call_function(name, close, defaults)
    rows <- seq_len(leading)
    expect_true(all(is.na(as.matrix(padded)[rows, ])), label = name)
    expect_false(anyNA(as.matrix(padded)[-rows, ]), label = name)
    expect_identical(as.matrix(padded)[-rows, ], as.matrix(kept)[-rows, ], label = name)
    expect_false(anyNA(kept), label = name)
  }
  # The counts themselves, from the library's documented warm-ups.
  expect_identical(sum(is.na(highpass(close))), 2L)
  expect_identical(sum(is.na(simple_predictor(close))), 3L)
  expect_identical(sum(is.na(dominant_cycle(close, length = 25))), 25L)
  expect_identical(sum(is.na(griffiths_predictor(close[1:10], length = 40))), 10L)
})

test_that("a function with wider rows gives one column per value, named from the table", {
  wide <- Filter(function(name) {
    entry <- vantrel:::.entry(name)
    vantrel:::.width(entry, entry$parameters$default) > 1L
  }, table_names())
  skip_if(length(wide) == 0L, "no function of the table has rows wider than one value")
  expect_identical(colnames(cycle_spectrum(1:100, lower = 10, upper = 12)),
                   c("power_10", "power_11", "power_12"))
  close <- zoo::na.locf(prices_xts()$Close)
  for (name in wide) {
    entry <- vantrel:::.entry(name)
    defaults <- entry$parameters$default
    width <- vantrel:::.width(entry, defaults)
    result <- call_function(name, close, defaults, warmup = "keep")
    expect_s3_class(result, "xts")
    expect_identical(ncol(result), width, label = name)
    low <- defaults[[entry$output_span_low + 1L]]
    expect_identical(colnames(result),
                     paste0(entry$column_prefix, seq(low, length.out = width)), label = name)
    # A matrix of two series: each series's columns in turn, named after it.
    two <- call_function(name, cbind(a = as.numeric(close), b = rev(as.numeric(close))),
                         defaults, warmup = "keep")
    expect_identical(colnames(two)[c(1L, width + 1L)],
                     paste0(c("a.", "b."), colnames(result)[[1L]]), label = name)
    expect_identical(unname(two[, width + seq_len(width)]),
                     unname(as.matrix(call_function(name, rev(as.numeric(close)), defaults,
                                                    warmup = "keep"))), label = name)
    # The same rows as the stream's, value for value.
    s <- stream_open(name)
    expect_same_floats(zoo::coredata(result), stream_update(s, as.numeric(close)), name)
  }
})
