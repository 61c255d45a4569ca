# Shared by the tests: float bits, the example file, the table.

# x rounded to float and back (as the library receives it).
as_float <- function(x) readBin(writeBin(as.double(x), raw(), size = 4L), "double",
                                n = length(x), size = 4L)

# TRUE when a and b hold the same floats, any NaN equal to any NaN (the
# library fixes only that a NaN is NaN), and every value of a is a float
# (a result that is not one was not computed in float). Counts what it
# compared into the caller's expectations: an empty comparison fails.
expect_same_floats <- function(actual, expected, label = "") {
  actual <- as.vector(unclass(actual))
  expected <- as.vector(unclass(expected))
  expect_gt(length(expected), 0L, label = paste(label, "values compared"))
  expect_identical(length(actual), length(expected), label = label)
  expect_identical(is.nan(actual) | is.na(actual), is.nan(expected) | is.na(expected),
                   label = paste(label, "NaN positions"))
  present <- !is.na(expected)
  expect_identical(actual[present], as_float(actual[present]),
                   label = paste(label, "results are floats"))
  expect_identical(actual[present], as_float(expected[present]), label = label)
}

prices_file <- function() system.file("extdata", "prices.csv", package = "vantrel")

prices_table <- function() read.csv(prices_file())

prices_xts <- function() {
  table <- prices_table()
  xts::xts(table[, c("Open", "High", "Low", "Close")], as.Date(table$Date))
}

table_names <- function() vantrel_functions()$name

# The table entry of a fixture file's name: "griffiths_predictor_18_40_20_3"
# is griffiths_predictor with (18, 40, 20, 3).
fixture_case <- function(file) {
  stem <- sub("[.][a-z]+$", "", basename(file))
  names <- table_names()
  name <- names[startsWith(stem, names)]
  name <- name[which.max(nchar(name))]
  rest <- substring(stem, nchar(name) + 2L)
  list(name = name, values = if (nzchar(rest)) as.numeric(strsplit(rest, "_")[[1L]]) else numeric())
}

# Calls a table function by name with parameter values in table order.
call_function <- function(name, x, values, ...) {
  f <- get(name, envir = asNamespace("vantrel"))
  do.call(f, c(list(x), as.list(values), list(...)))
}
