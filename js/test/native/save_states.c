/*
 * Saves stream states with the native library, for the package's test that
 * loads them in WebAssembly. For every function of the table, at its default
 * parameters: commit the first CUT samples of SERIES (raw little-endian
 * float32), save the state to DIR/<name>.state, then commit the rest and
 * write those output rows to DIR/<name>.out.
 *
 *   save_states SERIES CUT DIR
 */
#include <stdio.h>
#include <stdlib.h>

#include "vantrel_stream.h"

static int fail(const char *what, const char *name) {
  fprintf(stderr, "save_states: %s (%s)\n", what, name);
  return 1;
}

int main(int argc, char **argv) {
  if (argc != 4) return fail("usage: save_states SERIES CUT DIR", "arguments");
  FILE *f = fopen(argv[1], "rb");
  if (!f) return fail("cannot read the series", argv[1]);
  static float series[1 << 16];
  const int count = (int)fread(series, sizeof(float), 1 << 16, f);
  fclose(f);
  const int cut = atoi(argv[2]);
  if (cut < 0 || cut > count) return fail("the cut lies outside the series", argv[2]);
  for (int index = 0; index < vantrel_function_count(); ++index) {
    const VantrelFunctionInfo *info = vantrel_function_info(index);
    int parameters[VANTREL_MAX_PARAMETERS];
    for (int k = 0; k < info->parameter_count; ++k) parameters[k] = info->parameters[k].default_value;
    VantrelStream *stream;
    if (vantrel_open(index, parameters, &stream) != VANTREL_OK) return fail("open", info->name);
    const size_t width = (size_t)vantrel_width(stream);
    float *out = malloc(sizeof(float) * width * (size_t)(count > 0 ? count : 1));
    if (!out) return fail("out of memory", info->name);
    if (vantrel_update(stream, series, cut, out) != VANTREL_OK) return fail("update", info->name);
    size_t size = 0;
    vantrel_save(stream, NULL, 0, &size);
    unsigned char *state = malloc(size);
    if (!state || vantrel_save(stream, state, size, &size) != VANTREL_OK) return fail("save", info->name);
    if (vantrel_update(stream, series + cut, count - cut, out) != VANTREL_OK) return fail("update", info->name);
    char path[4096];
    snprintf(path, sizeof path, "%s/%s.state", argv[3], info->name);
    FILE *s = fopen(path, "wb");
    if (!s || fwrite(state, 1, size, s) != size || fclose(s) != 0) return fail("cannot write", path);
    snprintf(path, sizeof path, "%s/%s.out", argv[3], info->name);
    FILE *o = fopen(path, "wb");
    const size_t floats = width * (size_t)(count - cut);
    if (!o || fwrite(out, sizeof(float), floats, o) != floats || fclose(o) != 0) return fail("cannot write", path);
    free(out);
    free(state);
    vantrel_close(stream);
  }
  return 0;
}
