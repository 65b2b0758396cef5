#pragma once

#include <cstddef>

// A zero-filled block of memory that releases itself. Large blocks are mapped straight from the
// system and marked for huge pages, so that filling a matrix of millions of elements takes a
// few hundred page faults instead of hundreds of thousands; small ones come from the heap.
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
