#!/usr/bin/env bash
# Counts what every blitter path costs, under QEMU with the project's
# counter (bench/arm): instructions, memory operations and the bus traffic of
# six data-cache classes (ARM920T, ARM926, Cortex-A7, Cortex-M7, Cortex-A15,
# x86-64 level 1), per pixel and as a multiple of memcpy of the same image in
# the same build; then quarter turns into framebuffers of panel pitches,
# against copying the same bytes row by row.
#
#   scripts/arm-count.sh [WxH ...]
#
# The default sizes are common framebuffers: 320x240 480x272 640x480 800x480
# 1024x600 600x1024 1280x720 1024x1024 2048x256 256x2048.
# ZR_ARMCOUNT_TARGETS picks targets (default: armv4t armel armhf armhf-neon
# thumb1 x86-64). Each but x86-64 is the preset of that name: the ARM Linux
# ones run under qemu-arm, the Cortex-M ones (cortex-m0plus, cortex-m4,
# cortex-m7) on their MPS2 board under qemu-system-arm, for the sizes that
# fit the board's 4 MiB of data memory; x86-64 is the host compiler under
# qemu-x86_64. ZR_ARMCOUNT_BUILD_TYPE picks the CMake build type (default
# Release, -O3; RelWithDebInfo is -O2, MinSizeRel -Os). Builds go to
# build/armcount/.
set -euo pipefail
cd "$(dirname "$0")/.."

sizes=("$@")
((${#sizes[@]})) || sizes=(320x240 480x272 640x480 800x480 1024x600 600x1024 1280x720 1024x1024 2048x256 256x2048)
read -r -a targets <<<"${ZR_ARMCOUNT_TARGETS:-armv4t armel armhf armhf-neon thumb1 x86-64}"
build_type=${ZR_ARMCOUNT_BUILD_TYPE:-Release}
out=$PWD/build/armcount

# Builds TARGET in the build folder DIR, configured with the remaining arguments.
build() {
  local target=$1 dir=$2
  shift 2
  cmake "$@" -B "$dir" -DCMAKE_BUILD_TYPE="$build_type" -DBUILD_TESTING=OFF -DZR_BUILD_ARM_COUNTER=ON \
    >"$dir.log" 2>&1 && cmake --build "$dir" --target "$target" --parallel >>"$dir.log" 2>&1 ||
    { tail -n 20 "$dir.log" >&2; echo "arm-count: building $target in $dir failed" >&2; exit 1; }
}

mkdir -p "$out"
host=$out/host-$build_type
build armcount "$host" -S . -DZR_BUILD_DIVTUNE=OFF
plugin=$host/bench/arm/plugin/libarmcount.so

# The largest image, in pixels, whose source and two destinations fit a board.
board_pixels=400000

for target in "${targets[@]}"; do
  tables=("${sizes[@]}" panels)
  board=""
  if [[ $target == x86-64 ]]; then
    dir=$host
    build armcount_harness "$dir" -S . -DZR_BUILD_DIVTUNE=OFF
    qemu=(qemu-x86_64)
  else
    dir=$out/$target-$build_type
    build armcount_harness "$dir" --preset "$target"
    qemu=(qemu-arm)
    board=$(sed -n 's/^MPS2_BOARD:[A-Z]*=//p' "$dir/CMakeCache.txt")
    if [[ -n $board ]]; then
      qemu=(qemu-system-arm -M "$board" -nographic -monitor none -serial none
        -semihosting-config enable=on,target=native)
      tables=()
      for size in "${sizes[@]}"; do
        ((${size%x*} * ${size#*x} <= board_pixels)) && tables+=("$size")
      done
    fi
  fi
  command -v "${qemu[0]}" >/dev/null || { echo "arm-count: needs ${qemu[0]} (Debian's qemu-user or qemu-system-arm)" >&2; exit 1; }
  for table in "${tables[@]}"; do
    counts=$dir/counts-$table.txt
    arguments=("$target/$build_type" "$counts" "$table")
    # A board takes the program as its kernel and the arguments as one
    # command line.
    if [[ -n $board ]]; then
      program=(-kernel ./armcount_harness -append "${arguments[*]}")
    else
      program=(./armcount_harness "${arguments[@]}")
    fi
    # An empty environment and a relative program name keep the guest's
    # stack, and with it the cache sets its spills fall in, the same on
    # every run and in every checkout.
    (cd "$dir/bench/arm" && env -i "$(command -v "${qemu[0]}")" "${qemu[@]:1}" -plugin "$plugin,out=$counts" \
      "${program[@]}")
  done
done
