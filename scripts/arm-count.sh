#!/usr/bin/env bash
# Counts what every blitter path costs on 32-bit ARM, under qemu-arm with the
# project's counter (bench/arm): instructions, memory operations and the bus
# traffic of an ARM9-class and a Cortex-A-class data cache, per pixel and as
# a multiple of memcpy of the same image in the same build.
#
#   scripts/arm-count.sh [WxH ...]            (default: 320x240 640x480)
#
# ZR_ARMCOUNT_TARGETS picks presets (default: armv4t armel armhf armhf-neon),
# ZR_ARMCOUNT_BUILD_TYPE the CMake build type (default Release, -O3;
# RelWithDebInfo is -O2, MinSizeRel -Os). Builds go to build/armcount/.
set -euo pipefail
cd "$(dirname "$0")/.."

sizes=("$@")
((${#sizes[@]})) || sizes=(320x240 640x480)
read -r -a targets <<<"${ZR_ARMCOUNT_TARGETS:-armv4t armel armhf armhf-neon}"
build_type=${ZR_ARMCOUNT_BUILD_TYPE:-Release}
out=$PWD/build/armcount
qemu=$(command -v qemu-arm) || { echo "arm-count: needs qemu-arm (Debian's qemu-user)" >&2; exit 1; }

# Builds TARGET in the build folder DIR, configured with the remaining arguments.
build() {
  local target=$1 dir=$2
  shift 2
  cmake "$@" -B "$dir" -DCMAKE_BUILD_TYPE="$build_type" -DBUILD_TESTING=OFF -DZR_BUILD_ARM_COUNTER=ON \
    >"$dir.log" 2>&1 && cmake --build "$dir" --target "$target" --parallel >>"$dir.log" 2>&1 ||
    { tail -n 20 "$dir.log" >&2; echo "arm-count: building $target in $dir failed" >&2; exit 1; }
}

mkdir -p "$out"
build armcount "$out/plugin" -S . -DZR_BUILD_DIVTUNE=OFF
plugin=$out/plugin/bench/arm/plugin/libarmcount.so

for target in "${targets[@]}"; do
  dir=$out/$target-$build_type
  build armcount_harness "$dir" --preset "$target"
  for size in "${sizes[@]}"; do
    counts=$dir/counts-$size.txt
    # An empty environment and a relative program name keep the guest's
    # stack, and with it the cache sets its spills fall in, the same on
    # every run and in every checkout.
    (cd "$dir/bench/arm" && env -i "$qemu" -plugin "$plugin,out=$counts" \
      ./armcount_harness "$target ($build_type)" "${size%x*}" "${size#*x}" "$counts")
  done
done
