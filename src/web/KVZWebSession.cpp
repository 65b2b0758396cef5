#include "KVZWebSession.h"

#include "KVZConvert.h"
#include "KVZErrors.h"

#include <exception>
#include <new>
#include <utility>

// A failure ends the handler where it occurred; its message is kept for the error box.
template <class TBody> bool TKVZWebSession::Run(TBody body) {
    try {
        body();
        FMessage.clear();
        return true;
    } catch (const EKVZError& error) {
        FMessage = ErrorBoxText(error.what());
    } catch (const std::bad_alloc&) {
        FMessage = ErrorBoxText(OutOfMemoryMessage);
    } catch (const std::exception& error) {
        FMessage = ErrorBoxText(error.what());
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

bool TKVZWebSession::Press(TKVZButton button) {
    return Run([&] {
        switch (button) {
        case TKVZButton::Trace:
            FActions.Trace(Texts, Separator);
            break;
        case TKVZButton::ACP:
            FActions.ACP();
            break;
        case TKVZButton::AFD:
            FActions.AFD();
            break;
        }
    });
}

std::int64_t TKVZWebSession::Workload(TKVZButton button) const {
    if (!FActions.Ready())
        return 0;
    if (button != TKVZButton::Trace)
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
    const std::uint32_t* words = bitmap->Rgb32();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t word = words[i]; // 0xFFRRGGBB
        Pixels[4 * i] = static_cast<std::uint8_t>(word >> 16);
        Pixels[4 * i + 1] = static_cast<std::uint8_t>(word >> 8);
        Pixels[4 * i + 2] = static_cast<std::uint8_t>(word);
        Pixels[4 * i + 3] = 0xFF;
    }
    return Pixels;
}

int TKVZWebSession::Width() const {
    return FActions.Picture() ? FActions.Picture()->Width() : 0;
}

int TKVZWebSession::Height() const {
    return FActions.Picture() ? FActions.Picture()->Height() : 0;
}
