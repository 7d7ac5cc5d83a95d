// alignment_check: a QEMU plugin that ends the run at the first access that
// a core before ARMv6 cannot make (misaligned_access.h), naming the access,
// its data address and the instruction that made it, with exit status 86.
//
//   qemu-arm -plugin libalignment_check.so PROGRAM ...
//
// QEMU's user mode makes such an access as ARMv7 does, so a program built
// for ARMv4T or ARMv5 that makes one passes there and fails on its core;
// under this plugin it fails here too. It has no other dependency than
// qemu_plugin.h, so a cross build compiles it with the host compiler alone.

#include "misaligned_access.h"
#include "qemu_plugin.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#define ALIGNMENT_CHECK_EXPORT extern "C" __attribute__((visibility("default")))

ALIGNMENT_CHECK_EXPORT const int qemu_plugin_version = 1;

namespace {

constexpr int kMisalignedStatus = 86;

// The function each translated instruction lies in, by address, for the
// report; null where the program's symbols do not say. The suites it checks
// run on one thread, which makes every callback.
std::unordered_map<std::uint64_t, const char*> functions;

void onMemoryAccess(unsigned int, qemu_plugin_meminfo_t info, std::uint64_t address, void* instruction)
{
    const std::uint32_t bytes = 1u << qemu_plugin_mem_size_shift(info);
    if (!misalignedBeforeArmv6(address, bytes))
        return;
    const auto at = std::uint64_t(reinterpret_cast<std::uintptr_t>(instruction));
    const auto found = functions.find(at);
    const char* const function = found != functions.end() ? found->second : nullptr;
    // qemu_plugin_outs writes only with -d plugin: this goes to stderr itself.
    std::fprintf(stderr,
        "alignment_check: a %" PRIu32 "-byte %s at 0x%" PRIx64 " by the instruction at 0x%" PRIx64
        " (in %s), which cores before ARMv6 cannot make\n",
        bytes, qemu_plugin_mem_is_store(info) ? "store" : "load", address, at,
        function != nullptr ? function : "an unnamed function");
    std::fflush(stderr);
    std::_Exit(kMisalignedStatus);
}

void onTranslate(qemu_plugin_id_t, qemu_plugin_tb* tb)
{
    for (std::size_t i = 0; i < qemu_plugin_tb_n_insns(tb); ++i) {
        qemu_plugin_insn* const insn = qemu_plugin_tb_get_insn(tb, i);
        const std::uint64_t at = qemu_plugin_insn_vaddr(insn);
        functions.emplace(at, qemu_plugin_insn_symbol(insn));
        qemu_plugin_register_vcpu_mem_cb(insn, onMemoryAccess, QEMU_PLUGIN_CB_NO_REGS, QEMU_PLUGIN_MEM_RW,
            reinterpret_cast<void*>(std::uintptr_t(at)));
    }
}

}   // namespace

ALIGNMENT_CHECK_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t*, int, char**)
{
    qemu_plugin_register_vcpu_tb_trans_cb(id, onTranslate);
    return 0;
}
