#pragma once

#include "KVZAnalyses.h"
#include "KVZBitmap.h"
#include "KVZModel.h"
#include "KVZRandom.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The eleven input texts, in the order of the window's edit boxes.
enum class TKVZField : std::size_t {
    eNbPoints,
    eX1,
    eY1,
    eX2,
    eY2,
    eMajor1,
    eMajor2,
    eMinor1,
    eMinor2,
    eTheta1,
    eTheta2,
};
inline constexpr std::size_t FieldCount = 11;
using TKVZTexts = std::array<std::string, FieldCount>;

// The default texts, written for a comma locale.
TKVZTexts DefaultTexts();

// The drawing area's size at start-up.
inline constexpr int PictureWidth = 473;
inline constexpr int PictureHeight = 369;

// The window's buttons, in tab order; each shell makes one button per action.
enum class TKVZAction { Trace, ACP, AFD };
inline constexpr std::array<TKVZAction, 3> AllActions = {TKVZAction::Trace, TKVZAction::ACP,
                                                         TKVZAction::AFD};

// An axis on the picture: the analysis that drew it and its segment.
struct TKVZDrawnAxis {
    TKVZAction Action = TKVZAction::ACP;
    TKVZSegment Segment;
};

// What a picture's description tells of a cloud: its points, how many of them lie on the
// picture (their mark's centre pixel inside it) and the sums of their coordinates.
struct TKVZCloudSummary {
    std::size_t Count = 0;
    std::size_t OnPicture = 0;
    double SumX = 0;
    double SumY = 0;
};

// What a window over the core owns (the bitmap, the two ellipses, the two clouds, the
// generator) and the three button actions on it. Each action raises the core's exceptions
// and leaves done what it did before the failing step.
class TKVZActions {
public:
    // Seeds the generator, makes the start-up bitmap with its two axis lines and creates the
    // ellipses and the empty clouds.
    void FormCreate(std::uint32_t seed, int width = PictureWidth, int height = PictureHeight);

    // Runs one button's action: the one way in for a shell. False when nothing ran because
    // creation had failed; otherwise true, or the action's exception.
    bool Run(TKVZAction action, const TKVZTexts& texts, std::string_view separator,
             int width = PictureWidth, int height = PictureHeight);

    // Reads the texts into the ellipses, replaces the bitmap by a blank one of the given size,
    // empties the clouds and samples both of them.
    void Trace(const TKVZTexts& texts, std::string_view separator, int width = PictureWidth,
               int height = PictureHeight);
    // Draw the maroon principal axis and the olive discriminant axis over the bitmap.
    void ACP();
    void AFD();

    // False when creation failed, so that no action may use a missing object.
    bool Ready() const { return Bitmap && Ellipse1 && Ellipse2 && Cloud1 && Cloud2; }

    const TKVZBitmap* Picture() const { return Bitmap.get(); }
    const TKVZEllipse* Ellipse(int index) const { return (index == 1 ? Ellipse1 : Ellipse2).get(); }
    const TKVZCloud* Cloud(int index) const { return (index == 1 ? Cloud1 : Cloud2).get(); }
    TKVZRandom Random;

    // True while the bitmap is the start-up one, with its two axis lines.
    bool StartUpPicture() const { return StartUp; }
    // The axes drawn on the bitmap since it was made, in the order drawn, each once.
    const std::vector<TKVZDrawnAxis>& Axes() const { return DrawnAxes; }
    // The cloud's summary on the current bitmap, formed once after the clouds change.
    const TKVZCloudSummary& Summary(int index) const;

private:
    std::unique_ptr<TKVZBitmap> Bitmap;
    std::unique_ptr<TKVZEllipse> Ellipse1;
    std::unique_ptr<TKVZEllipse> Ellipse2;
    std::unique_ptr<TKVZCloud> Cloud1;
    std::unique_ptr<TKVZCloud> Cloud2;
    bool StartUp = false;
    std::vector<TKVZDrawnAxis> DrawnAxes;
    mutable std::array<TKVZCloudSummary, 2> Summaries;
    mutable bool Summarised = false;

    void Draw(TKVZAction action, const TKVZSegment& segment, TColor color);
};
