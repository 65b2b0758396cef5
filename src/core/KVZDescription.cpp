/*
 * Builds a French text describing the current picture: its size, its two clouds of points, then
 * its drawn axes. DescribePicture answers at once when there is no picture or when it is the
 * start-up one; otherwise it passes one string through DescribeCloud and DescribeAxis, which
 * append to it, so the order of the calls is the order of the sentences. Each appended sentence
 * brings its own leading space and final full stop.
 */
#include "KVZDescription.h"

#include "KVZFloat.h"
#include "KVZTrig.h"

#include <cstdint>
#include <cstdlib>

namespace {

std::string Number(std::int64_t value) {
    return std::to_string(value);
}

std::string Number(std::size_t value) {
    return std::to_string(value);
}

// "0 point", "1 point", "2 points": the French singular below two.
std::string Points(std::size_t count) {
    return Number(count) + (count >= 2 ? " points" : " point");
}

// value rounded to the nearest whole number, halves away from zero.
std::int64_t Rounded(TExtended value) {
    // For example -2.5 becomes -3.0, then -3.
    return FloatTrunc(value < 0 ? value - TExtended(0.5) : value + TExtended(0.5));
}

void DescribeCloud(std::string& text, int index, const TKVZCloudSummary& summary) {
    text += " Nuage " + Number(static_cast<std::int64_t>(index)) + " : ";
    text += index == 1 ? "croix bleues obliques, " : "croix rouges droites, ";
    if (summary.Count == 0) {
        text += "aucun point.";
        return;
    }
    text += Points(summary.Count) + ", dont " + Number(summary.OnPicture) + " sur le dessin.";
}

// The segment's angle with the horizontal, as the screen shows it (y grows downwards), in
// tenths of a degree from -900 exclusive to 900: positive where it rises to the right.
std::int64_t AngleTenths(const TKVZSegment& segment) {
    // Swapping the segment's ends negates both differences and leaves their quotient, so the angle
    // does not depend on which end comes first. From (0, 0) to (10, -10), rise / dx is 1 and the
    // result 450.
    const TExtended dx = static_cast<TExtended>(segment.X2) - static_cast<TExtended>(segment.X1);
    const TExtended rise = static_cast<TExtended>(segment.Y1) - static_cast<TExtended>(segment.Y2);
    if (dx == 0)
        return 900;
    const TExtended degrees = ExtendedAtan(rise / dx) * TExtended(180) / ExtendedPi;
    const std::int64_t tenths = Rounded(degrees * TExtended(10));
    // A steep falling line, at -89.96 degrees, rounds to -900 and is reported as vertical, like dx
    // == 0.
    return tenths == -900 ? 900 : tenths;
}

void DescribeAxis(std::string& text, const TKVZDrawnAxis& axis, std::string_view separator,
                  const TKVZActions& actions) {
    text += axis.Action == TKVZAction::ACP ? " Axe ACP en marron, " : " Axe AFD en olive, ";
    const TKVZSegment& s = axis.Segment;
    // A single point has no angle; AngleTenths would call it vertical, its dx being zero.
    if (s.X1 == s.X2 && s.Y1 == s.Y2) {
        text += "réduit à un point";
    } else {
        const std::int64_t tenths = AngleTenths(s);
        // The sign is put into words below: -123 gives 12, the separator, 3, then "descendant".
        const std::int64_t size = std::llabs(tenths);
        text += "à " + Number(size / 10);
        text += separator;
        text += Number(size % 10) + "° de l'horizontale";
        if (size != 0 && size != 900)
            text += tenths > 0 ? ", montant vers la droite" : ", descendant vers la droite";
    }
    // Both analyses pass through the mean of all points.
    const TKVZCloudSummary& a = actions.Summary(1);
    const TKVZCloudSummary& b = actions.Summary(2);
    // Without points there is no mean, and the division below would be by zero.
    if (a.Count + b.Count == 0) {
        text += '.';
        return;
    }
    const TExtended count = static_cast<TExtended>(a.Count + b.Count);
    // The sums are added before dividing, so each point weighs the same: one point at 10 and three
    // summing to 90 give 25, not 20.
    const std::int64_t x = Rounded((TExtended(a.SumX) + TExtended(b.SumX)) / count);
    const std::int64_t y = Rounded((TExtended(a.SumY) + TExtended(b.SumY)) / count);
    text += ", passant par le point moyen (" + Number(x) + ", " + Number(y) + ")";
    const TKVZBitmap& bitmap = *actions.Picture();
    // The rounded mean is tested: -0.4 counts as 0, inside, while 99.5 in a width of 100 becomes
    // 100, outside.
    if (x < 0 || y < 0 || x >= bitmap.Width() || y >= bitmap.Height())
        text += ", hors du dessin";
    text += '.';
}

} // namespace

std::string DescribePicture(const TKVZActions& actions, std::string_view separator) {
    // Stays in scope for the extended arithmetic of the functions called below.
    const TExtendedPrecision precision;
    const TKVZBitmap* bitmap = actions.Picture();
    // DescribeAxis dereferences Picture() relying on this test.
    if (!actions.Ready() || bitmap == nullptr)
        return "Aucun dessin.";
    std::string text;
    text.reserve(400);
    text += "Dessin de " + Number(static_cast<std::int64_t>(bitmap->Width())) + " sur " +
            Number(static_cast<std::int64_t>(bitmap->Height())) + " pixels";
    if (actions.StartUpPicture()) {
        text += " : le dessin de départ, un axe horizontal et un axe vertical noirs qui se "
                "croisent en son centre, sans aucun point.";
        return text;
    }
    text += '.';
    DescribeCloud(text, 1, actions.Summary(1));
    DescribeCloud(text, 2, actions.Summary(2));
    if (actions.Axes().empty())
        text += " Aucun axe.";
    for (const TKVZDrawnAxis& axis : actions.Axes())
        DescribeAxis(text, axis, separator, actions);
    return text;
}
