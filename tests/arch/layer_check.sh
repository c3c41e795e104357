#!/usr/bin/env bash
# The layering checks the suite runs (tests/CMakeLists.txt), over the layer list of
# docs/layers.txt (lowest first; "game" is the top-level game/, every other name src/<name>):
#   layer_check.sh includes <repo> <layers> <allowed>           every #include "..." of src/ and
#                                                               game/ names a folder on the same
#                                                               or an earlier line
#   layer_check.sh symbols <layers> <allowed> <lib.a>...        every undefined symbol of a part
#                                                               library is defined, if by a part
#                                                               library, by one on an earlier line
#   layer_check.sh circles <repo> <layers> <allowed> <lib.a>... no circle between folders through
#                                                               includes and symbols
#   layer_check.sh documented <layers> <ARCHITECTURE.md>        the document shows the list as it is
#   layer_check.sh list <repo> <layers> <lib.a>...              prints every edge up a layer in the
#                                                               form of the allowed list
# <allowed> lists edges taken as known while they are being removed, one a line, "#" starting
# a comment: "include <file> <included path>" and "symbol <library>/<object> <mangled name>".
# The part libraries are librt_<folder>.a and libgame.a. Each check prints what it found and
# exits 1 on a finding.
set -uo pipefail

fail=0
report() { echo "$1"; fail=1; }

# The folder names of the list, lowest first.
layers() { awk '!/^[[:space:]]*(#|$)/ { print $1 }' "$1"; }

# "<from folder> <to folder> <edge>" for every include of a file of src/ or game/ that names a
# file of another folder, "<edge>" in the allowed list's form. Includes resolve as the build
# does: beside the file, then from src/, then from game/; others are system or tool headers.
include_edges() {
  local repo="$1" hit file path from to
  (cd "$repo" && grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' src game \
     --include='*.cpp' --include='*.h' --include='*.cc' --include='*.c' --include='*.hpp') |
  while IFS= read -r hit; do
    file=${hit%%:*}
    path=${hit#*\"}; path=${path%%\"*}
    if [[ "$file" == game/* ]]; then from=game; else from=${file#src/}; from=${from%%/*}; fi
    if [ -e "$repo/${file%/*}/$path" ]; then
      continue
    elif [[ "$path" == */* ]] && [ -e "$repo/src/$path" ]; then
      to=${path%%/*}
    elif [ -e "$repo/game/$path" ]; then
      to=game
    else
      continue
    fi
    [ "$from" != "$to" ] && echo "$from $to include $file $path"
  done
}

# The same for symbols: "<from folder> <to folder> symbol <folder>/<object> <mangled name>" for
# every undefined symbol of one part library that another defines strongly.
symbol_edges() {
  nm -A -P "$@" 2>/dev/null | awk '
    {
      split($1, w, "[][]"); lib = w[1]; sub(/.*\//, "", lib); obj = w[2]
      if (lib ~ /^librt_.*\.a$/) { folder = substr(lib, 7, length(lib) - 8) }
      else if (lib == "libgame.a") { folder = "game" }
      else next
      name = $2; type = $3
      if (type == "U") { n++; uf[n] = folder; uo[n] = obj; us[n] = name }
      else if (type ~ /^[TDBRGS]$/) { if (!((name, folder) in seen)) { seen[name, folder] = 1; defs[name] = defs[name] " " folder } }
    }
    END {
      for (i = 1; i <= n; i++) {
        if (!(us[i] in defs)) continue
        k = split(defs[us[i]], d, " ")
        for (j = 1; j <= k; j++) if (d[j] != uf[i]) print uf[i], d[j], "symbol", uf[i] "/" uo[i], us[i]
      }
    }' | sort -u
}

# Allowed edges without comments and blank space, one a line.
allowed() { [ -f "$1" ] && sed -E 's/#.*//; s/[[:space:]]+/ /g; s/^ //; s/ $//' "$1" | grep -v '^$' || true; }

# Prints the edges (on stdin) that point up the list or leave it and are not allowed.
up_edges() {
  local list="$1" allow="$2"
  awk -v allowfile=<(allowed "$allow") -v listfile=<(layers "$list") '
    BEGIN {
      while ((getline l < listfile) > 0) rank[l] = ++r
      while ((getline l < allowfile) > 0) ok[l] = 1
    }
    {
      from = $1; to = $2; edge = $3; for (i = 4; i <= NF; i++) edge = edge " " $i
      if (edge in ok) next
      if (!(from in rank) || !(to in rank)) { print "not in the layer list: " (from in rank ? to : from) " (" edge ")"; next }
      if (rank[to] > rank[from]) print from " -> " to ": " edge
    }'
}

# Adds the readable name to each symbol edge.
demangle_report() { while IFS= read -r line; do
    case "$line" in
      *" symbol "*) echo "$line  ($(echo "${line##* }" | c++filt))" ;;
      *) echo "$line" ;;
    esac
  done; }

case "${1:-}" in
includes)
  repo="$2"; list="$3"; allow="$4"
  out=$(include_edges "$repo" "$list" | up_edges "$list" "$allow")
  [ -n "$out" ] && report "includes up a layer (docs/layers.txt):
$out"
  ;;
symbols)
  list="$2"; allow="$3"; shift 3
  out=$(symbol_edges "$@" | up_edges "$list" "$allow" | demangle_report)
  [ -n "$out" ] && report "symbols used up a layer (docs/layers.txt):
$out"
  ;;
circles)
  repo="$2"; list="$3"; allow="$4"; shift 4
  # Folder edges that are not allowed; a circle is what a topological sort leaves over.
  out=$({ include_edges "$repo" "$list"; symbol_edges "$@"; } |
    awk -v allowfile=<(allowed "$allow") '
      BEGIN { while ((getline l < allowfile) > 0) ok[l] = 1 }
      {
        edge = $3; for (i = 4; i <= NF; i++) edge = edge " " $i
        if (edge in ok) next
        if (!(($1, $2) in e)) { e[$1, $2] = edge; out[$1] = out[$1] " " $2; indeg[$2]++ }
        node[$1] = 1; node[$2] = 1
      }
      END {
        # Folders nothing in a circle leads to drop out from the sources, then those that
        # lead to no circle from the sinks; the circles are what remains.
        for (v in node) if (!indeg[v]) queue[++q] = v
        while (q > 0) {
          v = queue[q--]; done[v] = 1
          k = split(out[v], w, " ")
          for (i = 1; i <= k; i++) if (--indeg[w[i]] == 0) queue[++q] = w[i]
        }
        do {
          dropped = 0
          for (v in node) if (!(v in done)) {
            k = split(out[v], w, " "); live = 0
            for (i = 1; i <= k; i++) if (!(w[i] in done)) live = 1
            if (!live) { done[v] = 1; dropped = 1 }
          }
        } while (dropped)
        for (v in node) if (!(v in done)) {
          k = split(out[v], w, " ")
          for (i = 1; i <= k; i++) if (!(w[i] in done)) print v " -> " w[i] ": " e[v, w[i]]
        }
      }' | sort)
  [ -n "$out" ] && report "a circle between folders, through these edges (one example each):
$out"
  ;;
documented)
  list="$2"; doc="$3"
  # The document shows the list in its one "    platform -> core -> ..." line.
  want=$(layers "$list" | paste -sd' ' | sed 's/ / -> /g')
  grep -qF "    $want" "$doc" || report "$(basename "$doc") does not show the layer list of $(basename "$list"):
    $want"
  ;;
list)
  repo="$2"; list="$3"; shift 3
  { include_edges "$repo" "$list"; symbol_edges "$@"; } | up_edges "$list" /dev/null |
    sed -E 's/^[^ ]+ -> [^ ]+: //' | sort -u | while IFS= read -r edge; do
      case "$edge" in
        symbol*) echo "$edge  # $(echo "${edge##* }" | c++filt)" ;;
        *) echo "$edge" ;;
      esac
    done
  ;;
*)
  echo "usage: $0 includes|symbols|circles|documented|list ..."; exit 2 ;;
esac
exit $fail
