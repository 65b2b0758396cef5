#pragma once

// TExtended: the x87 80-bit format (64-bit significand, 15-bit exponent), rounded to nearest
// even. On x86 with an 80-bit long double it is long double itself; everywhere else, or with
// DEMOBIVISTA_SOFT_EXTENDED, it is TSoftExtended, which computes the same bits in integers
// (KVZPlatform.h makes the choice).

#include "KVZExtendedBits.h"
#include "KVZPlatform.h"
#include "KVZSoftExtended.h"

#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstring>

#ifdef DEMOBIVISTA_X87_EXTENDED

using TExtended = long double;

inline TExtendedBits BitsOf(TExtended value) {
    TExtendedBits bits;
    std::memcpy(&bits.Significand, &value, 8);
    std::memcpy(&bits.SignExponent, reinterpret_cast<const char*>(&value) + 8, 2);
    return bits;
}

inline TExtended FromBits(const TExtendedBits& bits) {
    TExtended value = 0;
    std::memcpy(&value, &bits.Significand, 8);
    std::memcpy(reinterpret_cast<char*>(&value) + 8, &bits.SignExponent, 2);
    return value;
}

#else

using TExtended = TSoftExtended;

inline TExtendedBits BitsOf(TExtended value) {
    return value.Bits;
}

inline TExtended FromBits(const TExtendedBits& bits) {
    return TSoftExtended::FromBits(bits);
}

#endif

// The functions of <cmath> that the core applies to its 80-bit values, for exactly long double
// (std's) and the own type (its friends, found by argument-dependent lookup). Any other type is
// refused: a double would otherwise be widened silently, and an unqualified call on a long
// double could reach the C library's double function, which would narrow it.
template <class T>
concept CExtendedFloat = std::same_as<T, long double> || std::same_as<T, TSoftExtended>;

template <CExtendedFloat T> constexpr T ExtendedAbs(T x) {
    using std::fabs;
    return fabs(x);
}
template <CExtendedFloat T> inline T ExtendedSqrt(T x) {
    using std::sqrt;
    return sqrt(x);
}
template <CExtendedFloat T> constexpr bool ExtendedIsNaN(T x) {
    using std::isnan;
    return isnan(x);
}
template <CExtendedFloat T> constexpr bool ExtendedIsInf(T x) {
    using std::isinf;
    return isinf(x);
}
template <CExtendedFloat T> constexpr bool ExtendedIsFinite(T x) {
    using std::isfinite;
    return isfinite(x);
}
template <CExtendedFloat T> constexpr bool ExtendedSignBit(T x) {
    using std::signbit;
    return signbit(x);
}

// For its lifetime, the x87 computes with a 64-bit significand, rounds to nearest and masks its
// exceptions, whatever the thread had set (a Windows thread may start at 53 bits); then what
// was there is put back. Each public function of the core that computes in TExtended holds one.
// Where TExtended is the core's own type there is nothing to set.
class TExtendedPrecision {
public:
#ifdef DEMOBIVISTA_X87_EXTENDED
    TExtendedPrecision() {
        __asm__ volatile("fnstcw %0" : "=m"(Found));
        if ((Found & Fields) != Wanted) [[unlikely]] {
            const std::uint16_t wanted = static_cast<std::uint16_t>((Found & ~Fields) | Wanted);
            __asm__ volatile("fldcw %0" : : "m"(wanted) : "memory");
            Changed = true;
        }
    }
    ~TExtendedPrecision() {
        if (Changed) [[unlikely]] {
            __asm__ volatile("fldcw %0" : : "m"(Found) : "memory");
        }
    }
#else
    TExtendedPrecision() {}
    ~TExtendedPrecision() {}
#endif
    TExtendedPrecision(const TExtendedPrecision&) = delete;
    TExtendedPrecision& operator=(const TExtendedPrecision&) = delete;

#ifdef DEMOBIVISTA_X87_EXTENDED
private:
    static constexpr std::uint16_t Fields = 0x0F3F; // precision, rounding, exception masks
    static constexpr std::uint16_t Wanted = 0x033F; // 64 bits, to nearest, all masked
    std::uint16_t Found = 0;
    bool Changed = false;
#endif
};

// The value sig * 2^(exponent - 127), with bit 127 of sig set, rounded once to nearest even.
inline TExtended RoundToExtended(bool negative, int exponent, TUInt128 sig) {
    return FromBits(KVZExtendedBits::Round(negative, exponent, sig));
}
