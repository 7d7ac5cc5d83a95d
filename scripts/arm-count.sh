#!/usr/bin/env bash
# Counts what every blitter path costs, under QEMU with the project's
# counter (bench/arm): instructions, memory operations and the bus traffic of
# six data-cache classes (ARM920T, ARM926, Cortex-A7, Cortex-M7, Cortex-A15,
# x86-64 level 1), per pixel and as a multiple of memcpy of the same image in
# the same build; then quarter turns into framebuffers of panel pitches,
# against copying the same bytes row by row; or what a call costs on small
# and thin rectangles, against the goals each path is held to.
#
#   scripts/arm-count.sh [TABLE ...]
#
# A table is a size WxH (every path on a packed image of that size),
# `panels` (bands turned into framebuffers of panel pitches) or `rects`
# (many rectangles from 1x1 to 64x64 and thin bands, each on a call of its
# own, at pseudo-random places in an 800x480 framebuffer: instructions a
# call and a pixel of each path, its plain loop and memcpy row by row, each
# library path against its limit, and a summary table of all targets at the
# end). Without arguments: the ten common framebuffer sizes 320x240 480x272
# 640x480 800x480 1024x600 600x1024 1280x720 1024x1024 2048x256 256x2048,
# then panels; sizes alone are followed by panels too.
# ZR_ARMCOUNT_TARGETS picks targets (default: armv4t armel armhf armhf-neon
# thumb1 x86-64). Each but x86-64 is the preset of that name: the ARM Linux
# ones run under qemu-arm, the Cortex-M ones (cortex-m0plus, cortex-m4,
# cortex-m7) on their MPS2 board under qemu-system-arm, for the sizes that
# fit the board's 4 MiB of data memory (rects does; panels do not); x86-64
# is the host compiler under qemu-x86_64. ZR_ARMCOUNT_BUILD_TYPE picks the
# CMake build type (default Release, -O3; RelWithDebInfo is -O2, MinSizeRel
# -Os). Builds go to build/armcount/, CMAKE_BUILD_PARALLEL_LEVEL jobs at a
# time (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."

requested=("$@")
((${#requested[@]})) || requested=(320x240 480x272 640x480 800x480 1024x600 600x1024 1280x720 1024x1024 2048x256 256x2048)
[[ " ${requested[*]} " == *" panels "* || " ${requested[*]} " == *" rects "* ]] || requested+=(panels)
read -r -a targets <<<"${ZR_ARMCOUNT_TARGETS:-armv4t armel armhf armhf-neon thumb1 x86-64}"
build_type=${ZR_ARMCOUNT_BUILD_TYPE:-Release}
out=$PWD/build/armcount

# Builds TARGET in the build folder DIR, configured with the remaining arguments.
build() {
  local target=$1 dir=$2
  shift 2
  cmake "$@" -B "$dir" -DCMAKE_BUILD_TYPE="$build_type" -DBUILD_TESTING=OFF -DZR_BUILD_ARM_COUNTER=ON \
    >"$dir.log" 2>&1 && cmake --build "$dir" --target "$target" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >>"$dir.log" 2>&1 ||
    { tail -n 20 "$dir.log" >&2; echo "arm-count: building $target in $dir failed" >&2; exit 1; }
}

mkdir -p "$out"
summaries=()
host=$out/host-$build_type
build armcount "$host" -S . -DZR_BUILD_DIVTUNE=OFF
plugin=$host/bench/arm/plugin/libarmcount.so

# The largest image, in pixels, whose source and two destinations fit a board.
board_pixels=400000

for target in "${targets[@]}"; do
  tables=("${requested[@]}")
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
      for table in "${requested[@]}"; do
        case $table in
          rects) tables+=("$table") ;;
          panels) ;;
          *) ((${table%x*} * ${table#*x} <= board_pixels)) && tables+=("$table") ;;
        esac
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
      "${program[@]}") | tee "$dir/table-$table.txt"
    if [[ $table == rects ]]; then
      summaries+=("$dir/table-$table.txt")
    fi
  done
done

# The rects tables' summary rows, as two tables of every target: the
# goals met, and the instructions a call at a few sizes.
if ((${#summaries[@]})); then
  echo "## rects: for each goal, the sizes that meet it, and the worst call as a multiple of its limit"
  sed -n 's/^goals-heading //p' "${summaries[0]}"
  sed -n 's/^goals //p' "${summaries[@]}"
  echo
  echo "## rects: instructions a call, with the limit in brackets"
  sed -n 's/^calls-heading //p' "${summaries[0]}"
  sed -n 's/^calls //p' "${summaries[@]}"
fi
