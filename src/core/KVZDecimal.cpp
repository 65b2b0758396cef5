/*
 * Converts decimal digits and a power of ten to the nearest 80-bit value in exact integer
 * arithmetic, so that only the last step rounds. The digits become a big numerator, the power of
 * ten goes into it or into a denominator, and a long division yields a few bits more than the
 * 64-bit significand holds, plus a mark for any remainder. The early exits on magnitude come
 * before the big integers are built and limit how large they grow.
 */
#include "KVZDecimal.h"

#include <algorithm>
#include <bit>
#include <string>
#include <vector>

namespace {

// An unsigned integer of any size, 32 bits a limb, least significant first, no leading zero limb.
class TBigInteger {
public:
    explicit TBigInteger(std::uint32_t value = 0) {
        if (value != 0)
            Limbs.push_back(value);
    }

    // Replaces the number by number * factor + addend. The largest product plus carry, (2^32 -
    // 1)^2 + 2^32 - 1, still fits 64 bits. Zero has no limbs, so the addend alone becomes its
    // first limb.
    void MultiplyAdd(std::uint32_t factor, std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (auto& limb : Limbs) {
            const std::uint64_t t = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        if (carry != 0)
            Limbs.push_back(static_cast<std::uint32_t>(carry));
        Trim();
    }

    void ShiftLeft(std::size_t bits) {
        if (Limbs.empty() || bits == 0)
            return;
        const std::size_t words = bits / 32, rest = bits % 32;
        Limbs.insert(Limbs.begin(), words, 0);
        if (rest != 0) {
            std::uint32_t carry = 0;
            for (std::size_t i = words; i < Limbs.size(); ++i) {
                const std::uint32_t limb = Limbs[i];
                Limbs[i] = (limb << rest) | carry;
                carry = limb >> (32 - rest);
            }
            if (carry != 0)
                Limbs.push_back(carry);
        }
    }

    // Goes upward so that each limb takes its neighbour's low bit before that neighbour changes.
    // The lowest bit of the number is lost.
    void ShiftRightOne() {
        for (std::size_t i = 0; i < Limbs.size(); ++i)
            Limbs[i] = (Limbs[i] >> 1) | (i + 1 < Limbs.size() ? Limbs[i + 1] << 31 : 0);
        Trim();
    }

    std::size_t BitLength() const {
        if (Limbs.empty())
            return 0;
        return 32 * Limbs.size() - static_cast<std::size_t>(std::countl_zero(Limbs.back()));
    }

    bool IsZero() const { return Limbs.empty(); }

    friend bool operator>=(const TBigInteger& a, const TBigInteger& b) {
        // With no leading zero limb on either side, more limbs mean a larger number.
        if (a.Limbs.size() != b.Limbs.size())
            return a.Limbs.size() > b.Limbs.size();
        for (std::size_t i = a.Limbs.size(); i-- > 0;)
            if (a.Limbs[i] != b.Limbs[i])
                return a.Limbs[i] > b.Limbs[i];
        return true;
    }

    // *this -= b, with *this >= b.
    void Subtract(const TBigInteger& b) {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < Limbs.size(); ++i) {
            std::int64_t t =
                std::int64_t{Limbs[i]} - borrow - (i < b.Limbs.size() ? b.Limbs[i] : 0);
            borrow = t < 0 ? 1 : 0;
            Limbs[i] = static_cast<std::uint32_t>(t + (borrow << 32));
        }
        Trim();
    }

private:
    void Trim() {
        while (!Limbs.empty() && Limbs.back() == 0)
            Limbs.pop_back();
    }

    std::vector<std::uint32_t> Limbs;
};

void MultiplyByPowerOfTen(TBigInteger& x, std::int64_t n) {
    // 10^9 is the largest power of ten that fits a limb, so nine factors cost one pass.
    for (; n >= 9; n -= 9)
        x.MultiplyAdd(1000000000u, 0);
    for (; n > 0; --n)
        x.MultiplyAdd(10, 0);
}

// Enough significant digits to tell any value from every midpoint between two neighbouring
// 80-bit values (the longest midpoint, among the denormals, has fewer than 11500).
constexpr std::size_t MaxDigits = 11600;

} // namespace

bool DecimalToExtended(bool negative, std::string_view digits, std::int64_t exponent,
                       TExtended& value) {
    const TExtended zero = FromBits(KVZExtendedBits::Zero(negative));
    // Leading and trailing zeros count for nothing.
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string_view::npos) {
        value = zero;
        return true;
    }
    digits.remove_prefix(first);
    const std::size_t last = digits.find_last_not_of('0');
    // Zeros cut from the end move into the exponent: "1250" with -2 becomes "125" with -1, still
    // 12.5.
    exponent += static_cast<std::int64_t>(digits.size() - 1 - last);
    digits = digits.substr(0, last + 1);

    // value lies in [10^lead, 10^(lead + 1)); the range ends near 1.19e4932, and below 1e-4951
    // everything rounds to zero.
    const std::int64_t lead = exponent + static_cast<std::int64_t>(digits.size()) - 1;
    if (lead > 4932)
        return false;
    if (lead < -4952) {
        value = zero;
        return true;
    }
    // Digits beyond MaxDigits only tell whether anything follows: one more nonzero digit says so.
    std::string kept;
    if (digits.size() > MaxDigits) {
        kept.assign(digits.substr(0, MaxDigits));
        exponent += static_cast<std::int64_t>(digits.size() - MaxDigits);
        if (digits.find_first_not_of('0', MaxDigits) != std::string_view::npos) {
            kept += '1';
            --exponent;
        }
        // digits now views kept, which must stay unchanged until the numerator is built.
        digits = kept;
    }

    TBigInteger numerator;
    for (std::size_t i = 0; i < digits.size(); i += 9) {
        std::uint32_t chunk = 0, scale = 1;
        for (std::size_t j = i; j < std::min(digits.size(), i + 9); ++j) {
            chunk = chunk * 10 + static_cast<std::uint32_t>(digits[j] - '0');
            // The last chunk may be short, so scale follows its length: "12345678901" is read as
            // 123456789, then * 100 + 1.
            scale *= 10;
        }
        numerator.MultiplyAdd(scale, chunk);
    }
    TBigInteger denominator(1);
    if (exponent >= 0)
        MultiplyByPowerOfTen(numerator, exponent);
    else
        MultiplyByPowerOfTen(denominator, -exponent);

    // q = floor(numerator * 2^shift / denominator) with 67 or 68 bits, by binary long division,
    // and whether anything remains.
    const auto shift = static_cast<std::int64_t>(67 + denominator.BitLength()) -
                       static_cast<std::int64_t>(numerator.BitLength());
    if (shift > 0)
        numerator.ShiftLeft(static_cast<std::size_t>(shift));
    else
        denominator.ShiftLeft(static_cast<std::size_t>(-shift));
    // Starting at denominator * 2^68, which exceeds the numerator, one subtraction per bit is
    // enough, and the 68 halvings down to bit 0 drop only zeros.
    denominator.ShiftLeft(68);
    TUInt128 q = 0;
    for (int bit = 68; bit >= 0; --bit) {
        if (numerator >= denominator) {
            numerator.Subtract(denominator);
            q |= TUInt128{1} << bit;
        }
        denominator.ShiftRightOne();
    }
    // The top bit of q is bit 66 or 67, so k is 61 or 60 and the shift leaves bit 0 free for the
    // remainder mark, which tells a value just above a midpoint from an exact tie. For "5" with
    // exponent -1, 5 / 10 gives shift 68, q = 2^67 and k = 60, hence a binary exponent of -1 and
    // the value 0.5.
    const int k = std::countl_zero(static_cast<std::uint64_t>(q >> 64));
    const TUInt128 sig = (q << k) | (numerator.IsZero() ? 0 : 1);
    value = RoundToExtended(negative, static_cast<int>(127 - shift - k), sig);
    return !KVZExtendedBits::IsInfinite(BitsOf(value));
}
