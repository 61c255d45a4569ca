# The Python package as users install it: a fresh venv with Debian's numpy
# and pandas, pip install of ./python (which builds both libraries with CMake),
# then from outside the work tree with no VANTREL_LIBRARY every function,
# batch and stream, against the tool. Then the win32 and win_amd64 wheels:
# tags, contents, DLL kinds, and a Windows host under wine that loads the
# DLLs from the unpacked wheel.
source "$(dirname "$0")/../lib.sh"
set -uo pipefail
python=/usr/bin/python3
dir=$root/build/ci/wheels
rm -rf "$dir"
mkdir -p "$dir/dist"
outside=$(mktemp -d)
trap 'rm -rf "$outside"' EXIT
logged() {  # logged LOG COMMAND...: runs a command, shows its log on failure
  local log=$1
  shift
  "$@" >"$log" 2>&1 || { tail -40 "$log"; return 1; }
}
wheel_has() {  # wheel_has WHEEL REGEX: the wheel lists a member matching REGEX
  "$python" -m zipfile -l "$1" | awk 'NR > 1 { print $1 }' | grep -Eq "$2"
}
wheel_lacks() { ! wheel_has "$@"; }
version=$(sed -n 's/^project(Vantrel VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "wheels: no version in CMakeLists.txt"; exit 1; }

# The tool, to compare with.
cmake -S "$root" -B "$dir/tool" -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_TESTS=OFF \
  >"$dir/tool.configure.log" 2>&1 || { cat "$dir/tool.configure.log"; exit 1; }
logged "$dir/tool.build.log" cmake --build "$dir/tool" -j "$jobs" --target vantrel_cli || exit 1
tool=$dir/tool/tools/vantrel

# The Linux wheel and the install, exactly as the README has them.
logged "$dir/venv.log" "$python" -m venv --system-site-packages "$dir/venv" || exit 1
export PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1  # no Python registry is reachable
check "pip wheel ./python" logged "$dir/pip-wheel.log" \
  "$dir/venv/bin/pip" wheel --no-build-isolation --no-deps -w "$dir/dist" "$root/python"
check "pip install --no-build-isolation ./python" logged "$dir/pip-install.log" \
  "$dir/venv/bin/pip" install --no-build-isolation "$root/python"
linux=$dir/dist/vantrel-$version-py3-none-linux_x86_64.whl
check "wheel tagged py3-none-linux_x86_64: $(basename "$linux")" test -f "$linux"
if [ -f "$linux" ]; then
  echo "contents of $(basename "$linux"):"
  "$python" -m zipfile -l "$linux" | sed 's/^/  /'
  check "linux wheel holds libvantrel.so.1" wheel_has "$linux" '^vantrel/libvantrel\.so\.1$'
  check "linux wheel holds libvantrel_stream.so.1" \
    wheel_has "$linux" '^vantrel/libvantrel_stream\.so\.1$'
  check "linux wheel holds the licence" wheel_has "$linux" '\.dist-info/LICENSE$'
fi
(cd "$outside" && env -u VANTREL_LIBRARY -u VANTREL_STREAM_LIBRARY -u PYTHONPATH \
  "$dir/venv/bin/python" "$root/python/tests/check_installed.py" "$tool" "$version") \
  >"$dir/installed.log" 2>&1
status=$?
sed 's/^/  /' "$dir/installed.log"
check "the installed package, from $outside, against the tool" test $status -eq 0

# The Windows wheels, cross-built from the mingw toolchains.
export WINEDEBUG=-all
for platform in win32 win_amd64; do
  case $platform in
    win32) kind=pei-i386 prefix=$root/build/ci/wineprefix32 arch=win32
      cc=i686-w64-mingw32-gcc ;;
    win_amd64) kind=pei-x86-64 prefix=$root/build/ci/wineprefix64 arch=win64
      cc=x86_64-w64-mingw32-gcc ;;
  esac
  wheel=$dir/dist/vantrel-$version-py3-none-$platform.whl
  check "$platform wheel built" logged "$dir/$platform.log" \
    bash -c 'cd "$1/python" && "$2" setup.py -q build --build-base "$3" bdist_wheel \
      --plat-name "$4" -d "$5"' _ "$root" "$python" "$dir/setup-$platform" "$platform" \
      "$dir/dist"
  check "$platform wheel tagged py3-none-$platform" test -f "$wheel"
  [ -f "$wheel" ] || continue
  echo "contents of $(basename "$wheel"):"
  "$python" -m zipfile -l "$wheel" | sed 's/^/  /'
  unpacked=$dir/unpacked-$platform
  "$python" -m zipfile -e "$wheel" "$unpacked"
  for dll in Vantrel.dll VantrelStream.dll; do
    check "$platform wheel: $dll is $kind" \
      bash -c 'objdump -f "$1" | grep -q "file format $2\$"' _ "$unpacked/vantrel/$dll" "$kind"
  done
  check "$platform wheel holds no Linux library" wheel_lacks "$wheel" '\.so(\.|$)'
  check "$platform wheel holds the licence" wheel_has "$wheel" '\.dist-info/LICENSE$'
  host=$dir/windows_host-$platform.exe
  check "$platform host compiled" "$cc" -O2 -I"$root/include" -o "$host" \
    "$root/python/tests/windows_host.c"
  mkdir -p "$prefix"
  export WINEPREFIX=$prefix WINEARCH=$arch
  wineboot --init >/dev/null 2>&1 && wineserver -w
  output=$(wine "$host" "$(winepath -w "$unpacked/vantrel" 2>/dev/null)" 2>&1)
  status=$?
  echo "  $output"
  check "$platform host under wine ($arch) loads the DLLs from the unpacked wheel" test $status -eq 0
done

echo "wheels: $passes checks passed, $failures failed"
[ $failures -eq 0 ] && [ $passes -gt 0 ]
