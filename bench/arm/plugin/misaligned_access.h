#pragma once

// The accesses that cores before ARMv6 cannot make: a halfword at an odd
// address, a word (or wider) at one off a multiple of 4. ARMv4T and ARMv5
// cores (ARM7TDMI, ARM920T, ARM926EJ-S) fault on them or, with alignment
// checking off, load a rotated word; ARMv6-M cores (Cortex-M0, M0+) always
// fault. QEMU's user mode makes them as ARMv7 does, so only a plugin that
// watches the accesses sees them.

#include <cstdint>

constexpr bool misalignedBeforeArmv6(std::uint64_t address, std::uint32_t bytes)
{
    return bytes >= 2 && address % (bytes >= 4 ? 4 : bytes) != 0;
}
