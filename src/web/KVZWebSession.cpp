#include "KVZWebSession.h"

#include "KVZConvert.h"
#include "KVZErrors.h"
#include "KVZFailure.h"

#include <bit>
#include <cstring>
#include <exception>
#include <new>
#include <utility>

// A failure ends the handler where it occurred; its message is kept for the error box.
template <class TBody> bool TKVZWebSession::Run(TBody body) {
    try {
        body();
        FMessage.clear();
        return true;
    } catch (...) {
        FMessage = CurrentFailure().Message;
    }
    return false;
}

bool TKVZWebSession::Create(std::uint32_t seed) {
    return Run([&] { FActions.FormCreate(seed); });
}

void TKVZWebSession::SetText(std::size_t field, std::string text) {
    if (field < Texts.size())
        Texts[field] = std::move(text);
}

void TKVZWebSession::SetSeparator(std::string separator) {
    Separator = separator.empty() ? std::string(".") : std::move(separator);
}

bool TKVZWebSession::Press(TKVZAction action) {
    return Run([&] { FActions.Run(action, Texts, Separator); });
}

std::int64_t TKVZWebSession::Workload(TKVZAction action) const {
    if (!FActions.Ready())
        return 0;
    if (action != TKVZAction::Trace)
        return static_cast<std::int64_t>(FActions.Cloud(1)->Count() + FActions.Cloud(2)->Count());
    try {
        const std::int32_t count = StrToInt(Texts[static_cast<std::size_t>(TKVZField::eNbPoints)]);
        return count > 0 ? 2 * static_cast<std::int64_t>(count) : 0;
    } catch (const EKVZError&) {
        return 0;
    }
}

const std::vector<std::uint8_t>& TKVZWebSession::Rgba() {
    const TKVZBitmap* bitmap = FActions.Picture();
    if (!bitmap) {
        Pixels.clear();
        return Pixels;
    }
    const std::size_t count = static_cast<std::size_t>(bitmap->Width()) * bitmap->Height();
    Pixels.resize(count * 4);
    const std::uint32_t* words = bitmap->Rgb32(); // 0xFFRRGGBB
    std::uint8_t* bytes = Pixels.data();
    if constexpr (std::endian::native == std::endian::little) {
        // R and B swapped in two words at a time: the copy runs at each press, and in the plain
        // module this takes half the time of a word at a time (473 x 369 pixels, in node: 0.12
        // against 0.25 ms); with SIMD the compiler makes both the same (0.05 ms).
        constexpr std::uint64_t Kept = 0xFF00FF00FF00FF00u, Moved = 0x000000FF000000FFu;
        std::size_t i = 0;
        for (; i + 2 <= count; i += 2) {
            std::uint64_t pair;
            std::memcpy(&pair, words + i, 8);
            pair = (pair & Kept) | ((pair >> 16) & Moved) | ((pair & Moved) << 16);
            std::memcpy(bytes + 4 * i, &pair, 8);
        }
        for (; i < count; ++i) {
            const std::uint32_t word = words[i];
            const std::uint32_t rgba =
                (word & 0xFF00FF00u) | ((word >> 16) & 0xFFu) | ((word & 0xFFu) << 16);
            std::memcpy(bytes + 4 * i, &rgba, 4);
        }
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t word = words[i];
            bytes[4 * i] = static_cast<std::uint8_t>(word >> 16);
            bytes[4 * i + 1] = static_cast<std::uint8_t>(word >> 8);
            bytes[4 * i + 2] = static_cast<std::uint8_t>(word);
            bytes[4 * i + 3] = static_cast<std::uint8_t>(word >> 24);
        }
    }
    return Pixels;
}

int TKVZWebSession::Width() const {
    return FActions.Picture() ? FActions.Picture()->Width() : 0;
}

int TKVZWebSession::Height() const {
    return FActions.Picture() ? FActions.Picture()->Height() : 0;
}
