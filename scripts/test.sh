#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every test under them in parallel, then
# checks the walls between the areas and the format of the changed lines.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --sanitize
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
ctest --test-dir build-asan -j"$(nproc)" --output-on-failure --timeout 300
# The walls between the areas and the format of the changed lines, after the
# tests so that a format slip never hides a test result.
bash scripts/check.sh build-asan
