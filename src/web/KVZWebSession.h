#pragma once

#include "KVZActions.h"

#include <cstdint>
#include <string>
#include <vector>

// The web page's window state: the core's actions, the texts the page last passed in, the
// decimal separator, the message of the last failure and the picture as RGBA bytes.
class TKVZWebSession {
public:
    // Runs the start-up; false when it failed, with Message() set.
    bool Create(std::uint32_t seed);
    void SetText(std::size_t field, std::string text);
    void SetSeparator(std::string separator);
    // Runs one button's handler; false when it failed, with Message() set.
    bool Press(TKVZAction action);

    // How many points the press will sample or analyse, as far as the texts tell (0 when
    // they do not), so that the page can show a busy cursor before long work.
    std::int64_t Workload(TKVZAction action) const;

    // The picture's description in French (DescribePicture), formed when asked: the page asks
    // after the picture of each press that succeeded, and keeps the one before after a failure.
    const std::string& Describe();
    const std::string& Description() const { return FDescription; }

    // The error box text of the last failure.
    const std::string& Message() const { return FMessage; }
    // The bitmap as rows of R, G, B, 255 bytes; empty when there is none.
    const std::vector<std::uint8_t>& Rgba();
    // The picture's changes since they were last taken: for each row that changed, its number
    // and its first and last columns changed (every row the first time, and after a change of
    // size), and ChangedRgba() the R, G, B, 255 bytes of those runs one after the other.
    const std::vector<std::int32_t>& TakeChanges();
    const std::vector<std::int32_t>& Changes() const { return Spans; }
    const std::vector<std::uint8_t>& ChangedRgba() const { return Changed; }
    int Width() const;
    int Height() const;

    const TKVZActions& Actions() const { return FActions; }

private:
    TKVZActions FActions;
    TKVZTexts Texts = DefaultTexts();
    std::string Separator = ".";
    std::string FMessage;
    std::string FDescription;
    std::vector<std::uint8_t> Pixels;
    std::vector<std::uint32_t> Taken; // the bitmap's words when its changes were last taken
    int TakenWidth = 0;
    std::vector<std::int32_t> Spans;
    std::vector<std::uint8_t> Changed;

    template <class TBody> bool Run(TBody body);
};
