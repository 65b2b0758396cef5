/*
 * Carries out the three button actions on the bitmap, ellipses and clouds that TKVZActions owns.
 * FormCreate has to come first: until all five objects exist, each action returns without effect.
 * Trace then turns the input texts into the two ellipses and samples both clouds onto a fresh
 * bitmap. ACP and AFD read those clouds and lay an axis over the same bitmap through Draw, which
 * also records it. Summary reads the clouds through a cache that FormCreate and Trace mark stale.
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

// Filled by position, so the order must stay that of TKVZField: "150", "150" are eX1 and eY1, and
// "0,5", "2,0" the two thetas.
TKVZTexts DefaultTexts() {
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
    // An action's exception passes straight through, so false only ever means that creation had
    // failed.
    return true;
}

void TKVZActions::FormCreate(std::uint32_t seed, int width, int height) {
    Random.Seed(seed);

    Bitmap = std::make_unique<TKVZBitmap>(width, height);
    const int w = Bitmap->Width();
    const int h = Bitmap->Height();
    // At 473 by 369 the lines cross at (236, 184), each stopping 10 short of the edges.
    Bitmap->MoveTo(w / 2, 10);
    Bitmap->LineTo(w / 2, h - 10);
    Bitmap->MoveTo(10, h / 2);
    Bitmap->LineTo(w - 10, h / 2);
    StartUp = true;
    DrawnAxes.clear();
    Summarised = false;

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

    // A text that fails above leaves the old picture standing; a bad eNbPoints, converted only
    // below, leaves a blank one with empty clouds.
    Bitmap = std::make_unique<TKVZBitmap>(width, height);
    StartUp = false;
    DrawnAxes.clear();
    Summarised = false;
    Cloud1->Clear();
    Cloud2->Clear();

    // Both clouds draw on the one generator, so swapping these calls would change the points a
    // seed gives.
    SampleCloud(*Ellipse1, integer(TKVZField::eNbPoints), *Cloud1, *Bitmap, Cloud1Style, Random);
    SampleCloud(*Ellipse2, integer(TKVZField::eNbPoints), *Cloud2, *Bitmap, Cloud2Style, Random);
}

void TKVZActions::ACP() {
    if (!Ready())
        return;
    Draw(TKVZAction::ACP, PrincipalAxis(*Cloud1, *Cloud2), clMaroon);
}

void TKVZActions::AFD() {
    if (!Ready())
        return;
    Draw(TKVZAction::AFD, DiscriminantAxis(*Cloud1, *Cloud2), clOlive);
}

void TKVZActions::Draw(TKVZAction action, const TKVZSegment& segment, TColor color) {
    DrawSegment(*Bitmap, segment, color);
    // The same axis drawn again, over itself, changes nothing on the picture.
    for (const TKVZDrawnAxis& drawn : DrawnAxes)
        if (drawn.Action == action && drawn.Segment.X1 == segment.X1 &&
            drawn.Segment.Y1 == segment.Y1 && drawn.Segment.X2 == segment.X2 &&
            drawn.Segment.Y2 == segment.Y2)
            return;
    DrawnAxes.push_back({action, segment});
}

namespace {

TKVZCloudSummary Summarise(const TKVZCloud& cloud, int width, int height) {
    TKVZCloudSummary summary;
    summary.Count = cloud.Count();
    // A mark's centre pixel is at the truncated coordinates: inside from -1 exclusive.
    const double w = width, h = height;
    std::size_t inside = 0;
    double x = 0, y = 0;
    for (std::size_t i = 0; i < summary.Count; ++i) {
        const TKVZPoint& point = cloud[i];
        // With a width of 473, X = -0.5 and 472.9 count, while -1 and 473 do not.
        if (point.X > -1 && point.X < w && point.Y > -1 && point.Y < h)
            ++inside;
        // Points off the picture are summed too, so a mean needs Count, not OnPicture.
        x += point.X;
        y += point.Y;
    }
    summary.OnPicture = inside;
    summary.SumX = x;
    summary.SumY = y;
    return summary;
}

} // namespace

// Before creation this returns zeroed summaries and leaves the cache unset.
const TKVZCloudSummary& TKVZActions::Summary(int index) const {
    if (!Summarised && Ready()) {
        Summaries[0] = Summarise(*Cloud1, Bitmap->Width(), Bitmap->Height());
        Summaries[1] = Summarise(*Cloud2, Bitmap->Width(), Bitmap->Height());
        Summarised = true;
    }
    return Summaries[index == 1 ? 0 : 1];
}
