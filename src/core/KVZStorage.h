#pragma once

#include <cstddef>

// A zero-filled block of memory that releases itself: the storage of a cloud's points. Large
// blocks are mapped straight from the system, aligned on huge pages and marked for them, so that
// filling a cloud of millions of points takes a few dozen page faults instead of thousands (a
// third of a large Trace was the kernel's, in small pages); small ones come from the heap.
class TKVZStorage {
public:
    TKVZStorage() = default;
    explicit TKVZStorage(std::size_t bytes); // raises std::bad_alloc
    ~TKVZStorage();

    TKVZStorage(TKVZStorage&& other) noexcept;
    TKVZStorage& operator=(TKVZStorage&& other) noexcept;
    TKVZStorage(const TKVZStorage&) = delete;
    TKVZStorage& operator=(const TKVZStorage&) = delete;

    void* Get() const { return Memory; }

private:
    void* Memory = nullptr;
    std::size_t Bytes = 0;
    bool Mapped = false;
};
