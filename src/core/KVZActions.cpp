/*
 * Carries out the window's three button actions on one set of objects: a bitmap, two ellipses and
 * two clouds. FormCreate must come first, since the actions do nothing until Ready holds. Trace
 * refills the clouds that ACP and AFD then analyse, and those two add their lines to the current
 * bitmap, where they stay until the next Trace replaces it.
 */
#include "KVZActions.h"

#include "KVZAnalyses.h"
#include "KVZConvert.h"
#include "KVZFloat.h"
#include "KVZTrace.h"

namespace {

const std::string& Text(const TKVZTexts& texts, TKVZField field) {
    return texts[static_cast<std::size_t>(field)];
}

} // namespace

TKVZTexts DefaultTexts() {
    // Follows TKVZField's order, which pairs the clouds' values: "20" is eMinor1 and "30" is
    // eMinor2.
    return {"1000", "150", "150", "100", "250", "100", "100", "20", "30", "0,5", "2,0"};
}

bool TKVZActions::Run(TKVZAction action, const TKVZTexts& texts, std::string_view separator,
                      int width, int height) {
    if (!Ready())
        return false;
    switch (action) {
    case TKVZAction::Trace:
        Trace(texts, separator, width, height);
        break;
    case TKVZAction::ACP:
        ACP();
        break;
    case TKVZAction::AFD:
        AFD();
        break;
    }
    return true;
}

void TKVZActions::FormCreate(std::uint32_t seed, int width, int height) {
    Random.Seed(seed);

    Bitmap = std::make_unique<TKVZBitmap>(width, height);
    const int w = Bitmap->Width();
    const int h = Bitmap->Height();
    // At 473 by 369 the lines run from (236, 10) to (236, 359) and from (10, 184) to (463, 184).
    Bitmap->MoveTo(w / 2, 10);
    Bitmap->LineTo(w / 2, h - 10);
    Bitmap->MoveTo(10, h / 2);
    Bitmap->LineTo(w - 10, h / 2);

    Ellipse1 = std::make_unique<TKVZEllipse>();
    Ellipse2 = std::make_unique<TKVZEllipse>();
    Cloud1 = std::make_unique<TKVZCloud>();
    Cloud2 = std::make_unique<TKVZCloud>();
}

void TKVZActions::Trace(const TKVZTexts& texts, std::string_view separator, int width, int height) {
    if (!Ready())
        return;
    const auto integer = [&](TKVZField field) { return StrToInt(Text(texts, field)); };
    const auto real = [&](TKVZField field) {
        return FloatStore(StrToFloat(Text(texts, field), separator));
    };
    // Each value is stored as soon as its text converts.
    Ellipse1->Center.X = integer(TKVZField::eX1);
    Ellipse1->Center.Y = integer(TKVZField::eY1);
    Ellipse1->Major = integer(TKVZField::eMajor1);
    Ellipse1->Minor = integer(TKVZField::eMinor1);
    Ellipse1->Theta = real(TKVZField::eTheta1);
    Ellipse2->Center.X = integer(TKVZField::eX2);
    Ellipse2->Center.Y = integer(TKVZField::eY2);
    Ellipse2->Major = integer(TKVZField::eMajor2);
    Ellipse2->Minor = integer(TKVZField::eMinor2);
    Ellipse2->Theta = real(TKVZField::eTheta2);

    Bitmap = std::make_unique<TKVZBitmap>(width, height);
    Cloud1->Clear();
    Cloud2->Clear();

    // The count is converted only here, so a text that fails leaves the new ellipses, a blank
    // bitmap and empty clouds.
    SampleCloud(*Ellipse1, integer(TKVZField::eNbPoints), *Cloud1, *Bitmap, Cloud1Style, Random);
    SampleCloud(*Ellipse2, integer(TKVZField::eNbPoints), *Cloud2, *Bitmap, Cloud2Style, Random);
}

void TKVZActions::ACP() {
    if (!Ready())
        return;
    // The axis is computed before DrawSegment starts, so an exception from the analysis leaves the
    // picture unchanged.
    DrawSegment(*Bitmap, PrincipalAxis(*Cloud1, *Cloud2), clMaroon);
}

void TKVZActions::AFD() {
    if (!Ready())
        return;
    DrawSegment(*Bitmap, DiscriminantAxis(*Cloud1, *Cloud2), clOlive);
}
