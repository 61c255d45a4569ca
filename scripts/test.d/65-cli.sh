# The vantrel tool on a large input: 10 million rows through a file and
# through a pipe, checking that every row comes out, and printing the
# throughput (a figure to watch, not a pass condition); then a follower of a
# growing file of a million rows of 500 symbols, killed with SIGKILL at 200
# or more random moments and restarted from its state each time, whose
# output must end byte for byte as an unbroken run's. The tool's behaviour
# on small inputs is tested by ctest in the native stage.
source "$(dirname "$0")/../lib.sh"
set -euo pipefail
dir=$root/build/ci/cli
rows=10000000
mkdir -p "$dir"
cmake -S "$root" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_TESTS=OFF \
  >"$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; exit 1; }
cmake --build "$dir/build" --target vantrel_cli -j "$jobs" >"$dir/build.log" 2>&1 ||
  { tail -50 "$dir/build.log"; exit 1; }
tool=$dir/build/tools/vantrel
input=$dir/large.csv
output=$dir/large-highpass.csv
trap 'rm -f "$input" "$output"' EXIT

# A random walk with a time stamp column, as a price series would come.
awk -v rows=$rows 'BEGIN { print "time,close"; srand(1); v = 100
  for (i = 0; i < rows; i++) { v += rand() - 0.5; printf "%d,%.6f\n", 1700000000 + i, v } }' >"$input"
bytes=$(stat -c %s "$input")

rate() {  # rate SECONDS: rows/s and MB/s of the input
  awk -v s="$1" -v r=$rows -v b="$bytes" 'BEGIN { printf "%.2f s, %.1f million rows/s, %.0f MB/s", s, r / s / 1e6, b / s / 1e6 }'
}

start=$(date +%s.%N)
"$tool" highpass "$input" --output "$output"
file_seconds=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
check "file: every row written" test "$(wc -l <"$output")" -eq $((rows + 1))
check "file: header and last row" bash -c "head -1 '$output' | grep -qx 'time,close,highpass' &&
  tail -1 '$output' | grep -q '^$((1700000000 + rows - 1)),[-0-9.]*,[-0-9.e]*$'"
rm -f "$output"

start=$(date +%s.%N)
pipe_rows=$("$tool" highpass <"$input" | wc -l)
pipe_seconds=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
check "pipe: every row written" test "$pipe_rows" -eq $((rows + 1))

# --follow: a million rows through a pipe, row by row through the streams, the
# same text as the first million rows of the whole-file run (the outputs
# depend only on the rows before them).
follow_rows=1000000
followed=$dir/large-follow.csv
trap 'rm -f "$input" "$output" "$followed"' EXIT
"$tool" highpass "$input" --output "$output"
start=$(date +%s.%N)
head -n $((follow_rows + 1)) "$input" | "$tool" highpass --follow >"$followed"
follow_seconds=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
check "follow: the rows of the whole-file run" cmp -s "$followed" <(head -n $((follow_rows + 1)) "$output")
rm -f "$output" "$followed"

crash_dir=$dir/follow-crash
check "follow: killed 200 times, the output of an unbroken run" \
  python3 "$root/tools/tests/follow_crash_test.py" "$tool" "$crash_dir"
rm -rf "$crash_dir"

echo "throughput, $rows rows ($((bytes / 1000000)) MB) highpass, file to file: $(rate "$file_seconds")"
crash_dir=$dir/follow-crash
check "follow: killed 200 times, the output of an unbroken run" \
  python3 "$root/tools/tests/follow_crash_test.py" "$tool" "$crash_dir"
rm -rf "$crash_dir"

echo "throughput, $rows rows, standard input to a pipe: $(rate "$pipe_seconds")"
echo "--follow, $follow_rows rows, row by row through a pipe: $(awk -v s="$follow_seconds" -v r=$follow_rows 'BEGIN { printf "%.2f s, %.0f thousand rows/s", s, r / s / 1e3 }')"
echo "cli: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
