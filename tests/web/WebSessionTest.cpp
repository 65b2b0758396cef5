// The picture's changes as the page takes them: applied press after press to the picture shown,
// they give the bitmap's own pixels, failures and presses that change nothing included.
#include "KVZWebSession.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using enum TKVZAction;

// Applies the changes just taken to shown; false when they reach outside the picture.
bool Apply(const TKVZWebSession& session, int width, std::vector<std::uint8_t>& shown) {
    const std::vector<std::int32_t>& spans = session.Changes();
    const std::uint8_t* run = session.ChangedRgba().data();
    std::size_t used = 0;
    for (std::size_t i = 0; i + 2 < spans.size(); i += 3) {
        const std::int32_t row = spans[i], first = spans[i + 1], last = spans[i + 2];
        if (first < 0 || last < first || last >= width ||
            static_cast<std::size_t>(row + 1) * width * 4 > shown.size())
            return false;
        const std::size_t length = static_cast<std::size_t>(last - first + 1) * 4;
        std::memcpy(shown.data() + (static_cast<std::size_t>(row) * width + first) * 4, run,
                    length);
        run += length;
        used += length;
    }
    return spans.size() % 3 == 0 && used == session.ChangedRgba().size();
}

TEST(WebSession, ChangesRebuildThePicture) {
    TKVZWebSession session;
    ASSERT_TRUE(session.Create(7));
    session.SetSeparator(",");
    std::vector<std::uint8_t> shown(session.Rgba().size(), 0);
    const int width = session.Width();
    ASSERT_TRUE(Apply((session.TakeChanges(), session), width, shown));
    EXPECT_EQ(session.Changes().size(), 3u * session.Height()) << "every row the first time";
    EXPECT_TRUE(shown == session.Rgba());

    // A failed press leaves the picture as shown (a failed Trace empties the clouds, on which ACP
    // then fails too); the next changes are from that one.
    const struct {
        TKVZAction Action;
        const char* Points;
        bool Succeeds;
    } steps[] = {{Trace, "2000", true}, {ACP, "2000", true}, {AFD, "x", true},  {Trace, "x", false},
                 {ACP, "x", false},     {Trace, "30", true}, {AFD, "30", true}, {AFD, "30", true}};
    for (const auto& step : steps) {
        session.SetText(static_cast<std::size_t>(TKVZField::eNbPoints), step.Points);
        ASSERT_EQ(session.Press(step.Action), step.Succeeds) << session.Message();
        if (!step.Succeeds)
            continue;
        session.TakeChanges();
        ASSERT_TRUE(Apply(session, width, shown));
        EXPECT_TRUE(shown == session.Rgba());
    }
    // The same axis drawn again changes nothing.
    EXPECT_TRUE(session.Changes().empty());
}

} // namespace
