#!/usr/bin/env bash
# Installs what the tests need when it is missing, then builds every target
# and runs its whole test suite: the x86-64 host (with static analysis, then
# with GCC 11 and with Clang), 32-bit x86, 32-bit ARM (ARMv4T for
# ARM920T-class cores, soft float, hard float, and hard float with NEON for
# the blitter's vector moves, under qemu-arm; soft float and NEON again with
# GCC 11; and Thumb-1 code), Cortex-M0+, M4 and M7 firmware on QEMU's MPS2
# boards under qemu-system-arm, 32-bit big-endian PowerPC under qemu-ppc,
# the host under sanitizers, and the blitter's differential fuzzer for a
# minute. The host builds also run the blitter's suites under qemu-x86_64 on
# a processor without SSSE3.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each Debian package the tests need, with the command that shows it is
# there; "-" asks dpkg instead.
requirements=(
  "cmake cmake"
  "g++ g++"
  "googletest -"
  "g++-i686-linux-gnu i686-linux-gnu-g++"
  "g++-arm-linux-gnueabi arm-linux-gnueabi-g++"
  "g++-arm-linux-gnueabihf arm-linux-gnueabihf-g++"
  "g++-11 g++-11"
  "g++-11-arm-linux-gnueabi arm-linux-gnueabi-g++-11"
  "g++-11-arm-linux-gnueabihf arm-linux-gnueabihf-g++-11"
  "g++-powerpc-linux-gnu powerpc-linux-gnu-g++"
  "gcc-arm-none-eabi arm-none-eabi-g++"
  "libnewlib-arm-none-eabi -"
  "libstdc++-arm-none-eabi-newlib -"
  "qemu-system-arm qemu-system-arm"
  "qemu-user qemu-arm"
  "qemu-user qemu-ppc"
  "qemu-user qemu-x86_64"
  "pkgconf pkg-config"
  "clang clang++"
  "libclang-rt-dev -"
  "clang-tidy clang-tidy"
  "cppcheck cppcheck"
  "python3 python3"
)

installed() {
  if [[ $2 == - ]]; then
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
  else
    command -v "$2" >/dev/null
  fi
}

missing=()
for requirement in "${requirements[@]}"; do
  read -r package probe <<<"$requirement"
  installed "$package" "$probe" || missing+=("$package")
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

# i686 comes before host: the host suite compares its divtune with the 32-bit
# one. host comes before armv4t, whose suite tests the host's ARM counter plugin.
presets=(i686 host host-gcc11 host-clang armv4t armel armhf armhf-neon armel-gcc11 armhf-neon-gcc11
  thumb1 cortex-m0plus cortex-m4 cortex-m7 powerpc sanitize fuzz)
for preset in "${presets[@]}"; do
  echo "=== ${preset}"
  started=$SECONDS
  # --fresh: each build folder is configured from its preset alone, so that
  # options a user gave it by hand (-DBUILD_TESTING=OFF for a firmware build,
  # say) cannot turn tests off or change what they test. It costs a
  # preset's configure checks again, a few seconds; what is already built
  # stays built.
  cmake --preset "$preset" --fresh >/dev/null
  cmake --build --preset "$preset" --parallel "$(nproc)"
  ctest --preset "$preset" --parallel "$(nproc)"
  echo "=== ${preset}: built and tested in $((SECONDS - started)) s"
done
elapsed=$SECONDS
echo "=== all ${#presets[@]} presets passed their tests, in $((elapsed / 60)) min $((elapsed % 60)) s"
