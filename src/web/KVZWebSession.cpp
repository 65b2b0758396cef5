#include "KVZWebSession.h"

#include "KVZConvert.h"
#include "KVZDescription.h"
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

const std::string& TKVZWebSession::Describe() {
    FDescription = DescribePicture(FActions, Separator);
    return FDescription;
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

namespace {

// count 0xFFRRGGBB words as R, G, B, A bytes.
void ToRgba(const std::uint32_t* words, std::size_t count, std::uint8_t* bytes) {
    if constexpr (std::endian::native == std::endian::little) {
        // R and B swapped in two words at a time: in the plain module this takes half the time
        // of a word at a time (473 x 369 pixels, in node: 0.12 against 0.25 ms); with SIMD the
        // compiler makes both the same (0.05 ms).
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
}

// Whether two rows of words differ: a loop without an exit, which the compiler makes vectors of.
bool RowsDiffer(const std::uint32_t* a, const std::uint32_t* b, std::size_t count) {
    std::uint32_t difference = 0;
    for (std::size_t i = 0; i < count; ++i)
        difference |= a[i] ^ b[i];
    return difference != 0;
}

} // namespace

const std::vector<std::uint8_t>& TKVZWebSession::Rgba() {
    const TKVZBitmap* bitmap = FActions.Picture();
    if (!bitmap) {
        Pixels.clear();
        return Pixels;
    }
    const std::size_t count = static_cast<std::size_t>(bitmap->Width()) * bitmap->Height();
    Pixels.resize(count * 4);
    ToRgba(bitmap->Rgb32(), count, Pixels.data());
    return Pixels;
}

// Each press changes a few pixels a row at most, or the whole picture: rows are compared whole
// first, and only those that differ are searched for their ends.
const std::vector<std::int32_t>& TKVZWebSession::TakeChanges() {
    Spans.clear();
    Changed.clear();
    const TKVZBitmap* bitmap = FActions.Picture();
    if (!bitmap || bitmap->Width() <= 0 || bitmap->Height() <= 0) {
        Taken.clear();
        return Spans;
    }
    const std::size_t width = static_cast<std::size_t>(bitmap->Width());
    const std::size_t count = width * bitmap->Height();
    const std::uint32_t* words = bitmap->Rgb32();
    const bool whole = Taken.size() != count || TakenWidth != bitmap->Width();
    std::size_t total = 0;
    for (std::size_t y = 0, row = 0; y < static_cast<std::size_t>(bitmap->Height());
         ++y, row += width) {
        std::size_t first = 0, last = width - 1;
        if (!whole) {
            const std::uint32_t* now = words + row;
            const std::uint32_t* before = Taken.data() + row;
            if (!RowsDiffer(now, before, width))
                continue;
            while (now[first] == before[first])
                ++first;
            while (now[last] == before[last])
                --last;
        }
        Spans.insert(Spans.end(), {static_cast<std::int32_t>(y), static_cast<std::int32_t>(first),
                                   static_cast<std::int32_t>(last)});
        total += last - first + 1;
    }
    if (whole) {
        Taken.assign(words, words + count);
        TakenWidth = bitmap->Width();
    }
    Changed.resize(total * 4);
    std::size_t at = 0;
    for (std::size_t i = 0; i < Spans.size(); i += 3) {
        const std::size_t begin =
            static_cast<std::size_t>(Spans[i]) * width + static_cast<std::size_t>(Spans[i + 1]);
        const std::size_t length = static_cast<std::size_t>(Spans[i + 2] - Spans[i + 1]) + 1;
        ToRgba(words + begin, length, Changed.data() + 4 * at);
        if (!whole)
            std::memcpy(Taken.data() + begin, words + begin, length * 4);
        at += length;
    }
    return Spans;
}

int TKVZWebSession::Width() const {
    return FActions.Picture() ? FActions.Picture()->Width() : 0;
}

int TKVZWebSession::Height() const {
    return FActions.Picture() ? FActions.Picture()->Height() : 0;
}
