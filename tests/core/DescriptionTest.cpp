/*
 * Replays scripted sessions of text changes and button presses on a TKVZActions, then compares the
 * French sentence that DescribePicture returns with an expected one, word for word. A session is a
 * list of TStep values built by Set and Press; RunSteps creates the form first, then applies the
 * steps in order to one set of texts that lasts the whole session. One test uses clouds collapsed
 * onto their centres, so its sentences are written out by hand. The other takes the default texts
 * and rebuilds the sentence from the clouds and axes that the session leaves behind.
 */
#include "KVZDescription.h"
#include "TestSeed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

using enum TKVZAction;

// One step of a session: texts changed ({field, text} pairs), or a press that may fail.
struct TStep {
    std::vector<std::pair<TKVZField, std::string>> Texts;
    // Read only when Press is true; Set fills it with Trace merely to have a value there.
    TKVZAction Action = Trace;
    bool Press = true;
};

// Changes texts without running anything, so the picture stays as it was until a later press reads
// them.
TStep Set(std::vector<std::pair<TKVZField, std::string>> texts) {
    return {std::move(texts), Trace, false};
}

TStep Press(TKVZAction action) {
    return {{}, action, true};
}

// Every point of a cloud on its centre (both semi-axes 1), so the picture is known exactly.
std::vector<std::pair<TKVZField, std::string>> Centres(int x1, int y1, int x2, int y2,
                                                       int count = 5) {
    using enum TKVZField;
    // The two theta fields are not set here and keep the session's text, which must still convert:
    // the case that types x in eTheta1 relies on that to make Trace fail.
    return {{eNbPoints, std::to_string(count)},
            {eX1, std::to_string(x1)},
            {eY1, std::to_string(y1)},
            {eX2, std::to_string(x2)},
            {eY2, std::to_string(y2)},
            {eMajor1, "1"},
            {eMinor1, "1"},
            {eMajor2, "1"},
            {eMinor2, "1"}};
}

// Runs the steps from start-up; a failing press is left as it failed.
void RunSteps(TKVZActions& actions, const std::vector<TStep>& steps, std::string_view separator,
              std::uint32_t seed = 11) {
    actions.FormCreate(TestSeed(seed));
    // Kept across steps: one Set of the centres serves the Trace and the ACP that follow it.
    TKVZTexts texts = DefaultTexts();
    // The angles are retyped with the separator that Run is given. This comes before the steps, so
    // a Set can still replace them.
    if (separator == ".") {
        texts[static_cast<std::size_t>(TKVZField::eTheta1)] = "0.5";
        texts[static_cast<std::size_t>(TKVZField::eTheta2)] = "2.0";
    }
    for (const TStep& step : steps) {
        for (const auto& [field, text] : step.Texts)
            texts[static_cast<std::size_t>(field)] = text;
        if (step.Press) {
            // A failure ends only its own press and the session goes on. A press that throws
            // unexpectedly therefore shows only through the description compared afterwards.
            try {
                actions.Run(step.Action, texts, separator);
            } catch (...) {
            }
        }
    }
}

// Ends with a period, so the start-up sentence, which goes on with a colon after the size, is
// spelled out in full instead.
const std::string Size = "Dessin de 473 sur 369 pixels.";
const std::string FiveEach = " Nuage 1 : croix bleues obliques, 5 points, dont 5 sur le dessin."
                             " Nuage 2 : croix rouges droites, 5 points, dont 5 sur le dessin.";

} // namespace

// Clouds with every point on its centre: the counts, the angle, its direction and the mean are
// known, and so is every word.
TEST(Description, KnownPictures) {
    // The two centres (100, 100) and (300, 200): ACP runs from about (21, 60) to (378, 239), whose
    // angle is atan(179 / 357) = 26.63 degrees, falling to the right; the mean is (200, 150).
    const std::string falling = " Axe ACP en marron, à 26,6° de l'horizontale, descendant vers la "
                                "droite, passant par le point moyen (200, 150).";
    const struct {
        const char* Name;
        std::vector<TStep> Steps;
        // Serves twice: for reading the typed numbers and for the decimal mark of the angle, hence
        // 26,6 in one case and 26.6 in another.
        std::string Separator;
        std::string Expected;
    } cases[] = {
        {"start-up",
         {},
         ",",
         "Dessin de 473 sur 369 pixels : le dessin de départ, un axe horizontal et un axe "
         "vertical noirs qui se croisent en son centre, sans aucun point."},
        {"a failed ACP at start-up",
         {Press(ACP)},
         ",",
         "Dessin de 473 sur 369 pixels : le dessin de départ, un axe horizontal et un axe "
         "vertical noirs qui se croisent en son centre, sans aucun point."},
        {"Trace",
         {Set(Centres(100, 100, 300, 200)), Press(Trace)},
         ",",
         Size + FiveEach + " Aucun axe."},
        {"ACP",
         {Set(Centres(100, 100, 300, 200)), Press(Trace), Press(ACP)},
         ",",
         Size + FiveEach + falling},
        {"ACP twice: one axis",
         {Set(Centres(100, 100, 300, 200)), Press(Trace), Press(ACP), Press(ACP)},
         ",",
         Size + FiveEach + falling},
        {"a point locale",
         {Set(Centres(100, 100, 300, 200)), Press(Trace), Press(ACP)},
         ".",
         Size + FiveEach +
             " Axe ACP en marron, à 26.6° de l'horizontale, descendant vers la droite, passant "
             "par le point moyen (200, 150)."},
        {"rising to the right",
         {Set(Centres(100, 300, 300, 200)), Press(Trace), Press(ACP)},
         ",",
         Size + FiveEach +
             " Axe ACP en marron, à 26,6° de l'horizontale, montant vers la droite, passant par "
             "le point moyen (200, 250)."},
        {"vertical",
         {Set(Centres(100, 100, 100, 300)), Press(Trace), Press(ACP)},
         ",",
         Size + FiveEach +
             " Axe ACP en marron, à 90,0° de l'horizontale, passant par le point moyen (100, "
             "200)."},
        {"a second Trace clears the axes",
         {Set(Centres(100, 100, 300, 200)), Press(Trace), Press(ACP), Press(Trace)},
         ",",
         Size + FiveEach + " Aucun axe."},
        {"a failed Trace leaves the picture and its description",
         {Set(Centres(100, 100, 300, 200)), Press(Trace), Press(ACP),
          Set({{TKVZField::eTheta1, "x"}}), Press(Trace)},
         ",",
         Size + FiveEach + falling},
        {"0 points",
         {Set({{TKVZField::eNbPoints, "0"}}), Press(Trace)},
         ",",
         Size + " Nuage 1 : croix bleues obliques, aucun point. Nuage 2 : croix rouges droites, "
                "aucun point. Aucun axe."},
        {"one point each",
         {Set(Centres(100, 100, 300, 200, 1)), Press(Trace)},
         ",",
         Size + " Nuage 1 : croix bleues obliques, 1 point, dont 1 sur le dessin. Nuage 2 : croix "
                "rouges droites, 1 point, dont 1 sur le dessin. Aucun axe."},
        // A mark's centre pixel is at the truncated position: x = -1 is off, 472 and 368 on.
        {"points on the picture's edges",
         {Set(Centres(-1, 10, 472, 368)), Press(Trace)},
         ",",
         Size + " Nuage 1 : croix bleues obliques, 5 points, dont 0 sur le dessin. Nuage 2 : croix "
                "rouges droites, 5 points, dont 5 sur le dessin. Aucun axe."},
        {"points and the mean beyond the picture",
         {Set(Centres(1000, 100, 100, 100)), Press(Trace), Press(ACP)},
         ",",
         Size + " Nuage 1 : croix bleues obliques, 5 points, dont 0 sur le dessin. Nuage 2 : croix "
                "rouges droites, 5 points, dont 5 sur le dessin. Axe ACP en marron, à 0,0° de "
                "l'horizontale, passant par le point moyen (550, 100), hors du dessin."},
    };
    for (const auto& c : cases) {
        // A new object for each case, so that no cloud or axis is carried over from the previous
        // session.
        TKVZActions actions;
        RunSteps(actions, c.Steps, c.Separator);
        EXPECT_EQ(DescribePicture(actions, c.Separator), c.Expected) << c.Name;
    }
    // Creation never ran (or failed): no picture to describe.
    EXPECT_EQ(DescribePicture(TKVZActions(), ","), "Aucun dessin.");
}

// The default texts: every number the description gives, found again from the clouds and the
// segments (the angle in double, the mean in long double) and put in the same words.
TEST(Description, DefaultTextsAgainstTheClouds) {
    for (const std::string separator : {",", "."}) {
        // Each list starts with Trace, which makes the clouds read below, and a Trace appears
        // again only as the last press. The count of axes and the index i + 1 further down depend
        // on this shape.
        for (const auto& presses : std::vector<std::vector<TKVZAction>>{
                 {Trace}, {Trace, ACP}, {Trace, AFD}, {Trace, ACP, AFD}, {Trace, AFD, Trace}}) {
            TKVZActions actions;
            std::vector<TStep> steps;
            for (const TKVZAction action : presses)
                steps.push_back(Press(action));
            RunSteps(actions, steps, separator, 2027);

            std::string expected = Size;
            long double sumX = 0, sumY = 0;
            for (int c = 1; c <= 2; ++c) {
                const TKVZCloud& cloud = *actions.Cloud(c);
                // The literal 1000 in the sentences and the divisor 2000 of the mean both rest on
                // this count.
                ASSERT_EQ(cloud.Count(), 1000u);
                int on = 0;
                for (std::size_t i = 0; i < cloud.Count(); ++i) {
                    // Truncation goes towards zero, so the edges are not symmetric: x = -0.4
                    // becomes -0 and counts as on the picture, -1 is off, 472.9 becomes 472 and is
                    // on, 473 is off.
                    const double x = std::trunc(cloud[i].X), y = std::trunc(cloud[i].Y);
                    on += x >= 0 && x < 473 && y >= 0 && y < 369;
                    sumX += cloud[i].X;
                    sumY += cloud[i].Y;
                }
                expected += c == 1 ? " Nuage 1 : croix bleues obliques, 1000 points, dont "
                                   : " Nuage 2 : croix rouges droites, 1000 points, dont ";
                expected += std::to_string(on) + " sur le dessin.";
            }
            // A final Trace clears the axes; otherwise each press after the first adds one. Trace,
            // ACP, AFD gives 2, and Trace, AFD, Trace gives 0.
            const std::size_t drawn = presses.back() == Trace ? 0 : presses.size() - 1;
            // Stops the test here on a mismatch, since the loop below indexes Axes() up to drawn.
            ASSERT_EQ(actions.Axes().size(), drawn);
            if (drawn == 0)
                expected += " Aucun axe.";
            for (std::size_t i = 0; i < drawn; ++i) {
                const TKVZSegment& s = actions.Axes()[i].Segment;
                EXPECT_EQ(actions.Axes()[i].Action, presses[i + 1]);
                // On the screen y grows downwards; a line's angle lies in (-90, 90].
                double degrees =
                    std::atan2(static_cast<double>(s.Y1 - s.Y2), static_cast<double>(s.X2 - s.X1)) *
                    180 / std::numbers::pi;
                // The segment's ends may come in either order, and this folds both onto one angle.
                // From (378, 239) to (21, 60), atan2(179, -357) is about 153.4, which becomes
                // -26.6: the same falling line as from the other end.
                if (degrees > 90)
                    degrees -= 180;
                // Includes -90 itself, so a vertical segment gives 90 whichever end comes first.
                if (degrees <= -90)
                    degrees += 180;
                // Rounded once to whole tenths, then split by / and %, so a carry comes out right:
                // 89.96 gives 900, written as 90 and 0. The sign is dropped here and survives only
                // in the direction words.
                const long tenths = std::lround(std::abs(degrees) * 10);
                expected +=
                    presses[i + 1] == ACP ? " Axe ACP en marron, à " : " Axe AFD en olive, à ";
                expected += std::to_string(tenths / 10) + separator + std::to_string(tenths % 10) +
                            "° de l'horizontale";
                // Tested on the rounded tenths, not on the angle, so that the words agree with the
                // number shown: 0.04 degrees is written as 0,0 and gets no direction.
                if (tenths != 0 && tenths != 900)
                    expected +=
                        degrees > 0 ? ", montant vers la droite" : ", descendant vers la droite";
                // The mean is taken over both clouds together and is the same for each axis. No
                // "hors du dessin" is added, so the comparison also requires the description to
                // place this mean on the picture.
                expected += ", passant par le point moyen (" +
                            std::to_string(std::lround(static_cast<double>(sumX / 2000))) + ", " +
                            std::to_string(std::lround(static_cast<double>(sumY / 2000))) + ").";
            }
            EXPECT_EQ(DescribePicture(actions, separator), expected);
        }
    }
}
