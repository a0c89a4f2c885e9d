# Shared by scripts/run and scripts/test.  Sourced, not run.
set -euo pipefail
CV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
CV_BUILD=${CV_BUILD:-$CV_ROOT/build}

cv_install_missing() {
  local missing=()
  while read -r pkg; do
    case "$pkg" in ''|'#'*) continue ;; esac
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done < "$CV_ROOT/scripts/packages.txt"
  # Node and npm may come from outside Debian (they conflict with Debian's
  # npm); install Debian's only when the commands are missing.
  if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
    missing+=(nodejs npm)
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
      echo "Packages are missing and this is not root: ${missing[*]}" >&2
      return 1
    fi
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  # The lprng package starts a system-wide lpd on port 515; tests start their own.
  if command -v systemctl >/dev/null 2>&1; then systemctl stop lprng >/dev/null 2>&1 || true; fi
  # Node tools used by the rendering tests, kept inside the build folder.
  if [ -f "$CV_ROOT/scripts/package.json" ]; then
    mkdir -p "$CV_BUILD/node"
    if [ ! -d "$CV_BUILD/node/node_modules" ] || [ "$CV_ROOT/scripts/package.json" -nt "$CV_BUILD/node/node_modules" ]; then
      cp "$CV_ROOT/scripts/package.json" "$CV_BUILD/node/package.json"
      [ -f "$CV_ROOT/scripts/package-lock.json" ] && cp "$CV_ROOT/scripts/package-lock.json" "$CV_BUILD/node/"
      (cd "$CV_BUILD/node" && npm install --no-audit --no-fund --loglevel=error) && touch "$CV_BUILD/node/node_modules"
    fi
  fi
}

cv_build() {
  cmake -S "$CV_ROOT" -B "$CV_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$CV_BUILD" -j "$(nproc)"
}
