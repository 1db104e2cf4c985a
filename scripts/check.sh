#!/usr/bin/env bash
# The project's own rules, run by the test command after the build:
# - no include or link crosses a wall the README draws (scripts/check-walls.py);
# - the lines a change touches are formatted as .clang-format says.
#
#   scripts/check.sh [BUILD_DIR]
#
# The change is what lies between the working tree and BRNT_CHECK_BASE, by
# default the branch point from main (on main: the commit before HEAD, which
# on a landed merge is everything that landed).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-asan}

python3 scripts/check-walls.py "$build"

if ! git rev-parse -q --verify HEAD >/dev/null; then
  exit 0
fi
base=${BRNT_CHECK_BASE:-}
if [[ -z $base ]]; then
  branch=$(git symbolic-ref -q --short HEAD || true)
  if [[ -n $branch && $branch != main ]] && git rev-parse -q --verify main >/dev/null; then
    base=$(git merge-base HEAD main)
  elif git rev-parse -q --verify HEAD~1 >/dev/null; then
    base=HEAD~1
  else
    echo "check: no earlier commit to compare with; formatting not checked" >&2
    exit 0
  fi
fi
diff=$(git-clang-format --diff --extensions cpp,h "$base" -- src tools tests fuzz bench 2>&1 || true)
case "$diff" in
  "" | "no modified files to format" | "clang-format did not modify any files") ;;
  *)
    echo "check: lines changed since $base are not formatted (run: git clang-format $base):" >&2
    echo "$diff" >&2
    exit 1
    ;;
esac
