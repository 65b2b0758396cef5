/*
 * Tests points against an axis-aligned ellipse and manages the single block in which a cloud keeps
 * its points. Growth goes through Reserve, which carries the points over as raw bytes, hence the
 * compile-time check. Size counts live points and Capacity the room in Block, so a moved-from or
 * cleared cloud has both at zero.
 */
#include "KVZModel.h"

#include "KVZFloat.h"

#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

static_assert(std::is_trivially_copyable_v<TKVZPoint>, "points are copied as bytes");

bool InEllipse(const TKVZEllipse& ellipse, const TKVZPoint& point) {
    const TExtendedPrecision precision;
    const TExtended dx = static_cast<TExtended>(point.X) - ellipse.Center.X;
    const TExtended dy = static_cast<TExtended>(point.Y) - ellipse.Center.Y;
    const TExtended minor = ellipse.Minor;
    const TExtended major = ellipse.Major;
    // With Minor 3 and Major 5, a point 3 right of the centre gives 9/9 + 0 = 1, still inside.
    const TExtended xTerm = FloatDivide(dx * dx, minor * minor);
    const TExtended yTerm = FloatDivide(dy * dy, major * major);
    return xTerm + yTerm <= 1;
}

TKVZCloud::TKVZCloud(const TKVZCloud& other) {
    Reserve(other.Size);
    if (other.Size != 0)
        std::memcpy(Points(), other.Points(), other.Size * sizeof(TKVZPoint));
    Size = other.Size;
}

TKVZCloud& TKVZCloud::operator=(const TKVZCloud& other) {
    if (&other != this) {
        // The copy is built first, so an allocation that fails leaves this cloud as it was.
        TKVZCloud copy(other);
        *this = std::move(copy);
    }
    return *this;
}

TKVZCloud::TKVZCloud(TKVZCloud&& other) noexcept
    : Block(std::move(other.Block)), Size(std::exchange(other.Size, 0)),
      Capacity(std::exchange(other.Capacity, 0)) {}

TKVZCloud& TKVZCloud::operator=(TKVZCloud&& other) noexcept {
    Block = std::move(other.Block);
    Size = std::exchange(other.Size, 0);
    Capacity = std::exchange(other.Capacity, 0);
    return *this;
}

void TKVZCloud::Clear() {
    Block = TKVZStorage();
    Size = 0;
    Capacity = 0;
}

void TKVZCloud::Reserve(std::size_t count) {
    if (count <= Capacity)
        return;
    // Beyond this count the byte size would wrap and ask for too small a block.
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(TKVZPoint))
        throw std::bad_alloc();
    TKVZStorage block(count * sizeof(TKVZPoint));
    if (Size != 0)
        std::memcpy(block.Get(), Points(), Size * sizeof(TKVZPoint));
    Block = std::move(block);
    Capacity = count;
}
