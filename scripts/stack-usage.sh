#!/usr/bin/env bash
# Prints, as a Markdown table for the README, the most stack in bytes that
# each public function of the library takes, along its worst chain of calls,
# from the compiler's own frames (scripts/stack_chains.py says how), per
# build and level. Where a build's quarter turns can go through the stack
# buffer, a cell gives the figure without it, then the one through it. The
# test blit_stack_usage_test holds each build to its rows.
#
#   scripts/stack-usage.sh [preset ...]
#
# The presets default to cortex-m0plus, cortex-m4 and cortex-m7, at -O2, -Os
# and -O3, and armel, armhf-neon and host, at -O2. Builds go to
# build/stack-usage/<preset>; each builds the library at those levels as
# its test does.
set -euo pipefail
cd "$(dirname "$0")/.."

presets=("$@")
((${#presets[@]})) || presets=(cortex-m0plus cortex-m4 cortex-m7 armel armhf-neon host)
out=$PWD/build/stack-usage

# A build variable of the folder DIR, from its cache.
cached() {
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

python3 scripts/stack_chains.py header
for preset in "${presets[@]}"; do
  dir=$out/$preset
  levels=(2)
  [[ $preset == cortex-m* ]] && levels=(2 s 3)
  mkdir -p "$dir"
  { cmake --preset "$preset" -B "$dir" -DZR_STACK_USAGE_BUILD="$preset" &&
    cmake --build "$dir" --parallel 4 --target "${levels[@]/#/zrBlitter_O}"; } >"$dir.log" 2>&1 ||
    { tail -n 20 "$dir.log" >&2; echo "stack-usage: building $preset failed" >&2; exit 1; }
  for level in "${levels[@]}"; do
    object=$(find "$dir/tests/CMakeFiles/zrBlitter_O$level.dir" -name 'zrBlitter.cpp.o' -o -name 'zrBlitter.cpp.obj')
    python3 scripts/stack_chains.py row --objdump "$(cached "$dir" CMAKE_OBJDUMP)" --build "$preset" \
      --level="-O$level" "$object"
  done
done
