library(testthat)
library(vantrel)

test_check("vantrel")
