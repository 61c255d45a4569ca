# The package gives the tool's bits on the shipped example file, for every
# function of the table (fixtures written by r/tools/make_tool_fixtures.sh
# from the built tool, with gaps carried forward as here).

fixtures <- list.files(test_path("fixtures", "tool"), pattern = "[.]csv$", full.names = TRUE)

test_that("every function of the table has a fixture from the tool", {
  covered <- unique(vapply(fixtures, function(f) fixture_case(f)$name, ""))
  expect_setequal(covered, table_names())
})

test_that("each function gives the tool's bits on the example file", {
  close <- prices_table()$Close
  compared <- 0L
  for (file in fixtures) {
    case <- fixture_case(file)
    tool <- read.csv(file, check.names = FALSE)
    ours <- call_function(case$name, close, case$values, missing = "previous",
                          warmup = "keep")
    label <- basename(file)
    expect_same_floats(ours, as.matrix(tool), label)
    if (ncol(tool) > 1L) expect_identical(colnames(ours), colnames(tool), label = label)
    compared <- compared + length(as.matrix(tool))
  }
  expect_gt(compared, 2900L * length(table_names()))
})

test_that("a plain vector without gaps, converted in C alone, gives the tool's bits", {
  close <- prices_table()$Close
  filled <- close
  present <- which(!is.na(close))
  filled <- close[present[findInterval(seq_along(close), present)]]
  expect_false(anyNA(filled))
  expect_true(anyNA(close))
  compared <- 0L
  for (file in fixtures) {
    case <- fixture_case(file)
    tool <- as.matrix(read.csv(file, check.names = FALSE))
    for (warmup in c("keep", "na")) {
      ours <- call_function(case$name, filled, case$values, warmup = warmup)
      label <- paste(basename(file), warmup)
      expected <- tool
      if (warmup == "na") {
        entry <- vantrel:::.entry(case$name)
        leading <- seq_len(vantrel:::.warmup_count(entry, case$values))
        expected[leading, ] <- NA_real_
        expect_true(all(is.na(as.matrix(ours)[leading, ])), label = label)
      }
      expect_same_floats(ours, expected, label)
      compared <- compared + length(tool)
    }
  }
  expect_gt(compared, 2L * 2900L * length(table_names()))
})

test_that("each column of a matrix, and an xts, gives the same bits as the series alone", {
  prices <- prices_xts()
  for (file in fixtures) {
    case <- fixture_case(file)
    tool <- as.matrix(read.csv(file, check.names = FALSE))
    both <- call_function(case$name, prices[, c("Close", "Open")], case$values,
                          missing = "previous", warmup = "keep")
    expect_s3_class(both, "xts")
    width <- ncol(tool)
    expect_identical(ncol(both), 2L * width, label = basename(file))
    expect_same_floats(zoo::coredata(both)[, seq_len(width)], tool, basename(file))
    open <- call_function(case$name, as.numeric(prices$Open), case$values,
                          missing = "previous", warmup = "keep")
    expect_same_floats(zoo::coredata(both)[, width + seq_len(width)], open, basename(file))
  }
})
