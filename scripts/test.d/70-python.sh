# Python binding: pytest through the real shared libraries (and the tool, for
# the test that every face agrees with the function table; the literal
# reference of tests/reference as a shared library, for the bits), then the
# README pictures drawn headless into a scratch directory.
source "$(dirname "$0")/../lib.sh"
set -uo pipefail
python=/usr/bin/python3
dir=$root/build/ci/python-lib

# Skips this stage expects, one extended regex per line, matched against
# pytest's "SKIPPED [n] file:line: reason" lines. Any other skip fails the
# stage: a test that cannot run (Dask missing, say) must not pass as green.
allowed_skips=()

cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release \
  -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_TOOLS=ON -DVANTREL_BUILD_PYTHON_REFERENCE=ON \
  >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
cmake --build "$dir" -j "$jobs" --target vantrel vantrel_stream vantrel_cli vantrel_reference_c \
  >"$dir.build.log" 2>&1 || { tail -50 "$dir.build.log"; exit 1; }
export VANTREL_LIBRARY=$dir/src/libvantrel.so.1 VANTREL_TOOL=$dir/tools/vantrel
export VANTREL_REFERENCE_LIBRARY=$dir/tests/reference/libvantrel_reference_c.so
for built in "$VANTREL_LIBRARY" "$dir/src/libvantrel_stream.so.1" "$VANTREL_TOOL" \
    "$VANTREL_REFERENCE_LIBRARY"; do
  [ -f "$built" ] || { echo "python: $built was not built"; exit 1; }
done
# The reference is only an oracle if its arithmetic is the written one.
bash "$root/tests/check_code.sh" objdump "$VANTREL_REFERENCE_LIBRARY" || exit 1
export MPLBACKEND=Agg PYTHONDONTWRITEBYTECODE=1

log=$dir.pytest.log
(cd "$root" && "$python" -m pytest -q -rs -p no:cacheprovider python/tests) >"$log" 2>&1
status=$?
pytest_failed=0
if [ $status -ne 0 ]; then
  tail -60 "$log"
  # 5 is pytest's "no tests collected": an empty suite is a failure too.
  echo "python: pytest failed (exit $status)"
  pytest_failed=1
fi
echo "python: pytest: $(tail -1 "$log")"
skipped=0
unexpected=0
while IFS= read -r line; do
  count=$(sed -n 's/^SKIPPED \[\([0-9]*\)\].*/\1/p' <<<"$line")
  skipped=$((skipped + ${count:-1}))
  allowed=0
  for pattern in "${allowed_skips[@]}"; do
    grep -Eq -- "$pattern" <<<"$line" && allowed=1
  done
  if [ $allowed -eq 0 ]; then
    echo "python: unexpected skip: $line"
    unexpected=$((unexpected + ${count:-1}))
  fi
done < <(grep '^SKIPPED \[' "$log")
echo "python: skipped $skipped tests, $unexpected not on the allow-list"
[ $unexpected -eq 0 ] && [ $pytest_failed -eq 0 ] || exit 1

# The benchmarks of python/bench on small sizes, so that they cannot rot
# unseen; their figures mean nothing here.
benched=0
for bench in "frame_threads.py --series 40 --samples 300 --threads 1,2 --repeats 1" \
    "universe_update.py 200" "stream_update.py 2000" "call_cost.py 1000" \
    "by_symbol.py --symbols 20 --rows 100 --repeats 1"; do
  if "$python" "$root/python/bench/"$bench >"$dir.bench.log" 2>&1; then
    benched=$((benched + 1))
  else
    cat "$dir.bench.log"
    echo "python: python/bench/$bench failed"
  fi
done
echo "python: benchmarks run on small sizes: $benched of 5"
[ $benched -eq 5 ] || exit 1

pictures=$(mktemp -d)
trap 'rm -rf "$pictures"' EXIT
"$python" "$root/docs/make_pictures.py" "$pictures" >"$dir.pictures.log" 2>&1 ||
  { cat "$dir.pictures.log"; exit 1; }
made=0
for name in filter_response predictors dominant_cycle cycle_spectrum; do
  if [ -s "$pictures/$name.png" ]; then
    made=$((made + 1))
  else
    echo "python: $name.png was not drawn"
  fi
done
echo "python: pictures drawn: $made of 4"
[ $made -eq 4 ]
