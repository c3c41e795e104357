#!/usr/bin/env bash
# Includes inside one folder of src/ point one way (tests/CMakeLists.txt runs it):
#   folder_cycle_check.sh check <repo>   fails when the files of one src/ folder include each
#                                        other in a circle, other than through the known
#                                        edges listed below
#   folder_cycle_check.sh list <repo>    prints every edge that lies on a circle, known or
#                                        not, in the form of the list below
#   folder_cycle_check.sh selftest       runs the check over small made-up trees
# A file and its header (X.h and X.cpp) are one node; `#include "Y.h"` in X.cpp or X.h is
# the edge X -> Y when Y.h lies in X's folder. Includes resolve as the build does: beside
# the file, then from src/, then from game/.
set -uo pipefail

# Edges the check lets pass, one a line: "<folder>/<from> <folder>/<to>" (nodes without
# extension). Empty: no folder of src/ has a circle, and none may gain one.
known_edges() {
  cat <<'EOF'
EOF
}

# The path without "." and "<name>/.." steps.
normalise() {
  local part out=()
  IFS=/ read -ra parts <<<"$1"
  for part in "${parts[@]}"; do
    case "$part" in
      .|'') ;;
      ..) [ ${#out[@]} -gt 0 ] && unset 'out[${#out[@]}-1]' ;;
      *) out+=("$part") ;;
    esac
  done
  (IFS=/; echo "${out[*]}")
}

# "<from node> <to node>" for every include between two files of one src/ folder.
folder_edges() {
  local repo="$1" hit file path dir from to
  (cd "$repo" && grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' src \
     --include='*.cpp' --include='*.h' --include='*.cc' --include='*.c' --include='*.hpp') |
  while IFS= read -r hit; do
    file=${hit%%:*}
    path=${hit#*\"}; path=${path%%\"*}
    dir=${file%/*}
    if [ -e "$repo/$dir/$path" ]; then
      to="$dir/$path"
    elif [ -e "$repo/src/$path" ]; then
      to="src/$path"
    else
      continue  # system, tool or game headers: never in a src/ folder
    fi
    case "$to" in */./*|*/../*) to=$(normalise "$to") ;; esac
    [ "${to%/*}" = "$dir" ] || continue
    from=${file%.*}; to=${to%.*}
    [ "$from" != "$to" ] && echo "$from $to"
  done | sort -u
}

# Reads "<from> <to>" edges and prints those that lie on a circle: a topological sort drops
# every node no circle leads to (from the sources) and every node that leads to none (from
# the sinks); an edge between two remaining nodes of one strongly connected part is on a
# circle. The parts are told apart by reachability among the remaining nodes.
circle_edges() {
  awk '
    { if (!(($1, $2) in e)) { e[$1, $2] = 1; out[$1] = out[$1] " " $2; in_[$2] = in_[$2] " " $1; indeg[$2]++; outdeg[$1]++ }
      node[$1] = 1; node[$2] = 1 }
    END {
      for (v in node) if (!indeg[v]) queue[++q] = v
      while (q > 0) {
        v = queue[q--]; gone[v] = 1
        k = split(out[v], w, " ")
        for (i = 1; i <= k; i++) if (--indeg[w[i]] == 0) queue[++q] = w[i]
      }
      for (v in node) if (!(v in gone) && !outdeg[v]) queue[++q] = v
      while (q > 0) {
        v = queue[q--]; if (v in gone) continue; gone[v] = 1
        k = split(in_[v], w, " ")
        for (i = 1; i <= k; i++) if (!(w[i] in gone) && --outdeg[w[i]] == 0) queue[++q] = w[i]
      }
      # An edge v -> w among what remains is on a circle when w reaches v.
      for (v in node) if (!(v in gone)) {
        k = split(out[v], w, " ")
        for (i = 1; i <= k; i++) {
          t = w[i]; if (t in gone) continue
          split("", seen); n = 0; stack[++n] = t; seen[t] = 1; found = 0
          while (n > 0 && !found) {
            x = stack[n--]
            if (x == v) { found = 1; break }
            m = split(out[x], y, " ")
            for (j = 1; j <= m; j++) if (!(y[j] in gone) && !(y[j] in seen)) { seen[y[j]] = 1; stack[++n] = y[j] }
          }
          if (found) print v, t
        }
      }
    }' | sort
}

case "${1:-}" in
check)
  repo="$2"
  edges=$(folder_edges "$repo")
  known=$(known_edges | sed -E 's/#.*//; s/[[:space:]]+/ /g; s/^ //; s/ $//' | grep -v '^$' || true)
  out=$(grep -vxFf <(echo "$known") <<<"$edges" | circle_edges)
  if [ -n "$out" ]; then
    echo "files of one folder include each other in a circle, through these edges:"
    echo "$out" | sed 's/ / -> /'
    exit 1
  fi
  stale=$(grep -vxFf <(echo "$edges") <<<"$known" || true)
  [ -n "$stale" ] && echo "known edges no longer there (remove them from the list):
$stale"
  exit 0
  ;;
list)
  folder_edges "$2" | circle_edges
  ;;
selftest)
  # Each case: files "<path>:<included path>,..." of a made-up tree, and whether the check
  # must find a circle there.
  cases=(
    "found   src/a/x.cpp:a/y.h src/a/y.h: src/a/y.cpp:a/x.h src/a/x.h:"           # X.cpp and Y.cpp
    "found   src/a/x.h:y.h src/a/y.h: src/a/y.cpp:z.h src/a/z.h:x.h"             # beside, three nodes
    "found   src/a/x.cpp:a/../a/y.h src/a/y.h:a/x.h src/a/x.h:"                  # a path with ".."
    "clean   src/a/x.cpp:a/y.h src/a/y.h: src/a/y.cpp:a/z.h src/a/z.h:"          # one way
    "clean   src/a/x.cpp:b/y.h src/b/y.cpp:a/x.h src/b/y.h: src/a/x.h:"          # two folders
    "clean   src/a/x.cpp:a/x.h src/a/x.h:a/w.h src/a/w.h:"                       # X.cpp includes X.h
    "clean   src/a/gpu_state.cpp:a/gpu.h src/a/gpu.h: src/a/gpu.cpp: src/a/gpu_state.h:a/gpu.h"  # names alike
  )
  bad=0
  for c in "${cases[@]}"; do
    read -r want files <<<"$c"
    tree=$(mktemp -d)
    for f in $files; do
      path=${f%%:*}; incs=${f#*:}
      mkdir -p "$tree/${path%/*}"
      : >"$tree/$path"
      IFS=, read -ra list <<<"$incs"
      for i in "${list[@]}"; do [ -n "$i" ] && echo "#include \"$i\"" >>"$tree/$path"; done
    done
    if out=$(folder_edges "$tree" | circle_edges) && [ -n "$out" ]; then got=found; else got=clean; fi
    rm -rf "$tree"
    if [ "$got" != "$want" ]; then echo "case \"$c\": $got, expected $want"; bad=1; fi
  done
  exit $bad
  ;;
*)
  echo "usage: $0 check|list <repo>"; exit 2 ;;
esac
