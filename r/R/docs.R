# The documentation of the table's functions, written by roxygen2 from the
# table itself: title, usage, parameters with their defaults and ranges,
# warm-up and scale. Only the prose of each page is written by hand.

# The call as its formals have it, broken into lines of at most 80.
.usage <- function(name, f) {
  text <- paste(deparse(args(f), width.cutoff = 500L), collapse = " ")
  text <- gsub("\\s+", " ", sub("^function ", name, sub(" NULL$", "", text)))
  words <- strsplit(text, "(?<=,) ", perl = TRUE)[[1L]]
  lines <- words[[1L]]
  for (word in words[-1L]) {
    last <- lines[[length(lines)]]
    if (nchar(last) + 1L + nchar(word) <= 80L) {
      lines[[length(lines)]] <- paste(last, word)
    } else {
      lines <- c(lines, paste0("  ", word))
    }
  }
  paste(lines, collapse = "\n")
}

.rd_escape <- function(text) gsub("([%{}\\\\])", "\\\\\\1", text)

.rd_function <- function(name) {
  entry <- .entry(name)
  f <- get(name, envir = asNamespace("vantrel"))
  p <- entry$parameters
  lines <- c(paste("@name", name),
             paste("@title", .rd_escape(sub("[.]$", "", entry$summary))),
             paste("@description", .rd_escape(entry$summary)),
             paste("@usage", .usage(name, f)),
             paste("@param x A series: a numeric vector, a matrix of series in columns,",
                   "or any time series that \\code{xts::try.xts} converts (xts, zoo, ts,",
                   "a data frame with dates as row names). Converted to float."))
  for (i in seq_along(p$name)) {
    description <- p$description[[i]]
    description <- paste0(toupper(substring(description, 1L, 1L)), substring(description, 2L))
    lines <- c(lines, paste0(
      "@param ", p$name[[i]], " ", .rd_escape(description), "; ",
      .range_text(p$minimum[[i]], p$maximum[[i]]), " (with \\code{raw = TRUE}: ",
      .range_text(p$raw_minimum[[i]], p$raw_maximum[[i]]), ")."))
  }
  if (entry$ordered_low >= 0L && entry$ordered_high >= 0L)
    lines <- c(lines, paste0("    \\code{", p$name[[entry$ordered_low + 1L]],
                             "} must not exceed \\code{", p$name[[entry$ordered_high + 1L]],
                             "} unless \\code{raw = TRUE}."))
  counted <- c(if (entry$warmup_fixed > 0L) entry$warmup_fixed,
               if (entry$warmup_parameter >= 0L) p$name[[entry$warmup_parameter + 1L]])
  warmup <- paste("the first", if (length(counted)) paste(counted, collapse = " + ") else "0",
                  "entries")
  raw <- paste0(p$name, " ", mapply(.range_text, p$raw_minimum, p$raw_maximum),
                collapse = "; ")
  lines <- c(lines,
    paste("@param missing What a missing value (NA or NaN) does. \\code{\"raise\"}:",
          "an error naming its time (or row) and column. \\code{\"propagate\"}: NaN",
          "goes to the library as it is, with the library's own behaviour (see",
          "Details). \\code{\"previous\"}: the last value before the gap is carried",
          "forward; a gap at the start is an error."),
    paste0("@param warmup \\code{\"na\"} puts NA in the warm-up entries, ", warmup,
           ", which are placeholders, not results. \\code{\"keep\"} gives the",
           " library's own values there (", .rd_escape(entry$warmup_text), ")."),
    paste0("@param raw \\code{FALSE} refuses parameters outside the ranges above",
           " with an error naming the limit. \\code{TRUE} accepts the range the",
           " library is built for (", if (length(p$name)) raw else "no parameters",
           ") and gives its documented result there. \\code{missing = \"propagate\",",
           " warmup = \"keep\", raw = TRUE} gives exactly the library's bits."),
    paste0("@return The result in the class of \\code{x}, on the same index (an xts",
           " gives an xts, a zoo a zoo, a ts a ts, a vector ",
           if (.is_wide(entry)) "a matrix), one row per sample. " else
             "a vector), one value per sample. ",
           .wide_text(entry), " Scale: ", .rd_escape(entry$scale_text), "."),
    "@family table functions",
    "@seealso \\code{\\link{streams}} for the same function one sample at a time.",
    "@examples",
    "prices <- read.csv(system.file(\"extdata\", \"prices.csv\", package = \"vantrel\"))",
    "close <- xts::xts(prices$Close, as.Date(prices$Date))",
    paste0("tail(", name, "(close, missing = \"previous\"))"))
  lines
}

.is_wide <- function(entry) entry$output_span_low >= 0L && entry$output_span_high >= 0L

.wide_text <- function(entry) {
  if (.is_wide(entry)) {
    p <- entry$parameters$name
    return(paste0("Each sample gives one value per period from \\code{",
                  p[[entry$output_span_low + 1L]], "} to \\code{",
                  p[[entry$output_span_high + 1L]], "}, in columns named \\code{",
                  entry$column_prefix, "} and the period; a matrix of series gives",
                  " these columns for each of its columns in turn, named after it."))
  }
  paste("A matrix (or multi-column series) gives one result column per column,",
        "named as its column; a single series gives a column named",
        paste0("\\code{\"", entry$name, "\"}."))
}
