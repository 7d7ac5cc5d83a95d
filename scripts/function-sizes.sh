#!/usr/bin/env bash
# Prints, as a Markdown table, what the library's functions cost a firmware
# linked with --gc-sections, at -Os: for each function a program can call,
# the bytes of its own code, and the bytes of code and constants that a
# program calling only that function keeps of the library; then the whole
# library. memcpy and __aeabi_idiv are the C library's and libgcc's, and not
# counted.
#
#   scripts/function-sizes.sh [preset ...]
#
# The presets default to cortex-m0plus and cortex-m4. Builds go to
# build/function-sizes/<preset>.
set -euo pipefail
cd "$(dirname "$0")/.."

presets=("$@")
((${#presets[@]})) || presets=(cortex-m0plus cortex-m4)
out=$PWD/build/function-sizes

# A build variable of the folder DIR, from its cache.
cached() {
  sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}

# The bytes of the symbols that an object file or archive defines.
defined_bytes() {
  "$nm" --defined-only --size-sort -S -t d "$1" | awk '{ total += $2 } END { print total + 0 }'
}

# The bytes a program that calls only SYMBOL keeps of the library.
kept_bytes() {
  local program=$dir/keeps-$1
  "$ld" --gc-sections --entry="$1" --undefined="$1" --unresolved-symbols=ignore-all -o "$program" "$library"
  defined_bytes "$program"
}

declare -A own kept whole
symbols=()
for preset in "${presets[@]}"; do
  dir=$out/$preset
  mkdir -p "$dir"
  { cmake --preset "$preset" -B "$dir" -DCMAKE_BUILD_TYPE=MinSizeRel -DBUILD_TESTING=OFF &&
    cmake --build "$dir" --target zrBlitter; } >"$dir.log" 2>&1 ||
    { tail -n 20 "$dir.log" >&2; echo "function-sizes: building $preset failed" >&2; exit 1; }
  nm=$(cached "$dir" CMAKE_NM)
  ld=$(cached "$dir" CMAKE_LINKER)
  library=$dir/blitter/libzrBlitter.a
  while read -r _ size _ symbol; do
    own[$preset/$symbol]=$((10#$size))
    kept[$preset/$symbol]=$(kept_bytes "$symbol")
  done < <("$nm" --defined-only --extern-only -S -t d "$library" | awk '$3 == "T"')
  whole[$preset]=$(defined_bytes "$library")
  # The rows: the functions, largest first in the first preset.
  ((${#symbols[@]})) || mapfile -t symbols < <("$nm" --defined-only --extern-only --size-sort --reverse-sort \
    "$library" | awk '$2 == "T" { print $3 }')
done

header="| -Os, bytes |"
rule="|---|"
for preset in "${presets[@]}"; do
  header+=" $preset: own | $preset: kept |"
  rule+="---:|---:|"
done
echo "$header"
echo "$rule"
for symbol in "${symbols[@]}"; do
  row="| \`$(c++filt -p "$symbol")\` |"
  for preset in "${presets[@]}"; do
    row+=" ${own[$preset/$symbol]} | ${kept[$preset/$symbol]} |"
  done
  echo "$row"
done
row="| the whole library |"
for preset in "${presets[@]}"; do
  row+=" | ${whole[$preset]} |"
done
echo "$row"
