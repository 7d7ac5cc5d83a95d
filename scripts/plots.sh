#!/usr/bin/env bash
# Redraws the performance document's figures, docs/figures/*.svg, from the
# tools' output saved in docs/data/. With --count or --time, or where that
# output is missing, it runs the tools first and saves what they print there.
#
#   scripts/plots.sh [--count] [--time] [WxH ...]
#
# --count: scripts/arm-count.sh at Release, the rects table and whole frames
# of the sizes given (default: its ten framebuffer sizes), for the targets
# in ZR_ARMCOUNT_TARGETS (default: the ARM Linux builds, the Cortex-M boards
# and x86-64); each target's tables go to docs/data/armcount/TARGET/.
# --time: blit_bench from the bench preset, the fastest of three interleaved
# repetitions, into docs/data/x86/blit_bench.txt; ZR_BENCH_FILTER, a regular
# expression, picks the benchmarks (default: all).
# The figures are drawn by scripts/plots.py with /usr/bin/python3 and
# Debian's python3-matplotlib.
set -euo pipefail
cd "$(dirname "$0")/.."

count=false
time=false
frames=()
for argument; do
  case $argument in
    --count) count=true ;;
    --time) time=true ;;
    *x*) frames+=("$argument") ;;
    *) echo "usage: scripts/plots.sh [--count] [--time] [WxH ...]" >&2; exit 1 ;;
  esac
done
((${#frames[@]})) || frames=(320x240 480x272 640x480 800x480 1024x600 600x1024 1280x720 1024x1024 2048x256 256x2048)
data=docs/data
[[ -d $data/armcount ]] || count=true
[[ -f $data/x86/blit_bench.txt ]] || time=true

if $count; then
  read -r -a targets <<<"${ZR_ARMCOUNT_TARGETS:-armv4t armel armhf armhf-neon thumb1 cortex-m0plus cortex-m4 cortex-m7 x86-64}"
  started=$(mktemp)
  trap 'rm -f "$started"' EXIT
  ZR_ARMCOUNT_TARGETS="${targets[*]}" ZR_ARMCOUNT_BUILD_TYPE=Release scripts/arm-count.sh rects "${frames[@]}"
  for target in "${targets[@]}"; do
    built=build/armcount/$([[ $target == x86-64 ]] && echo host || echo "$target")-Release
    saved=$data/armcount/$target
    rm -rf "$saved"
    mkdir -p "$saved"
    # Only the tables this run wrote: the boards skip frames too large for them.
    for table in rects "${frames[@]}"; do
      for file in "$built/table-$table".{txt,csv}; do
        if [[ $file -nt $started ]]; then
          cp "$file" "$saved/"
        fi
      done
    done
  done
fi

if $time; then
  cmake --preset bench >/dev/null && cmake --build --preset bench --target blit_bench --parallel 4 >/dev/null
  flags=(--benchmark_min_time=0.05 --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true
    --benchmark_report_aggregates_only=true --ratio_statistic=min --benchmark_filter="${ZR_BENCH_FILTER:-.}")
  mkdir -p "$data/x86"
  { echo "\$ build/bench/bench/blit_bench ${flags[*]}" && build/bench/bench/blit_bench "${flags[@]}"; } \
    >"$data/x86/blit_bench.txt" 2>&1
fi

/usr/bin/python3 scripts/plots.py "$data" docs/figures
