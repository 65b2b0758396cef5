#include "KVZStorage.h"

#include "KVZPlatform.h"

#ifdef DEMOBIVISTA_PAGE_MAPPING
#include <sys/mman.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>

#ifdef DEMOBIVISTA_PAGE_MAPPING
namespace {

// Blocks from this size on are mapped, in whole huge pages aligned on a huge page, so that the
// system can back them with huge pages; glibc would map most of them anyway, in small pages.
constexpr std::size_t MapThreshold = std::size_t{512} << 10;
constexpr std::size_t HugePage = std::size_t{2} << 20;

} // namespace
#endif

TKVZStorage::TKVZStorage(std::size_t bytes) : Bytes(bytes) {
#ifdef DEMOBIVISTA_PAGE_MAPPING
    if (bytes >= MapThreshold) {
        // Rounding up and the extra page must not wrap around.
        if (bytes > std::numeric_limits<std::size_t>::max() - 2 * HugePage)
            throw std::bad_alloc();
        const std::size_t size = (bytes + HugePage - 1) / HugePage * HugePage;
        // Map one huge page more than needed, then trim both ends to the aligned part.
        void* raw = mmap(nullptr, size + HugePage, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            throw std::bad_alloc();
        const auto start = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = (start + HugePage - 1) / HugePage * HugePage;
        if (aligned > start)
            munmap(raw, aligned - start);
        const std::uintptr_t end = start + size + HugePage;
        if (end > aligned + size)
            munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
        Memory = reinterpret_cast<void*>(aligned);
        Bytes = size;
        madvise(Memory, size, MADV_HUGEPAGE); // a hint; without it the pages are small
        Mapped = true;
        return;
    }
#endif
    // Where there is no page mapping, every block is a plain zero-filled allocation.
    Memory = std::calloc(bytes == 0 ? 1 : bytes, 1);
    if (Memory == nullptr)
        throw std::bad_alloc();
}

TKVZStorage::~TKVZStorage() {
#ifdef DEMOBIVISTA_PAGE_MAPPING
    if (Mapped) {
        munmap(Memory, Bytes);
        return;
    }
#endif
    std::free(Memory);
}

TKVZStorage::TKVZStorage(TKVZStorage&& other) noexcept
    : Memory(std::exchange(other.Memory, nullptr)), Bytes(std::exchange(other.Bytes, 0)),
      Mapped(std::exchange(other.Mapped, false)) {}

TKVZStorage& TKVZStorage::operator=(TKVZStorage&& other) noexcept {
    TKVZStorage released(std::move(*this));
    Memory = std::exchange(other.Memory, nullptr);
    Bytes = std::exchange(other.Bytes, 0);
    Mapped = std::exchange(other.Mapped, false);
    return *this;
}
