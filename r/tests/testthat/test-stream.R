# Streams: the batch bits in pieces of any size, peek, copy, save and load,
# the native library's saved states, and a stream that lost its pointer.

settings <- function() {
  # Every function at its defaults, and the tool fixtures' settings.
  defaults <- lapply(table_names(), function(name)
    list(name = name, values = vantrel:::.entry(name)$parameters$default))
  cases <- lapply(list.files(test_path("fixtures", "tool"), pattern = "[.]csv$"),
                  fixture_case)
  unique(c(defaults, cases))
}

open_case <- function(case) {
  do.call(stream_open, c(list(case$name), as.list(case$values)))
}

test_that("a stream fed random pieces gives the whole-series bits", {
  close <- as.numeric(zoo::na.locf(prices_xts()$Close))
  set.seed(7)
  for (case in settings()) {
    whole <- as.matrix(call_function(case$name, close, case$values, warmup = "keep"))
    s <- open_case(case)
    cuts <- sort(unique(c(0L, sample(length(close) - 1L, 40L), length(close))))
    pieces <- lapply(seq_len(length(cuts) - 1L), function(i)
      as.matrix(stream_update(s, close[(cuts[[i]] + 1L):cuts[[i + 1L]]])))
    label <- paste(case$name, paste(case$values, collapse = " "))
    expect_same_floats(do.call(rbind, pieces), whole, label)
    expect_identical(stream_info(s)$samples, as.numeric(length(close)), label = label)
  }
})

test_that("peek, copy, save and load continue exactly where the stream stood", {
  close <- as.numeric(zoo::na.locf(prices_xts()$Close))
  for (case in settings()) {
    label <- paste(case$name, paste(case$values, collapse = " "))
    s <- open_case(case)
    stream_update(s, close[1:1500])
    peeked <- stream_peek(s, close[[1501]])
    expect_identical(stream_info(s)$samples, 1500, label = label)
    copy <- stream_copy(s)
    loaded <- stream_load(stream_save(s))
    expected <- stream_update(s, close[1501:2900])
    expect_identical(as.vector(as.matrix(expected)[1L, ]), peeked, label = label)
    expect_identical(stream_update(copy, close[1501:2900]), expected, label = label)
    expect_identical(stream_update(loaded, close[1501:2900]), expected, label = label)
    expect_identical(stream_save(loaded), stream_save(s), label = label)
  }
})

test_that("a missing or infinite sample is refused and nothing of that call is taken", {
  s <- stream_open("highpass", period = 20)
  stream_update(s, c(1, 2, 3))
  before <- stream_save(s)
  expect_error(stream_update(s, c(4, NA, 6)), "sample 2 is missing")
  expect_error(stream_update(s, c(4, 5, Inf)), "sample 3 is infinite")
  expect_error(stream_update(s, 1e39), "sample 1 is infinite")
  expect_error(stream_peek(s, NaN), "not finite")
  expect_identical(stream_save(s), before)
})

test_that("opening checks the function and its parameters against the table", {
  expect_error(stream_open("smoother"), "\"smoother\" is not in the function table")
  expect_error(stream_open("highpass", period = 0), "period = 0 is below the minimum 1")
  expect_error(stream_open("highpass", width = 3), "highpass has no parameter \"width\"")
  expect_error(stream_open("simple_predictor", 3), "takes 0 parameters")
  expect_error(stream_open("dominant_cycle", lower = 40, upper = 20), "lower = 40 is above upper")
  # Positional values fill the parameters not named, in table order.
  s <- stream_open("griffiths_predictor", 12, length = 20, 30)
  expect_identical(stream_info(s)$parameters,
                   c(lower = 12L, upper = 30L, length = 20L, steps_ahead = 1L))
})

test_that("a stream read back by readRDS gives an error saying to use stream_save", {
  s <- stream_open("dominant_cycle")
  stream_update(s, seq(1, 100, by = 0.25))
  file <- tempfile(fileext = ".rds")
  on.exit(unlink(file))
  saveRDS(s, file)
  lost <- readRDS(file)
  for (call in list(function() stream_update(lost, 1), function() stream_peek(lost, 1),
                    function() stream_save(lost), function() stream_copy(lost),
                    function() stream_info(lost)))
    expect_error(call(), "stream_save\\(\\) and bring it back with stream_load\\(\\)")
  expect_output(print(lost), "without state")
  expect_error(stream_update(list(), 1), "expected a stream")
  expect_error(stream_load(as.raw(1:10)), "load: ")
  expect_error(stream_load("state"), "expected the raw vector")
})

test_that("print shows the function, its parameters and the samples taken", {
  s <- stream_open("dominant_cycle", lower = 12)
  stream_update(s, seq(1, 50, by = 0.5))
  expect_output(print(s), "dominant_cycle\\(lower = 12, upper = 48, length = 40\\)")
  expect_output(print(s), "samples: 99 \\(warm-up 40\\)")
})

test_that("the native library's saved states load here and save back to the same bytes", {
  files <- list.files(test_path("states"), pattern = "[.]state$", full.names = TRUE)
  expect_gt(length(files), 0L)
  for (file in files) {
    state <- readBin(file, "raw", file.size(file))
    case <- fixture_case(file)
    s <- stream_load(state)
    info <- stream_info(s)
    expect_identical(info$name, case$name, label = basename(file))
    expect_identical(unname(info$parameters), as.integer(case$values), label = basename(file))
    expect_identical(info$samples, 700, label = basename(file))
    expect_identical(stream_save(s), state, label = basename(file))
    expect_true(all(is.finite(stream_update(s, 1.5))), label = basename(file))
  }
})
