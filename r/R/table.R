# The function table, read from the library when the package loads, and the
# R functions made from it: one per entry, named as in the table, with its
# parameters, defaults and ranges. Nothing here names a function or repeats
# a default or a limit.

.state <- new.env(parent = emptyenv())

.INT32_MIN <- -2147483648
.INT32_MAX <- 2147483647

.MISSING <- c("raise", "propagate", "previous")
.WARMUP <- c("na", "keep")

.table <- function() {
  if (is.null(.state$table)) {
    entries <- .Call(C_function_table)
    names(entries) <- vapply(entries, `[[`, "", "name")
    .state$table <- entries
  }
  .state$table
}

.entry <- function(name) {
  table <- .table()
  if (is.numeric(name)) {
    found <- Filter(function(e) e$index == name, table)
    if (length(found) != 1L) stop("the function table has no entry ", name, call. = FALSE)
    return(found[[1L]])
  }
  if (!is.character(name) || length(name) != 1L || is.na(name))
    stop("function: expected the name of a table entry, one of ",
         paste(names(table), collapse = ", "), call. = FALSE)
  entry <- table[[name]]
  if (is.null(entry))
    stop("function: \"", name, "\" is not in the function table; it holds ",
         paste(names(table), collapse = ", "), call. = FALSE)
  entry
}

#' The function table
#'
#' Every function of the library, as the library describes it: its name,
#' one-line summary, parameters with their defaults and ranges, warm-up and
#' output scale. The package's functions and their checks are made from
#' this table when the package loads.
#'
#' @return A data frame with one row per function: \code{name},
#'   \code{summary}, \code{parameters} (the names, comma-separated),
#'   \code{defaults}, \code{warmup} (what the warm-up entries hold),
#'   \code{scale} (what the output's numbers mean) and \code{width} (values
#'   per sample at the defaults: one, or one per period of a spectrum).
#' @examples
#' vantrel_functions()[, c("name", "parameters", "defaults")]
#' @export
vantrel_functions <- function() {
  table <- .table()
  column <- function(f) unname(vapply(table, f, ""))
  data.frame(
    name = column(function(e) e$name),
    summary = column(function(e) e$summary),
    parameters = column(function(e) paste(e$parameters$name, collapse = ", ")),
    defaults = column(function(e) paste(e$parameters$default, collapse = ", ")),
    warmup = column(function(e) e$warmup_text),
    scale = column(function(e) e$scale_text),
    width = unname(vapply(table, function(e) .width(e, e$parameters$default), 0L)),
    stringsAsFactors = FALSE)
}

.width <- function(entry, values) {
  .Call(C_output_width, entry$index, as.integer(values))
}

# The range of a parameter in words: "1 or more", "0 to 199".
.range_text <- function(low, high) {
  if (low <= .INT32_MIN && high >= .INT32_MAX) return("any 32-bit value")
  if (high >= .INT32_MAX) return(paste(low, "or more"))
  if (low <= .INT32_MIN) return(paste(high, "or less"))
  paste(low, "to", high)
}

# The values of a call's parameters in table order, each a whole number in
# its range (the raw range when raw); the error names the limit.
.check_parameters <- function(entry, values, raw) {
  p <- entry$parameters
  checked <- integer(length(p$name))
  for (i in seq_along(p$name)) {
    name <- p$name[[i]]
    value <- values[[name]]
    if (!is.numeric(value) || length(value) != 1L || is.na(value) ||
        !is.finite(value) || value != trunc(value))
      stop(name, ": expected one whole number, got ", .shown(value), call. = FALSE)
    if (value < .INT32_MIN + 1 || value > .INT32_MAX)
      stop(name, " = ", format(value, scientific = FALSE),
           " does not fit the library's 32-bit int", call. = FALSE)
    low <- if (raw) p$raw_minimum[[i]] else p$minimum[[i]]
    high <- if (raw) p$raw_maximum[[i]] else p$maximum[[i]]
    if (value < low || value > high) {
      message <- if (high >= .INT32_MAX) {
        paste0(name, " = ", value, " is below the minimum ", low)
      } else if (low <= .INT32_MIN) {
        paste0(name, " = ", value, " is above the maximum ", high)
      } else {
        paste0(name, " = ", value, " is outside ", low, " to ", high)
      }
      if (!raw && value >= p$raw_minimum[[i]] && value <= p$raw_maximum[[i]])
        message <- paste0(message, "; raw = TRUE passes it to the library as it is")
      stop(message, call. = FALSE)
    }
    checked[[i]] <- as.integer(value)
  }
  if (!raw && entry$ordered_low >= 0L && entry$ordered_high >= 0L) {
    low <- entry$ordered_low + 1L
    high <- entry$ordered_high + 1L
    if (checked[[low]] > checked[[high]])
      stop(p$name[[low]], " = ", checked[[low]], " is above ", p$name[[high]], " = ",
           checked[[high]], "; raw = TRUE passes them to the library as they are",
           call. = FALSE)
  }
  checked
}

.shown <- function(value) {
  if (is.null(value)) return("NULL")
  text <- paste(utils::head(format(value), 3L), collapse = ", ")
  if (length(value) != 1L) text <- paste0(class(value)[[1L]], " of length ", length(value))
  text
}

# The number of leading outputs that are placeholders for these parameters.
.warmup_count <- function(entry, values) {
  extra <- if (entry$warmup_parameter >= 0L) values[[entry$warmup_parameter + 1L]] else 0L
  max(entry$warmup_fixed + extra, 0L)
}

# The names of a row's values: the function's name for a row of one, else
# the table's prefix and each period of the span.
.column_names <- function(entry, values, width) {
  if (width == 1L && is.na(entry$column_prefix)) return(entry$name)
  if (entry$output_span_low >= 0L && entry$output_span_high >= 0L) {
    low <- values[[entry$output_span_low + 1L]]
    high <- values[[entry$output_span_high + 1L]]
    periods <- if (low <= high) seq(low, high) else integer(0)
    if (length(periods) == width) return(paste0(entry$column_prefix, periods))
  }
  if (is.na(entry$column_prefix)) paste0(entry$name, "_", seq_len(width))
  else paste0(entry$column_prefix, seq_len(width))
}

# The R function of one table entry: x, the parameters with the table's
# defaults, then the choices every function shares.
.make_function <- function(entry) {
  names <- entry$parameters$name
  defaults <- stats::setNames(as.list(entry$parameters$default), names)
  f <- function() NULL
  formals(f) <- c(alist(x = ), defaults,
                  list(missing = .MISSING, warmup = .WARMUP, raw = FALSE))
  values <- as.call(c(as.name("list"), stats::setNames(lapply(names, as.name), names)))
  body(f) <- bquote(.batch(.(entry$name), x, .(values), missing, warmup, raw))
  environment(f) <- asNamespace("vantrel")
  f
}

.onLoad <- function(libname, pkgname) {
  ns <- asNamespace(pkgname)
  for (entry in .table()) {
    if (exists(entry$name, envir = ns, inherits = FALSE))
      stop("the function table's \"", entry$name, "\" would replace the package's own ",
           entry$name, "()", call. = FALSE)
    assign(entry$name, .make_function(entry), envir = ns)
  }
  # Each function's defaults checked once, here, rather than on every call
  # that leaves them as they are: their integers and their warm-up count.
  .state$defaults <- list()
  for (entry in .table()) {
    values <- stats::setNames(as.list(entry$parameters$default), entry$parameters$name)
    checked <- tryCatch(.check_parameters(entry, values, FALSE), error = function(e) NULL)
    if (is.null(checked)) next
    .state$defaults[[entry$name]] <- list(
      values = values, checked = checked,
      leading = as.integer(.warmup_count(entry, checked)))
  }
}
