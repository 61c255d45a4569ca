# States saved by the native library in this run, beside the fixtures kept
# in the tree: VANTREL_NATIVE_SAVER names js/test/native/save_states built
# against the native stream library (stage 78-r sets it). It saves every
# function at its defaults after the first samples of a series and writes
# the outputs of the rest.

test_that("a state the native library saved continues here with the native bits", {
  saver <- Sys.getenv("VANTREL_NATIVE_SAVER")
  skip_if(saver == "", "VANTREL_NATIVE_SAVER is not set (stage 78-r builds the saver)")
  close <- as.numeric(zoo::na.locf(prices_xts()$Close))[1:800]
  cut <- 300L
  dir <- tempfile("native")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  writeBin(close, file.path(dir, "series.f32"), size = 4L)
  expect_identical(system2(saver, c(file.path(dir, "series.f32"), cut, dir)), 0L)
  for (name in table_names()) {
    state_file <- file.path(dir, paste0(name, ".state"))
    state <- readBin(state_file, "raw", file.size(state_file))
    native <- readBin(file.path(dir, paste0(name, ".out")), "double", n = 1e6, size = 4L)
    loaded <- stream_load(state)
    expect_identical(stream_info(loaded)$samples, as.numeric(cut), label = name)
    here <- stream_open(name)
    stream_update(here, close[seq_len(cut)])
    expect_identical(stream_save(here), state, label = paste(name, "saved here"))
    rows <- as.matrix(stream_update(loaded, close[-seq_len(cut)]))
    # The saver writes the rows one after another.
    expect_identical(length(native), (length(close) - cut) * stream_info(here)$width,
                     label = name)
    expect_same_floats(as.vector(t(rows)), native, name)
  }
})
