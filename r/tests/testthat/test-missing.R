# Missing values: raise (naming the place), propagate (the library's own
# NaN behaviour), previous (carried forward).

test_that("raise names the first gap's date, or row, and its column", {
  prices <- prices_xts()
  expect_error(highpass(prices$Close), "missing value \\(NA or NaN\\) at 2014-08-01 \\(row 413\\)")
  expect_error(highpass(as.numeric(prices$Close)), "at row 413;")
  expect_error(highpass(cbind(a = 1:5, b = c(1, 2, NaN, 4, 5))), "at row 3 of column b")
})

test_that("previous gives the result of the series with the gaps filled", {
  close <- prices_xts()$Close
  filled <- zoo::na.locf(close)
  for (name in table_names()) {
    expect_identical(call_function(name, close, numeric(), missing = "previous"),
                     call_function(name, filled, numeric()), label = name)
  }
  expect_error(highpass(c(NA, 1, 2, 3), missing = "previous"), "no value to carry into the leading gap at row 1")
})

test_that("propagate hands NaN to the library, with its documented behaviour", {
  x <- as.numeric(zoo::na.locf(prices_xts()$Close))[1:300]
  x[100] <- NA
  h <- highpass(x, missing = "propagate", warmup = "keep")
  expect_false(anyNA(h[1:99]))
  expect_true(all(is.nan(h[100:300])))
  s <- simple_predictor(x, missing = "propagate", warmup = "keep")
  expect_false(anyNA(s[1:99]))
  expect_true(all(is.nan(s[100:300])))
  # The dominant cycle holds its last value once a NaN enters.
  d <- dominant_cycle(x, missing = "propagate", warmup = "keep")
  expect_false(anyNA(d))
  expect_true(all(d[100:300] == d[99]))
  expect_false(all(d[60:99] == d[99]))
})
