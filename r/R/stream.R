# Streams: one function's state between samples, fed a sample (or a piece of
# a series) at a time, giving exactly the bits of the whole-series function.

.stream <- function(pointer) {
  class(pointer) <- "vantrel_stream"
  pointer
}

.pointer <- function(s) {
  if (!inherits(s, "vantrel_stream"))
    stop("expected a stream from stream_open() or stream_load(), got ", class(s)[[1L]],
         call. = FALSE)
  s
}

#' Streams: a function one sample at a time
#'
#' A stream holds the state of one function of the table between samples,
#' for a live system that gets one price after another. Feeding it a series
#' in pieces of any sizes gives, piece after piece, exactly the bits that
#' the whole-series function gives with \code{missing = "propagate",
#' warmup = "keep"} (the warm-up entries hold the library's own values). A
#' stream takes only finite samples: a NA, NaN or infinite sample is an
#' error, and nothing of that call is taken.
#'
#' \code{stream_save} gives the state as a raw vector in the library's own
#' format, the same bytes as every other face of the library (the C library,
#' the command-line tool, Python, JavaScript) writes, and
#' \code{stream_load} continues from such bytes, whoever wrote them. A
#' stream object itself holds a pointer to native memory, which
#' \code{saveRDS} and \code{save} cannot keep: a stream read back by
#' \code{readRDS} or \code{load} is refused with an error; keep the bytes
#' of \code{stream_save} instead.
#'
#' @param fun The name of a function of the table, as \code{vantrel_functions()}
#'   lists them (\code{"dominant_cycle"}, ...).
#' @param ... For \code{stream_open}, the function's parameters by name (or
#'   in the table's order); those not given take the table's defaults.
#'   Always checked against the sound ranges: a stream has no raw mode.
#'   Unused by \code{print}.
#' @param s A stream.
#' @param x Samples: a numeric vector (\code{stream_update}) or one number
#'   (\code{stream_peek}), converted to float; for \code{print}, a stream.
#' @param state A raw vector from \code{stream_save}, or from the library's
#'   save function in any other program.
#' @return \code{stream_open}, \code{stream_copy} and \code{stream_load}: a
#'   stream. \code{stream_update}: the outputs of the samples, a numeric
#'   vector (a matrix with a row per sample for a function whose rows hold
#'   several values). \code{stream_peek}: the output the next sample would
#'   get, without taking it. \code{stream_save}: a raw vector.
#'   \code{stream_info}: a list of the function's \code{name}, its
#'   \code{parameters}, the \code{samples} taken, the \code{warmup} (the
#'   leading outputs that are placeholders) and the \code{width} (values per
#'   output row).
#' @examples
#' prices <- c(100, 101.5, 99.8, 102.2, 103.1, 101.7, 100.9, 102.8)
#' s <- stream_open("super_smoother", period = 4)
#' first <- stream_update(s, prices[1:5])
#' rest <- stream_update(s, prices[6:8])
#' identical(c(first, rest),
#'           super_smoother(prices, 4, missing = "propagate", warmup = "keep"))
#' stream_peek(s, 104)          # the forming bar; s is unchanged
#' state <- stream_save(s)      # bytes to keep across a restart
#' s2 <- stream_load(state)
#' identical(stream_update(s2, 104), stream_peek(s, 104))
#' s
#' @name streams
NULL

#' @rdname streams
#' @export
stream_open <- function(fun, ...) {
  entry <- .entry(fun)
  given <- list(...)
  p <- entry$parameters
  if (length(given) > length(p$name))
    stop(fun, " takes ", length(p$name), " parameters (",
         paste(p$name, collapse = ", "), "), got ", length(given), call. = FALSE)
  labels <- names(given)
  if (is.null(labels)) labels <- rep("", length(given))
  unknown <- setdiff(labels[labels != ""], p$name)
  if (length(unknown))
    stop(fun, " has no parameter ", paste0("\"", unknown, "\"", collapse = ", "),
         "; its parameters are ", paste(p$name, collapse = ", "), call. = FALSE)
  values <- stats::setNames(as.list(p$default), p$name)
  values[labels[labels != ""]] <- given[labels != ""]
  unnamed <- setdiff(p$name, labels[labels != ""])[seq_len(sum(labels == ""))]
  values[unnamed] <- given[labels == ""]
  .stream(.Call(C_stream_open, entry$index, .check_parameters(entry, values, FALSE)))
}

#' @rdname streams
#' @export
stream_update <- function(s, x) {
  # The checks are the compiled code's: this is the call a live system makes
  # for every sample.
  .Call(C_stream_update, s, x)
}

#' @rdname streams
#' @export
stream_peek <- function(s, x) {
  if ((!is.numeric(x) && !is.logical(x)) || length(x) != 1L)
    stop("x: expected one number", call. = FALSE)
  .Call(C_stream_peek, .pointer(s), as.double(x))
}

#' @rdname streams
#' @export
stream_copy <- function(s) .stream(.Call(C_stream_copy, .pointer(s)))

#' @rdname streams
#' @export
stream_save <- function(s) .Call(C_stream_save, .pointer(s))

#' @rdname streams
#' @export
stream_load <- function(state) {
  if (!is.raw(state))
    stop("state: expected the raw vector of stream_save(), got ", class(state)[[1L]],
         call. = FALSE)
  .stream(.Call(C_stream_load, state))
}

#' @rdname streams
#' @export
stream_info <- function(s) {
  info <- .Call(C_stream_info, .pointer(s))
  entry <- .entry(info$`function`)
  list(name = entry$name,
       parameters = stats::setNames(info$parameters, entry$parameters$name),
       samples = info$samples, warmup = info$warmup, width = info$width)
}

#' @rdname streams
#' @export
print.vantrel_stream <- function(x, ...) {
  if (!.Call(C_stream_alive, x)) {
    cat("<vantrel stream without state: read back by readRDS() or load();",
        "use stream_save() and stream_load()>\n")
    return(invisible(x))
  }
  info <- stream_info(x)
  values <- if (length(info$parameters)) {
    paste0(names(info$parameters), " = ", info$parameters, collapse = ", ")
  } else {
    ""
  }
  cat("<vantrel stream> ", info$name, "(", values, ")\n", sep = "")
  cat("  samples: ", format(info$samples, scientific = FALSE), " (warm-up ", info$warmup,
      ")\n", sep = "")
  invisible(x)
}
