# Shared by the stages of scripts/test: configure, build and ctest one tree.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mkdir -p "$root/build/ci"
# VANTREL_JOBS caps the parallelism on a shared machine.
jobs=${VANTREL_JOBS:-$(nproc 2>/dev/null || echo 2)}

# build_and_test NAME [cmake configure arguments...]
build_and_test() {
  local name=$1
  shift
  local dir="$root/build/ci/$name"
  cmake -S "$root" -B "$dir" "$@" >"$dir.configure.log" 2>&1 ||
    { mkdir -p "$(dirname "$dir")"; cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j "$jobs" >"$dir.build.log" 2>&1 || { tail -50 "$dir.build.log"; return 1; }
  (cd "$dir" && ctest --output-on-failure --no-tests=error -j "$jobs" ${CTEST_ARGS:-})
}

# check DESCRIPTION COMMAND...: runs one check of a stage that is a list of
# checks, and counts it in passes or failures.
passes=0
failures=0
check() {
  if "${@:2}"; then
    echo "ok: $1"
    passes=$((passes + 1))
  else
    echo "FAILED: $1"
    failures=$((failures + 1))
  fi
}
