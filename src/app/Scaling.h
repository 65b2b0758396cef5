#pragma once

#include <QApplication>

#include <memory>

// Makes the application object with a whole device-pixel ratio on every screen, so that every
// pixel of the bitmap covers the same square of device pixels: the screen's DPI, QT_FONT_DPI,
// QT_SCALE_FACTOR and QT_SCREEN_SCALE_FACTORS are each rounded to a whole factor (125 % shows
// at 100 %, 150 % and 175 % at 200 %). Where the main window would not fit on a screen at
// that ratio, the screen gets the largest whole ratio at which it does, down to 1.
std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv);
