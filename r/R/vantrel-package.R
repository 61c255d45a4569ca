#' vantrel: bit-exact signal processing for time series
#'
#' Two-pole filters, a fixed predictor and an adaptive (Griffiths) predictor
#' with its dominant cycle, over xts, zoo, ts, matrices and numeric vectors,
#' with the same output bits as the library's other faces (the C library,
#' the command-line tool, Python and JavaScript). One R function per entry
#' of the library's function table (\code{\link{vantrel_functions}}), and
#' \code{\link{streams}} for one sample at a time.
#'
#' @keywords internal
#' @useDynLib vantrel, .registration = TRUE, .fixes = "C_"
#' @rawNamespace exportPattern("^[[:lower:]][[:lower:][:digit:]_]*$")
"_PACKAGE"
