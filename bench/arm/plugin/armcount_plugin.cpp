// armcount: a QEMU plugin that counts what the guest executes between its
// calls of armcount_begin() and armcount_end(): instructions, loads and
// stores with their bytes, the accesses that cores before ARMv6 cannot make
// (misaligned_access.h), and the traffic of each data-cache class in
// cache_model.h. Each such window appends one line of key=value counts to
// the file given as out=FILE.
//
//   qemu-arm -plugin libarmcount.so,out=FILE PROGRAM ...
//
// It works the same under qemu-x86_64, and under qemu-system-arm for a
// program loaded with -kernel.
//
// The markers are found by their symbols, so PROGRAM must keep its symbol
// table. Instructions are counted a translated block at a time: a window
// holds everything after the block that enters armcount_begin, up to and
// including the block that enters armcount_end.

#include "cache_model.h"
#include "misaligned_access.h"
#include "qemu_plugin.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#define ARMCOUNT_EXPORT extern "C" __attribute__((visibility("default")))

ARMCOUNT_EXPORT const int qemu_plugin_version = 1;

namespace {

struct MemoryCounts {
    std::uint64_t loads = 0, stores = 0, loadBytes = 0, storeBytes = 0, unaligned = 0;
};

// The guest runs on one vCPU thread, which makes every callback.
std::uint64_t executed = 0;   // guest instructions since the start, added inline per block
std::uint64_t executedAtBegin = 0;
bool counting = false;
MemoryCounts memory;
std::vector<CacheModel> caches;   // one per entry of kCacheClasses
std::FILE* out = nullptr;

void beginWindow(unsigned int, void*)
{
    executedAtBegin = executed;
    memory = MemoryCounts {};
    for (CacheModel& cache : caches)
        cache.startCount();
    counting = true;
}

void endWindow(unsigned int, void*)
{
    if (!counting)
        return;
    counting = false;
    std::fprintf(out,
        "insns=%" PRIu64 " loads=%" PRIu64 " stores=%" PRIu64 " load_bytes=%" PRIu64 " store_bytes=%" PRIu64
        " unaligned=%" PRIu64,
        executed - executedAtBegin, memory.loads, memory.stores, memory.loadBytes, memory.storeBytes,
        memory.unaligned);
    for (unsigned i = 0; i < kCacheClassCount; ++i) {
        const CacheTraffic& traffic = caches[i].traffic();
        const char* const key = kCacheClasses[i].key;
        std::fprintf(out, " %s_fills=%" PRIu64 " %s_writebacks=%" PRIu64 " %s_bus_writes=%" PRIu64, key,
            traffic.fills, key, traffic.writebacks, key, traffic.busWrites);
    }
    std::fprintf(out, "\n");
    std::fflush(out);
}

void onMemoryAccess(unsigned int, qemu_plugin_meminfo_t info, std::uint64_t address, void*)
{
    if (!counting)
        return;
    const std::uint32_t bytes = 1u << qemu_plugin_mem_size_shift(info);
    const bool store = qemu_plugin_mem_is_store(info);
    if (store) {
        ++memory.stores;
        memory.storeBytes += bytes;
    } else {
        ++memory.loads;
        memory.loadBytes += bytes;
    }
    memory.unaligned += misalignedBeforeArmv6(address, bytes);
    for (CacheModel& cache : caches)
        cache.access(address, bytes, store);
}

bool isSymbol(qemu_plugin_insn* insn, const char* name)
{
    const char* symbol = qemu_plugin_insn_symbol(insn);
    return symbol != nullptr && std::strcmp(symbol, name) == 0;
}

void onTranslate(qemu_plugin_id_t, qemu_plugin_tb* tb)
{
    const std::size_t instructions = qemu_plugin_tb_n_insns(tb);
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &executed, instructions);
    // A marker is a leaf without branches: one block, entered at its start.
    qemu_plugin_insn* first = qemu_plugin_tb_get_insn(tb, 0);
    if (isSymbol(first, "armcount_begin"))
        qemu_plugin_register_vcpu_insn_exec_cb(first, beginWindow, QEMU_PLUGIN_CB_NO_REGS, nullptr);
    else if (isSymbol(first, "armcount_end"))
        qemu_plugin_register_vcpu_insn_exec_cb(first, endWindow, QEMU_PLUGIN_CB_NO_REGS, nullptr);
    for (std::size_t i = 0; i < instructions; ++i)
        qemu_plugin_register_vcpu_mem_cb(qemu_plugin_tb_get_insn(tb, i), onMemoryAccess,
            QEMU_PLUGIN_CB_NO_REGS, QEMU_PLUGIN_MEM_RW, nullptr);
}

void onExit(qemu_plugin_id_t, void*)
{
    std::fclose(out);
}

}   // namespace

ARMCOUNT_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t*, int argc, char** argv)
{
    const char* path = nullptr;
    for (int i = 0; i < argc; ++i)
        if (std::strncmp(argv[i], "out=", 4) == 0)
            path = argv[i] + 4;
    if (path == nullptr) {
        qemu_plugin_outs("armcount: needs out=FILE\n");
        return -1;
    }
    out = std::fopen(path, "w");
    if (out == nullptr) {
        qemu_plugin_outs("armcount: cannot write the out= file\n");
        return -1;
    }
    for (const CacheClass& cacheClass : kCacheClasses)
        caches.emplace_back(cacheClass.geometry);
    qemu_plugin_register_vcpu_tb_trans_cb(id, onTranslate);
    qemu_plugin_register_atexit_cb(id, onExit, nullptr);
    return 0;
}
