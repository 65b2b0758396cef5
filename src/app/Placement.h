#pragma once

#include <QRect>

// The main window's outer frame, frame included, at start-up where the screen has room.
inline constexpr QRect StartFrame(385, 195, 696, 480);

// The frame moved, never resized, the least distance that puts it wholly within the available
// area; its top left corner within that area when it is larger.
QRect NearestOnScreen(const QRect& frame, const QRect& available);
