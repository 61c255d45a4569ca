# The Markdown pages: links and anchors, figures with their benchmarks, the
# status, scale and stage lists against their sources, and every code block
# marked `run` run against a fresh native build of the libraries and the
# tool, and, where a page runs such blocks, the WebAssembly module (as the
# npm package) and the R package.
source "$(dirname "$0")/../lib.sh"
set -uo pipefail
python=/usr/bin/python3
dir=$root/build/ci/docs
checker=$root/tests/docs/check_docs.py

cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release \
  -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_TOOLS=ON >"$dir.configure.log" 2>&1 ||
  { cat "$dir.configure.log"; exit 1; }
cmake --build "$dir" -j "$jobs" --target vantrel vantrel_stream vantrel_cli \
  >"$dir.build.log" 2>&1 || { tail -50 "$dir.build.log"; exit 1; }
arguments=(--tool "$dir/tools" --lib "$dir/src")

languages=$("$python" "$checker" --list | sed 's/.*: //' | sort -u)
echo "docs: blocks that run, by language: $(echo $languages)"

if grep -qxE 'js|javascript|mjs' <<<"$languages"; then
  # The npm package as it is packed: its files beside the module just built.
  wasm=$dir-wasm package=$dir-js
  { cmake -S "$root" -B "$wasm" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-wasm.cmake" \
      -DCMAKE_BUILD_TYPE=Release && cmake --build "$wasm" -j "$jobs" --target vantrel_wasm; } \
    >"$wasm.log" 2>&1 || { tail -40 "$wasm.log"; echo "docs: the WebAssembly module did not build"; exit 1; }
  rm -rf "$package" && mkdir -p "$package/dist"
  cp "$root/js/package.json" "$root/js/vantrel.js" "$root/js/vantrel.d.ts" "$package/" &&
    cp "$wasm/js/wasm/vantrel.wasm" "$package/dist/" || exit 1
  arguments+=(--js "$package")
fi

if grep -qx 'r' <<<"$languages"; then
  # From a copy with its links followed, as R CMD build would, so that the
  # objects land there and not in the work tree.
  library=$dir-r-library source=$dir-r-source
  rm -rf "$library" "$source" && mkdir -p "$library" && cp -rL "$root/r" "$source" || exit 1
  R CMD INSTALL --library="$library" "$source" >"$library.log" 2>&1 ||
    { tail -40 "$library.log"; echo "docs: R CMD INSTALL r failed"; exit 1; }
  arguments+=(--r-lib "$library")
fi

# The checker's own rules first, on pages made to break them.
(cd "$root" && "$python" -m pytest -q -p no:cacheprovider tests/docs) >"$dir.pytest.log" 2>&1 ||
  { tail -40 "$dir.pytest.log"; echo "docs: the checker's own tests failed"; exit 1; }
echo "docs: the checker's own tests: $(tail -1 "$dir.pytest.log")"

"$python" "$checker" "${arguments[@]}"
