#pragma once

// Rounds the screen's scale factor to a whole number, so that every pixel of the bitmap covers
// the same square of device pixels (150 % shows at 200 %, 125 % at 100 %). To be called
// before the application object is made.
void UseWholeScaleFactors();
