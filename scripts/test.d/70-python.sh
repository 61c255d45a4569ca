# Python binding: pytest through the real shared library, then the README
# pictures drawn headless into a scratch directory.
source "$(dirname "$0")/../lib.sh"
set -uo pipefail
python=/usr/bin/python3
dir=$root/build/ci/python-lib

cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release \
  -DVANTREL_BUILD_TESTS=OFF -DVANTREL_BUILD_TOOLS=OFF >"$dir.configure.log" 2>&1 ||
  { cat "$dir.configure.log"; exit 1; }
cmake --build "$dir" -j "$jobs" >"$dir.build.log" 2>&1 || { tail -50 "$dir.build.log"; exit 1; }
export VANTREL_LIBRARY=$dir/src/libvantrel.so.1
[ -f "$VANTREL_LIBRARY" ] || { echo "python: $VANTREL_LIBRARY was not built"; exit 1; }
export MPLBACKEND=Agg PYTHONDONTWRITEBYTECODE=1

log=$dir.pytest.log
(cd "$root" && "$python" -m pytest -q -p no:cacheprovider python/tests) >"$log" 2>&1
status=$?
if [ $status -ne 0 ]; then
  tail -60 "$log"
  # 5 is pytest's "no tests collected": an empty suite is a failure too.
  echo "python: pytest failed (exit $status)"
  exit 1
fi
echo "python: pytest: $(tail -1 "$log")"

pictures=$(mktemp -d)
trap 'rm -rf "$pictures"' EXIT
"$python" "$root/docs/make_pictures.py" "$pictures" >"$dir.pictures.log" 2>&1 ||
  { cat "$dir.pictures.log"; exit 1; }
made=0
for name in filter_response predictors dominant_cycle; do
  if [ -s "$pictures/$name.png" ]; then
    made=$((made + 1))
  else
    echo "python: $name.png was not drawn"
  fi
done
echo "python: pictures drawn: $made of 3"
[ $made -eq 3 ]
