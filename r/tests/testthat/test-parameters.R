# Parameters: the table's defaults and ranges, errors that name the limit,
# and raw = TRUE for the library's own range.

test_that("the formals are the table's parameters and defaults", {
  for (name in table_names()) {
    entry <- vantrel:::.entry(name)
    f <- get(name, envir = asNamespace("vantrel"))
    expect_identical(names(formals(f)),
                     c("x", entry$parameters$name, "missing", "warmup", "raw"), label = name)
    expect_identical(as.numeric(unlist(formals(f)[entry$parameters$name])),
                     entry$parameters$default, label = name)
  }
  # The numbers the table holds today, seen from outside.
  expect_identical(as.list(formals(griffiths_predictor))[c("lower", "upper", "length",
                                                          "steps_ahead")],
                   list(lower = 10, upper = 48, length = 40, steps_ahead = 1))
})

test_that("arguments outside the ranges are errors naming the limit", {
  x <- seq(1, 50, by = 0.5)
  cases <- list(
    list(quote(highpass(x, period = 0)), "period = 0 is below the minimum 1; raw = TRUE passes it"),
    list(quote(dominant_cycle(x, upper = 200)), "upper = 200 is outside 1 to 199$"),
    list(quote(dominant_cycle(x, lower = 30, upper = 20)), "lower = 30 is above upper = 20"),
    list(quote(griffiths_predictor(x, length = 1)), "length = 1 is outside 2 to 199; raw = TRUE"),
    list(quote(dominant_cycle(x, length = 200, raw = TRUE)), "length = 200 is outside 0 to 199"),
    list(quote(highpass(x, period = 2.5)), "period: expected one whole number"),
    list(quote(highpass(x, period = c(10, 20))), "period: expected one whole number"),
    list(quote(highpass(x, period = NA)), "period: expected one whole number"),
    list(quote(highpass(x, period = 2^31)), "does not fit the library's 32-bit int"),
    list(quote(highpass(x, missing = "drop")), "missing = drop: expected one of"),
    list(quote(highpass(x, warmup = "nan")), "warmup = nan: expected one of"),
    list(quote(highpass(x, raw = NA)), "raw: expected TRUE or FALSE"))
  for (case in cases) expect_error(eval(case[[1L]]), case[[2L]], label = deparse(case[[1L]]))
})

test_that("raw = TRUE gives the library's documented results outside the sound ranges", {
  x <- as.numeric(zoo::na.locf(prices_xts()$Close))[1:200]
  keep <- function(f, ...) f(x, ..., raw = TRUE, warmup = "keep", missing = "propagate")
  expect_true(all(is.nan(keep(highpass, period = 0)[3:200])))
  expect_identical(keep(dominant_cycle, lower = 30, upper = 20), rep(0, 200))
  expect_identical(keep(griffiths_predictor, length = 0), rep(0, 200))
  expect_identical(keep(griffiths_predictor, steps_ahead = 0), rep(0, 200))
})
