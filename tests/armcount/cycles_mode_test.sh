#!/usr/bin/env bash
# `arm-count.sh cycles` refuses to start without a gem5 it can run, or with
# settings it cannot honour, with a message that names what is wrong, and
# before it builds anything: no gem5 runs here.
#
#   cycles_mode_test.sh path/to/scripts/arm-count.sh
set -u
script=$1
configs=$(mktemp -d)
trap 'rm -rf "$configs"' EXIT
mkdir -p "$configs/example/arm"
touch "$configs/example/arm/starter_se.py"
usable="GEM5=/bin/true GEM5_CONFIGS=$configs"

# Each case: the message expected | the environment | the arguments after
# `cycles`.
cases=(
  "cycles needs GEM5:||"
  "cycles needs GEM5_CONFIGS:|GEM5=/bin/true|"
  "GEM5=/nonexistent is not an executable file|GEM5=/nonexistent GEM5_CONFIGS=$configs|"
  "GEM5_CONFIGS=/ has no example/arm/starter_se.py|GEM5=/bin/true GEM5_CONFIGS=/|"
  "cycles: 640x is not WxH or WxH@P|$usable|640x"
  "in 640x480@479 the quarter turns' pitch P is less than the height H|$usable|640x480@479"
  "ZR_CYCLES_CPUS: no minor; it takes hpi o3|$usable ZR_CYCLES_CPUS=minor|"
  "cycles: gem5 runs ARM programs; x86-64|$usable ZR_ARMCOUNT_TARGETS=x86-64|"
)

failures=0
for case in "${cases[@]}"; do
  IFS='|' read -r message settings arguments <<<"$case"
  read -r -a settings <<<"$settings"
  read -r -a arguments <<<"$arguments"
  if output=$(env -u GEM5 -u GEM5_CONFIGS -u ZR_ARMCOUNT_TARGETS -u ZR_CYCLES_CPUS "${settings[@]}" \
    bash "$script" cycles "${arguments[@]}" 2>&1); then
    echo "FAIL: started with ${settings[*]} cycles ${arguments[*]}"
    failures=$((failures + 1))
  elif [[ $output != *"$message"* ]]; then
    echo "FAIL: with ${settings[*]} cycles ${arguments[*]}: wanted \"$message\", got \"$output\""
    failures=$((failures + 1))
  fi
done
echo "$((${#cases[@]} - failures)) passed, $failures failed"
((failures == 0))
