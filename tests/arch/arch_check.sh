#!/usr/bin/env bash
# Architecture checks the suite runs (tests/CMakeLists.txt):
#   arch_check.sh source <repo>            no weak definition or reference in src/ or game/
#   arch_check.sh libs <lib.a>...          no symbol both weak in one object and strong in
#                                          another (a stand-in linked beside the real thing)
#   arch_check.sh exes <executable>...     no weak undefined reference to a symbol of ours
# Each prints what it found and exits 1 on a finding.
set -uo pipefail

fail=0
report() { echo "$1"; fail=1; }

case "${1:-}" in
source)
  root="$2"
  # Attribute and pragma spellings of a weak symbol.
  hits=$(grep -rnE '__attribute__[[:space:]]*\(\([^)]*\bweak\b|#[[:space:]]*pragma[[:space:]]+weak|__weak__' \
           "$root/src" "$root/game" --include='*.cpp' --include='*.h' --include='*.c' --include='*.cc' || true)
  [ -n "$hits" ] && report "weak symbols in the sources:
$hits"
  ;;
libs)
  shift
  # nm -A: "<archive>:<object>:<address> <type> <name>". C++ inline and template code is
  # weak in every object that has it, so only a name that is also strong somewhere trips.
  out=$(nm -A --defined-only "$@" 2>/dev/null | awk 'NF >= 3 {
      t = $(NF - 1); s = $NF; where = $1; sub(/:[0-9a-fA-F]*$/, "", where)
      if (t == "W" || t == "V") weak[s] = weak[s] " " where
      else if (t ~ /^[TDBR]$/) strong[s] = strong[s] " " where
    } END { for (s in weak) if (s in strong) print s ": weak in" weak[s] "; strong in" strong[s] }')
  [ -n "$out" ] && report "stand-ins linked beside their real definition:
$out"
  ;;
exes)
  shift
  for exe in "$@"; do
    # Undefined weak references of the toolchain and the C library are expected, the
    # sanitizer runtime's optional hooks among them.
    out=$(nm "$exe" | awk '$1 == "w" { print $2 }' | sed 's/@.*//' |
          grep -vE '^(_ITM_|__gmon_start__$|__cxa_finalize$|__cxa_pure_virtual$|_Jv_|__pthread_|pthread_|__libc_|_IO_)' |
          grep -vE '^(__sanitizer_|__asan_|__lsan_|__ubsan_|__sancov_|__cxa_demangle$)' || true)
    [ -n "$out" ] && report "$exe has weak undefined references:
$out"
  done
  ;;
*)
  echo "usage: $0 source|libs|exes ..."; exit 2 ;;
esac
exit $fail
