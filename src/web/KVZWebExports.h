#pragma once

#include <cstdint>

// The C functions the page calls. Texts are UTF-8 and NUL-terminated; the button numbers are
// 0 Trace, 1 ACP, 2 AFD. The functions that run a handler return 1 on success and 0 on a
// failure, whose error box text KVZWebMessage then gives.
extern "C" {
int KVZWebCreate(std::uint32_t seed);
void KVZWebSetText(int field, const char* text);
void KVZWebSetSeparator(const char* separator);
int KVZWebPress(int button);
// Runs the three presses once on a session of its own, so that their code is ready.
void KVZWebWarmUp();
double KVZWebWorkload(int button);
const char* KVZWebMessage();
// Width() * Height() * 4 bytes, R, G, B, A per pixel, row by row; valid until the next call.
const std::uint8_t* KVZWebPixels();
int KVZWebWidth();
int KVZWebHeight();
}
