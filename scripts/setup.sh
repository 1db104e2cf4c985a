#!/usr/bin/env bash
# Installs what this project needs from Debian's packages (only what is
# missing; apt-get update runs once, and only then), then configures and
# builds. Idempotent and quiet when there is nothing to do.
#
#   scripts/setup.sh [--sanitize] [--tsan]
#
# Builds into build/ (release with debug info), build-asan/ (AddressSanitizer
# and UndefinedBehaviorSanitizer) or build-tsan/ (ThreadSanitizer).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config googletest libgtest-dev
  libxml2-dev libfreetype-dev libfontconfig-dev libzip-dev libminizip-dev libpng-dev libsqlite3-dev
  libcairo2-dev libpixman-1-dev
  fonts-dejavu-core mupdf-tools ghostscript locales binutils zip unzip python3 clang-format
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "setup: missing Debian packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The formatter tests print under a German numeric locale, which must exist.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  if [[ $(id -u) -eq 0 ]]; then
    sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen 2>/dev/null || true
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null || echo 'de_DE.UTF-8 UTF-8' >>/etc/locale.gen
    locale-gen >/dev/null 2>&1 || true
  fi
fi

build=build
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
for arg in "$@"; do
  case "$arg" in
    --sanitize) build=build-asan; flags=(-DCMAKE_BUILD_TYPE=Debug -DBRNT_SANITIZE=ON) ;;
    --tsan) build=build-tsan; flags=(-DCMAKE_BUILD_TYPE=Debug -DBRNT_TSAN=ON) ;;
    *) echo "setup: unknown option $arg" >&2; exit 2 ;;
  esac
done

# Build output goes to a log; only a failure shows it.
log=$build/build.log
mkdir -p "$build"
if [[ ! -f $build/build.ninja ]]; then
  if ! cmake -S . -B "$build" -G Ninja "${flags[@]}" >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
  fi
fi
if ! cmake --build "$build" >"$log" 2>&1; then
  grep -v '^\[' "$log" >&2 || cat "$log" >&2
  exit 1
fi
