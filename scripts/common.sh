# Shared by scripts/run and scripts/test.  Sourced, not run.
set -euo pipefail
CV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Installs the Debian packages of the given lists (scripts/packages-*.txt)
# that are missing; nothing else on the host is installed, started or
# stopped.
cv_install_packages() {
  local missing=() list pkg
  for list in "$@"; do
    while read -r pkg; do
      case "$pkg" in ''|'#'*) continue ;; esac
      dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done < "$CV_ROOT/scripts/$list"
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "Packages are missing and this is not root: ${missing[*]}" >&2
    return 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What the tests need beyond packages: the node tools of the rendering tests
# and LPRng, both kept inside the build folder $1.
cv_test_tools() {
  local build=$1
  # Node and npm may come from outside Debian (they conflict with Debian's
  # npm); install Debian's only when the commands are missing.
  if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
    [ "$(id -u)" -eq 0 ] || { echo "node and npm are missing and this is not root" >&2; return 1; }
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nodejs npm
  fi
  mkdir -p "$build/node"
  if [ ! -d "$build/node/node_modules" ] || [ "$CV_ROOT/scripts/package.json" -nt "$build/node/node_modules" ]; then
    cp "$CV_ROOT/scripts/package.json" "$build/node/package.json"
    [ -f "$CV_ROOT/scripts/package-lock.json" ] && cp "$CV_ROOT/scripts/package-lock.json" "$build/node/"
    (cd "$build/node" && npm install --no-audit --no-fund --loglevel=error) && touch "$build/node/node_modules"
  fi
  CV_LPRNG_ROOT="$build/lprng" "$CV_ROOT/testsupport/peers/lpd-server" fetch
}

# Configures and builds the build folder $1; further arguments go to cmake.
cv_build() {
  local build=$1
  shift
  cmake -S "$CV_ROOT" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$build" -j "${CV_JOBS:-$(nproc)}"
}
