#!/usr/bin/env bash
# Installs what the tests need when it is missing, then builds every target
# and runs its whole test suite: the x86-64 host, 32-bit x86, 32-bit ARM
# (soft and hard float, under qemu-arm) and the host under sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."

# "command or file that must exist" and the Debian package that brings it.
requirements=(
  "cmake cmake"
  "g++ g++"
  "/usr/src/googletest/CMakeLists.txt googletest"
  "i686-linux-gnu-g++ g++-i686-linux-gnu"
  "arm-linux-gnueabi-g++ g++-arm-linux-gnueabi"
  "arm-linux-gnueabihf-g++ g++-arm-linux-gnueabihf"
  "qemu-arm qemu-user"
)

missing=()
for requirement in "${requirements[@]}"; do
  read -r thing package <<<"$requirement"
  if [[ $thing == /* ]]; then [[ -e $thing ]] && continue; else command -v "$thing" >/dev/null && continue; fi
  missing+=("$package")
done

if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    echo "Installing missing packages: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "The tests need these Debian packages, which are not installed: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    echo "Then run this script again." >&2
    exit 1
  fi
fi

# i686 comes before host: the host suite compares its divtune with the 32-bit one.
for preset in i686 host armel armhf sanitize; do
  echo "=== ${preset}"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --parallel "$(nproc)"
  ctest --preset "$preset" --parallel "$(nproc)"
done
