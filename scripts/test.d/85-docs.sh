# The Markdown pages: links and anchors, figures with their benchmarks, the
# status and scale lists against the header, and every code block marked
# `run` run against a fresh native build of the libraries and the tool (and
# the WebAssembly module and the R package where a page runs them).
source "$(dirname "$0")/../lib.sh"
set -uo pipefail
python=/usr/bin/python3
dir=$root/build/ci/docs

cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release \
  -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_TOOLS=ON >"$dir.configure.log" 2>&1 ||
  { cat "$dir.configure.log"; exit 1; }
cmake --build "$dir" -j "$jobs" --target vantrel vantrel_stream vantrel_cli \
  >"$dir.build.log" 2>&1 || { tail -50 "$dir.build.log"; exit 1; }
arguments=(--tool "$dir/tools" --lib "$dir/src")

"$python" "$root/tests/docs/check_docs.py" "${arguments[@]}"
