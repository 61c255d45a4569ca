# One page per function of the table. The functions themselves are made
# from the table when the package loads (see table.R); each page below takes
# its usage, parameters, warm-up and scale from the table too, and adds the
# prose.

#' @eval .rd_function("highpass")
#' @details Removes cycles longer than \code{period} samples (the trend) and
#'   keeps the shorter ones. A constant input gives 0 everywhere. With
#'   \code{missing = "propagate"}, a NaN at row k makes every output from
#'   row max(k, 3) on NaN. With \code{raw = TRUE} the library also takes
#'   period 0 (NaN from the third row on) and negative periods (a growing,
#'   unstable recursion).
NULL

#' @eval .rd_function("super_smoother")
#' @details Removes cycles shorter than \code{period} samples; a constant
#'   passes through to within float rounding. With
#'   \code{missing = "propagate"}, a NaN at row k makes every output from
#'   row max(k, 3) on NaN. \code{raw = TRUE} passes periods below 1 as for
#'   \code{\link{highpass}}.
NULL

#' @eval .rd_function("simple_predictor")
#' @details The series is band-limited by
#'   \code{super_smoother(highpass(x, 15), 30)}; the output at i is
#'   2.0305 F[i] - 1.2792 F[i-1] + 0.2487 F[i-2] of that band-limited series
#'   F, so it is on F's scale (centred on zero), not x's. With
#'   \code{missing = "propagate"}, a NaN at row k makes every output from
#'   row max(k, 4) on NaN.
NULL

#' @eval .rd_function("griffiths_predictor")
#' @details The series is band-limited (\code{highpass} with period
#'   \code{upper}, then \code{super_smoother} with period \code{lower}),
#'   divided by a slowly decaying peak so that it lies in -1 to 1, and fed to
#'   \code{length} adaptive coefficients (least-mean-squares step
#'   1/length). The output at sample i is the value the predictor
#'   extrapolates for sample i + steps_ahead, on the normalized scale (a
#'   prediction may stray a little past 1), not x's. The cost grows linearly
#'   with \code{steps_ahead}. With \code{missing = "propagate"}, a NaN at
#'   row k makes every output from row max(k, 3, length + 1) on NaN.
NULL

#' @eval .rd_function("dominant_cycle")
#' @details At every sample past the warm-up the power response of the
#'   adapted predictor is scanned over the whole periods \code{lower} to
#'   \code{upper}; the estimate starts at 0 and moves toward the strongest
#'   period by at most 2 per sample, so after the warm-up it takes about
#'   lower/2 samples to reach the scanned range. The output holds whole
#'   numbers of samples. With \code{missing = "propagate"}, once a NaN enters
#'   the output holds its last value. With \code{raw = TRUE} the library
#'   takes lower 0 and lower above upper (which scans nothing and gives 0
#'   everywhere).
NULL

#' @eval .rd_function("cycle_spectrum")
#' @details At every sample past the warm-up, the power response 0.1 / Denom
#'   of the adapted predictor at each whole period from \code{lower} to
#'   \code{upper}: the numbers \code{\link{dominant_cycle}} picks its
#'   strongest period from, before its slew limit. A row holds
#'   upper - lower + 1 values, so a series of n samples gives an n-row
#'   matrix (or xts). A power is +Inf where the response vanishes; with
#'   \code{missing = "propagate"}, a NaN that reaches the coefficients makes
#'   every power NaN from there on.
NULL

#' @eval .rd_function("cycle_dominance")
#' @details The share of the scanned power that the strongest period holds
#'   at each sample past the warm-up: 1 for one pure cycle, down to
#'   1 / (upper - lower + 1) when the power is spread evenly over the
#'   periods. A measure of how much the \code{\link{dominant_cycle}} is to
#'   be trusted. NaN when no power is above 0 or one of them is NaN.
NULL
