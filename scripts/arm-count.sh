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
# -Os). Builds go to build/armcount/ (ZR_ARMCOUNT_OUT names another folder),
# CMAKE_BUILD_PARALLEL_LEVEL jobs at a time (default: one per core), and
# each table to build/armcount/TARGET-TYPE/table-TABLE.txt, with its values
# in table-TABLE.csv beside it. ZR_ARMCOUNT_CMAKE_ARGS adds options to every
# build's configure, -DZR_BLITTER_STACK_BUFFER=OFF say; give such builds a
# folder of their own, since the options stay in its cache.
#
#   GEM5=.../build/ARM/gem5.opt GEM5_CONFIGS=.../configs scripts/arm-count.sh cycles [WxH[@P] ...]
#
# The cycles mode: what the counts cannot show (misses in flight, the
# prefetcher, DRAM), from gem5's ARM core models, cycle by cycle, in its
# syscall-emulation mode through GEM5_CONFIGS/example/arm/starter_se.py at
# 1 GHz with DDR3-1600: hpi, in order and dual issue like a Cortex-A53
# (32 KiB 4-way L1d, 4 misses in flight, a stride prefetcher, 1 MiB L2),
# and o3, out of order like a Cortex-A15 (32 KiB 2-way L1d, 1 MiB L2).
# GEM5 must run static 32-bit ARM Linux programs. The program is
# bench/arm/cycles_harness.cpp, built for each of ZR_ARMCOUNT_TARGETS
# (default here: armel armhf armhf-neon; ARM Linux presets only) at
# ZR_ARMCOUNT_BUILD_TYPE as above. Its operations (ZR_CYCLES_OPS, default
# all): memcpy of the image, rot90 and rot270 (blit, the whole image as one
# tile), rot180, rows (ROT_0 into a pitch of W + 16) and loop90 (a plain
# per-pixel quarter turn built at -O2). WxH@P turns into rows P pixels
# apart, P >= H, as into a framebuffer (default sizes: 640x480 1024x600
# 1024x1024). ZR_CYCLES_CPUS picks models (default: hpi o3). Each operation
# runs twice, with 0 and 1 calls after a warm-up call, and checks its
# result against the tests' model; the difference of the two runs'
# system.cpu_cluster.cpus.numCycles is one warm call. It prints, per build
# and model, a markdown table of cycles a pixel and the multiple of
# memcpy's. ZR_CYCLES_JOBS runs go side by side (default: one per core, at
# most one per 3 GiB of available memory, since a run takes about 2 GB);
# their outputs stay in build/armcount/cycles/.
set -euo pipefail
# The output folder as an absolute path, from where the script was started:
# QEMU loads the counter's plugin from it while running in another folder.
out=$(realpath -m "${ZR_ARMCOUNT_OUT:-$(dirname "$0")/../build/armcount}")
cd "$(dirname "$0")/.."

build_type=${ZR_ARMCOUNT_BUILD_TYPE:-Release}
read -r -a extra_options <<<"${ZR_ARMCOUNT_CMAKE_ARGS:-}"

die() {
  echo "arm-count: $*" >&2
  exit 1
}

# Builds TARGET in the build folder DIR, configured with the remaining arguments.
build() {
  local target=$1 dir=$2
  shift 2
  cmake "$@" "${extra_options[@]}" -B "$dir" -DCMAKE_BUILD_TYPE="$build_type" -DBUILD_TESTING=OFF -DZR_BUILD_ARM_COUNTER=ON \
    >"$dir.log" 2>&1 && cmake --build "$dir" --target "$target" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >>"$dir.log" 2>&1 ||
    { tail -n 20 "$dir.log" >&2; die "building $target in $dir failed"; }
}

# The cycles mode: bench/arm/cycles_harness.cpp's operations, each run on
# gem5's core models by starter_se.py, whose memory is DDR3-1600.
declare -A cycles_labels=([memcpy]=memcpy [rot90]="ROT_90" [rot270]="ROT_270" [rot180]="ROT_180"
  [rows]="ROT_0 pitch w+16" [loop90]="plain loop ROT_90")
cycles_operations="memcpy rot90 rot270 rot180 rows loop90"
cycles_models="hpi o3"

check_gem5() {
  [[ -n ${GEM5:-} ]] || die "cycles needs GEM5: the path of a gem5 built for ARM, such as gem5/build/ARM/gem5.opt"
  [[ -n ${GEM5_CONFIGS:-} ]] || die "cycles needs GEM5_CONFIGS: that gem5's configs folder, such as gem5/configs"
  [[ -f $GEM5 && -x $GEM5 ]] || die "GEM5=$GEM5 is not an executable file"
  [[ -f $GEM5_CONFIGS/example/arm/starter_se.py ]] || die "GEM5_CONFIGS=$GEM5_CONFIGS has no example/arm/starter_se.py"
}

# Fails unless every word of LIST, a setting named NAME, is one of ALLOWED.
check_words() {
  local name=$1 list=$2 allowed=$3 word
  for word in $list; do
    [[ " $allowed " == *" $word "* ]] || die "$name: no $word; it takes $allowed"
  done
}

check_cycles_size() {
  [[ $1 =~ ^([1-9][0-9]*)x([1-9][0-9]*)(@([1-9][0-9]*))?$ ]] || die "cycles: $1 is not WxH or WxH@P"
  [[ -z ${BASH_REMATCH[4]} ]] || ((BASH_REMATCH[4] >= BASH_REMATCH[2])) ||
    die "cycles: in $1 the quarter turns' pitch P is less than the height H"
}

# One job per core, and at most one per 3 GiB of available memory: a gem5
# run takes about 2 GB.
cycles_jobs() {
  local cores memory
  cores=$(nproc)
  memory=$(awk '$1 == "MemAvailable:" { print int($2 / (3 * 1024 * 1024)) }' /proc/meminfo)
  ((memory < cores)) && cores=$memory
  echo $((cores < 1 ? 1 : cores))
}

# Runs the harness in DIR on gem5's core MODEL: OPERATION on SIZE, warmed up
# and then called REPEATS times more. Leaves the core's simulated cycles in
# RUN/cycles, or why there are none in RUN/failed.
gem5_run() {
  local dir=$1 model=$2 size=$3 operation=$4 repeats=$5 run=$6
  rm -rf "$run"
  mkdir -p "$run"
  # A relative program name keeps the guest's stack the same in every
  # checkout; gem5's guests start with an empty environment.
  (cd "$dir" && "$GEM5" -q -d "$run" "$GEM5_CONFIGS/example/arm/starter_se.py" --cpu "$model" --cpu-freq 1GHz \
    "./cycles_harness $operation $size $repeats") >"$run/log" 2>&1 || true
  rm -f "$run/config.json" "$run/citations.bib"
  if ! grep -q 'exiting with last active thread context (0)' "$run/log"; then
    tail -n 2 "$run/log" >"$run/failed"
  elif ! awk '$1 == "system.cpu_cluster.cpus.numCycles" { print $2; found = 1 } END { exit !found }' \
    "$run/stats.txt" >"$run/cycles" 2>/dev/null; then
    echo "no system.cpu_cluster.cpus.numCycles in $run/stats.txt" >"$run/failed"
  fi
}

# One warm call's cycles of the runs RUN-0 and RUN-1, which made 0 and 1
# calls after the warm-up; nothing where either failed.
warm_cycles() {
  [[ -f $1-0/failed || -f $1-1/failed ]] || echo $(($(<"$1-1/cycles") - $(<"$1-0/cycles")))
}

# Prints the markdown table of one build, TITLE, on one model, whose runs
# are in RUNS: for each of the SIZEs, each of the OPERATIONS' cycles a pixel
# of one warm call, and that as a multiple of memcpy's.
cycles_table() {
  local title=$1 model=$2 runs=$3 operations=$4 size height operation cells cycles base
  shift 4
  echo "## $title on gem5's $model at 1 GHz: cycles a pixel of one warm call (x memcpy's)"
  cells="| size |"
  for operation in $operations; do cells+=" ${cycles_labels[$operation]} |"; done
  echo "$cells"
  cells="|---|"
  for operation in $operations; do cells+="---:|"; done
  echo "$cells"
  for size in "$@"; do
    height=${size#*x}
    base=""
    if [[ " $operations " == *" memcpy "* ]]; then base=$(warm_cycles "$runs/$model/$size/memcpy"); fi
    cells="| $size |"
    for operation in $operations; do
      cycles=$(warm_cycles "$runs/$model/$size/$operation")
      cells+=$(awk -v cycles="$cycles" -v pixels=$((${size%%x*} * ${height%@*})) \
        -v base="$([[ $operation == memcpy ]] || echo "$base")" 'BEGIN {
        if (cycles == "") { printf " failed |"; exit }
        printf " %.2f", cycles / pixels
        if (base != "") printf " (%.2f)", cycles / base
        printf " |"
      }')
    done
    echo "$cells"
  done
  echo
}

# The cycles mode: builds the harness for each ARM Linux target, runs every
# model, size and operation on gem5 with 0 and 1 calls after the warm-up, up
# to ZR_CYCLES_JOBS runs side by side, and prints a table per build and model.
count_cycles() {
  check_gem5
  local sizes=("$@") targets models operations parallel target model size operation repeats dir run planned=()
  ((${#sizes[@]})) || sizes=(640x480 1024x600 1024x1024)
  for size in "${sizes[@]}"; do check_cycles_size "$size"; done
  read -r -a targets <<<"${ZR_ARMCOUNT_TARGETS:-armel armhf armhf-neon}"
  models=${ZR_CYCLES_CPUS:-$cycles_models}
  operations=${ZR_CYCLES_OPS:-$cycles_operations}
  check_words ZR_CYCLES_CPUS "$models" "$cycles_models"
  check_words ZR_CYCLES_OPS "$operations" "$cycles_operations"
  parallel=${ZR_CYCLES_JOBS:-$(cycles_jobs)}
  [[ $parallel =~ ^[1-9][0-9]*$ ]] || die "ZR_CYCLES_JOBS=$parallel is not a count of runs"
  for target in "${targets[@]}"; do
    case $target in
      x86-64) die "cycles: gem5 runs ARM programs; x86-64 is timed by bench/blit_bench.cpp" ;;
      cortex-m*) die "cycles: $target builds a board's firmware; gem5's syscall-emulation mode runs Linux programs" ;;
    esac
  done
  mkdir -p "$out"
  for target in "${targets[@]}"; do
    build cycles_harness "$out/$target-$build_type" --preset "$target"
  done
  for target in "${targets[@]}"; do
    dir=$out/$target-$build_type
    for model in $models; do
      for size in "${sizes[@]}"; do
        for operation in $operations; do
          for repeats in 0 1; do
            while (($(jobs -rp | wc -l) >= parallel)); do wait -n || true; done
            run=$out/cycles/$target-$build_type/$model/$size/$operation-$repeats
            planned+=("$run")
            gem5_run "$dir/bench/arm" "$model" "$size" "$operation" "$repeats" "$run" &
          done
        done
      done
    done
  done
  wait
  for target in "${targets[@]}"; do
    for model in $models; do
      cycles_table "$target/$build_type" "$model" "$out/cycles/$target-$build_type" "$operations" "${sizes[@]}"
    done
  done
  local failed=0
  for run in "${planned[@]}"; do
    [[ -f $run/failed ]] || continue
    echo "arm-count: the gem5 run in $run failed: $(tr '\n' ' ' <"$run/failed")" >&2
    failed=1
  done
  return $failed
}

if [[ ${1:-} == cycles ]]; then
  shift
  count_cycles "$@"
  exit
fi

requested=("$@")
((${#requested[@]})) || requested=(320x240 480x272 640x480 800x480 1024x600 600x1024 1280x720 1024x1024 2048x256 256x2048)
[[ " ${requested[*]} " == *" panels "* || " ${requested[*]} " == *" rects "* ]] || requested+=(panels)
read -r -a targets <<<"${ZR_ARMCOUNT_TARGETS:-armv4t armel armhf armhf-neon thumb1 x86-64}"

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
    # every run and in every checkout. The harness's csv, lines go to
    # table-TABLE.csv, the rest to table-TABLE.txt.
    (cd "$dir/bench/arm" && env -i "$(command -v "${qemu[0]}")" "${qemu[@]:1}" -plugin "$plugin,out=$counts" \
      "${program[@]}") | awk -v csv="$dir/table-$table.csv" '/^csv,/ { print substr($0, 5) > csv; next } 1' |
      tee "$dir/table-$table.txt"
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
