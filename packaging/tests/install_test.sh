#!/usr/bin/env bash
# The installed tree, as a packager stages it: `cmake --install` into a
# staging folder (DESTDIR) gives the versioned library and its headers,
# programs that find the library through their run path, and a service unit
# that systemd-analyze accepts and whose command line starts the server on
# the data folder of the installation settings.
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$1
stage=$(mktemp -d /tmp/cv_install_XXXXXX)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$stage"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$stage/root" cmake --install "$build" >/dev/null
root="$stage/root"
unit=$(find "$root" -name cvprintserver.service -path '*/systemd/system/*')
[ -n "$unit" ] || fail "no cvprintserver.service installed"
[ -n "$(find "$root" -path '*/sysusers.d/cvprintserver.conf')" ] || fail "no sysusers.d file"
grep -qx 'User=cvprint' "$unit" || fail "the unit does not run as its own user"
grep -qx 'Restart=on-failure' "$unit" || fail "no Restart=on-failure"
grep -qx 'StandardOutput=journal' "$unit" || fail "output does not go to the journal"

# The library: versioned file, SONAME, development link, public headers.
lib=$(find "$root" -name 'libCorvantaLIB.so.1.*' -type f)
[ -n "$lib" ] || fail "no versioned libCorvantaLIB.so.1.x"
libdir=$(dirname "$lib")
[ -L "$libdir/libCorvantaLIB.so.1" ] && [ -L "$libdir/libCorvantaLIB.so" ] || fail "library links missing"
# Read whole before it is searched: grep -q ends at its first match, and
# a reader still writing would then die of SIGPIPE and fail the pipeline.
headers=$(objdump -p "$lib")
grep -q 'SONAME *libCorvantaLIB.so.1$' <<<"$headers" || fail "SONAME is not libCorvantaLIB.so.1"
[ -f "$(dirname "$libdir")/include/corvanta/CorvantaLIB.h" ] ||
  [ -n "$(find "$root" -path '*/include/corvanta/CorvantaLIB.h')" ] || fail "public headers missing"

# The unit's command line, run from the staging tree.
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
server="$root${exec_start%% *}"
[ -x "$server" ] || fail "ExecStart names $exec_start, not installed"
bindir=$(dirname "$server")
# Each program this build has (the Qt ones may be left out), the table tool
# among them.
for program in cvprintserver cv_make_demo_data cvdemoprinter CVSolvaneClient cv_tabletool; do
  built=$(find "$build" -name "$program" -type f -executable -not -path '*/CMakeFiles/*' | head -1)
  [ -z "$built" ] || [ -x "$bindir/$program" ] || fail "$program not installed"
done
# The library comes from the staging tree through the run path, not from
# the build folder.
dynamic=$(readelf -d "$server")
grep -q 'RUNPATH.*\$ORIGIN' <<<"$dynamic" || fail "no \$ORIGIN run path"
grep -q "$build" <<<"$dynamic" && fail "the run path still names the build folder"
found=$(ldd "$server" | sed -n 's/^\s*libCorvantaLIB\.so\.1 => \(\S*\) .*/\1/p')
[ -n "$found" ] && [ "$(readlink -f "$found")" = "$(readlink -f "$libdir/libCorvantaLIB.so.1")" ] ||
  fail "the library is not found beside the program: $(ldd "$server")"

if command -v systemd-analyze >/dev/null; then
  # verify checks that ExecStart names a program: the unit as installed,
  # with the staging folder before that program's path.
  mkdir "$stage/verify"
  sed "s|^ExecStart=|ExecStart=$root|" "$unit" > "$stage/verify/cvprintserver.service"
  out=$(systemd-analyze verify "$stage/verify/cvprintserver.service" 2>&1) || fail "systemd-analyze verify: $out"
  [ -z "$out" ] || fail "systemd-analyze verify warns: $out"
else
  fail "systemd-analyze is missing (Debian package systemd)"
fi

# A data folder and the installation settings the unit's server reads.  A
# port found free may be taken by another program before the server binds
# it, so a refused bind tries another port; the server is ready when it
# says it listens (a port that answers may be another program's).
start_server() {
  local port=$1
  rm -rf "$stage/data"
  "$bindir/cv_make_demo_data" "$stage/data" --port "$port" >/dev/null
  printf 'DataPath=%s\nServerType=Standalone\nBuildNumber=1\nServerPort=%s\n' "$stage/data" "$port" \
    > "$stage/installation.ini"
  CORVANTA_INSTALLATION="$stage/installation.ini" "$root$exec_start" 2>"$stage/server.log" &
  server_pid=$!
  for _ in $(seq 600); do
    grep -q "listening on .*:$port," "$stage/server.log" && return 0
    if ! kill -0 "$server_pid" 2>/dev/null; then
      server_pid=
      grep -q "Address already in use" "$stage/server.log" && return 1
      fail "the server ended: $(cat "$stage/server.log")"
    fi
    sleep 0.1
  done
  fail "the server did not listen on port $port: $(cat "$stage/server.log")"
}
port=0
for candidate in $(shuf -i 20000-60000 -n 20); do
  (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null && continue
  if start_server "$candidate"; then port=$candidate; break; fi
done
[ "$port" -ne 0 ] || fail "no free port"
greeting=$(exec 3<>"/dev/tcp/127.0.0.1/$port"; head -c 31 <&3)
[ "$greeting" = "Corvanta Print Server ready 1.0" ] || fail "no greeting on port $port: '$greeting'"
kill -TERM "$server_pid"
status=0
wait "$server_pid" || status=$?
server_pid=
[ "$status" -eq 0 ] || fail "the server ended with $status on TERM: $(cat "$stage/server.log")"
echo "installed tree: library, headers, programs and unit OK"
