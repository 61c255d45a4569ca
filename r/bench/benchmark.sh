#!/bin/sh
# The R face's cost: the dominant cycle on 5,000 samples from R against the
# C call on the same floats (libvantrel of a CMake Release build), and a
# stream update of one sample from R.
#
#   r/bench/benchmark.sh BUILD_DIR [R_LIBRARY]
#
# BUILD_DIR: a CMake build of this tree (src/libvantrel.so in it); R_LIBRARY:
# where the package is installed, if not on R's own library path.
set -eu
build=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -I"$here/../../include" "$here/bench_dominant_cycle.c" -o "$work/bench" \
  -L"$build/src" -lvantrel -Wl,-rpath,"$build/src"
R_LIBS=${2:-${R_LIBS:-}} Rscript - "$work" <<'REOF'
work <- commandArgs(TRUE)[[1L]]
suppressMessages(library(vantrel))
set.seed(1)
n <- 5000L
x <- 100 + cumsum(rnorm(n)) + 3 * sin(2 * pi * seq_len(n) / 24)
writeBin(x, file.path(work, "series.f32"), size = 4L)
# The fastest of 60 short rounds of each, the variants and the C call taking
# turns round by round so that a busy moment of the shared machine does not
# fall on one of them (the C program times its own round, its start is not):
# on a busy machine a short round is more likely to find a quiet moment.
rounds_of_each <- 60L
runs <- 20L
bench <- paste(file.path(work, "bench"), file.path(work, "series.f32"), runs, 1)
# Microseconds, where proc.time() counts milliseconds: a short round needs them.
now <- function() as.numeric(Sys.time())
best_ns <- function(variants, runs) {
  rounds <- matrix(NA_real_, rounds_of_each, length(variants) + 1L)
  for (r in seq_len(rounds_of_each)) {
    rounds[r, 1L] <- as.numeric(system(bench, intern = TRUE))
    for (v in seq_along(variants)) {
      f <- variants[[v]]
      start <- now()
      for (i in seq_len(runs)) f()
      rounds[r, v + 1L] <- (now() - start) / runs * 1e9
    }
  }
  apply(rounds, 2L, min)
}
all <- best_ns(list(function() dominant_cycle(x),
                    function() dominant_cycle(x, missing = "propagate", warmup = "keep"),
                    function() .Call(vantrel:::C_run, 4L, c(10L, 48L, 40L), x)), runs)
c_ns <- all[[1L]]
r <- all[-1L]
cat(sprintf(paste("dominant_cycle, %d samples: C call %.0f us; from R %.0f us (%.2fx),",
                  "with missing = \"propagate\", warmup = \"keep\" %.0f us (%.2fx);",
                  "the package's compiled call alone %.0f us (%.2fx)\n"),
            n, c_ns / 1e3, r[[1]] / 1e3, r[[1]] / c_ns, r[[2]] / 1e3, r[[2]] / c_ns,
            r[[3]] / 1e3, r[[3]] / c_ns))
s <- stream_open("dominant_cycle")
h <- stream_open("highpass")
per_sample <- function(stream) {
  rounds <- vapply(1:5, function(r) {
    start <- proc.time()[["elapsed"]]
    for (i in seq_len(n)) stream_update(stream, x[[i]])
    (proc.time()[["elapsed"]] - start) / n * 1e9
  }, 0)
  min(rounds)
}
cat(sprintf("stream_update of one sample from R: highpass %.2f us, dominant_cycle %.2f us\n",
            per_sample(h) / 1e3, per_sample(s) / 1e3))
REOF
