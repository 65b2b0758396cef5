#include "KVZStorage.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>
#include <utility>

namespace {

// From the size of one huge page on, a block is mapped; glibc would map most of these anyway,
// one small page at a time.
constexpr std::size_t MapThreshold = std::size_t{2} << 20;

} // namespace

TKVZStorage::TKVZStorage(std::size_t bytes) : Bytes(bytes) {
    if (bytes >= MapThreshold) {
        void* memory =
            mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            throw std::bad_alloc();
        madvise(memory, bytes, MADV_HUGEPAGE); // a hint; without it the pages are small
        Memory = memory;
        Mapped = true;
        return;
    }
    Memory = std::calloc(bytes == 0 ? 1 : bytes, 1);
    if (Memory == nullptr)
        throw std::bad_alloc();
}

TKVZStorage::~TKVZStorage() {
    if (Mapped)
        munmap(Memory, Bytes);
    else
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
