// The core's own 80-bit type against the x87 on raw bit patterns: every operation, the
// comparisons and the conversions, bit for bit.
#include "FuzzInput.h"
#include "KVZExtended.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64

namespace {

// The encodings that arithmetic produces: the explicit integer bit set exactly when the
// exponent field is not zero.
TExtendedBits Canonical(std::uint64_t significand, std::uint16_t signExponent) {
    constexpr std::uint64_t Top = std::uint64_t{1} << 63;
    significand = (signExponent & 0x7FFF) != 0 ? significand | Top : significand & ~Top;
    return {significand, signExponent};
}

long double Hard(const TExtendedBits& bits) {
    long double value = 0;
    std::memcpy(&value, &bits.Significand, 8);
    std::memcpy(reinterpret_cast<char*>(&value) + 8, &bits.SignExponent, 2);
    return value;
}

TExtendedBits BitsOfHard(long double value) {
    TExtendedBits bits;
    std::memcpy(&bits.Significand, &value, 8);
    std::memcpy(&bits.SignExponent, reinterpret_cast<const char*>(&value) + 8, 2);
    return bits;
}

[[noreturn]] void Fail(const char* what, const TExtendedBits& a, const TExtendedBits& b,
                       const TExtendedBits& soft, const TExtendedBits& hard) {
    std::fprintf(stderr,
                 "%s of %04X:%016llX and %04X:%016llX: %04X:%016llX, the x87 %04X:%016llX\n", what,
                 a.SignExponent, static_cast<unsigned long long>(a.Significand), b.SignExponent,
                 static_cast<unsigned long long>(b.Significand), soft.SignExponent,
                 static_cast<unsigned long long>(soft.Significand), hard.SignExponent,
                 static_cast<unsigned long long>(hard.Significand));
    std::abort();
}

void Check(const char* what, const TExtendedBits& a, const TExtendedBits& b, TSoftExtended soft,
           long double hard) {
    if (!(soft.Bits == BitsOfHard(hard)))
        Fail(what, a, b, soft.Bits, BitsOfHard(hard));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TFuzzInput input(data, size);
    const auto am = input.Take<std::uint64_t>();
    const auto ae = input.Take<std::uint16_t>();
    const auto bm = input.Take<std::uint64_t>();
    const auto be = input.Take<std::uint16_t>();
    const auto n = input.Take<std::int64_t>();
    const TExtendedBits a = Canonical(am, ae), b = Canonical(bm, be);
    const TSoftExtended sa = TSoftExtended::FromBits(a), sb = TSoftExtended::FromBits(b);
    const long double x = Hard(a), y = Hard(b);
    Check("sum", a, b, sa + sb, x + y);
    Check("difference", a, b, sa - sb, x - y);
    Check("product", a, b, sa * sb, x * y);
    Check("quotient", a, b, sa / sb, x / y);
    Check("square root", a, a, std::sqrt(sa), std::sqrt(x));
    Check("negation", a, a, -sa, -x);
    if ((sa < sb) != (x < y) || (sa == sb) != (x == y) || (sa >= sb) != (x >= y) ||
        (sa <= sb) != (x <= y) || (sa > sb) != (x > y))
        Fail("comparison", a, b, a, b); // the operands twice: a comparison gives no bits
    const double d = static_cast<double>(sa), e = static_cast<double>(x);
    if (std::memcmp(&d, &e, sizeof d) != 0 && !(d != d && e != e)) {
        std::fprintf(stderr, "to double of %04X:%016llX: %a, the x87 %a\n", a.SignExponent,
                     static_cast<unsigned long long>(a.Significand), d, e);
        std::abort();
    }
    // A double's own bits, from the second operand's significand.
    double raw = 0;
    std::memcpy(&raw, &bm, sizeof raw);
    Check("from double", a, b, TSoftExtended(raw), static_cast<long double>(raw));
    Check("from integer", a, b, TSoftExtended(n), static_cast<long double>(n));
    Check("from unsigned", a, b, TSoftExtended(static_cast<std::uint64_t>(n)),
          static_cast<long double>(static_cast<std::uint64_t>(n)));
    return 0;
}

#else

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) {
    return 0; // no x87 to ask
}

#endif
