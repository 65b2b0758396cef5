#pragma once

#include <cstddef>
#include <cstdint>

// The C functions the page calls. Texts are UTF-8 and cross with their length in bytes, so that
// a NUL is a character like any other; the button numbers are 0 Trace, 1 ACP, 2 AFD. The
// functions that run a handler return 1 on success and 0 on a failure, whose error box text
// KVZWebMessage and KVZWebMessageLength then give.
extern "C" {
int KVZWebCreate(std::uint32_t seed);
void KVZWebSetText(int field, const char* text, std::size_t length);
void KVZWebSetSeparator(const char* separator, std::size_t length);
int KVZWebPress(int button);
// Runs the three presses once on a session of its own, so that their code is ready.
void KVZWebWarmUp();
double KVZWebWorkload(int button);
// The last failure's message, KVZWebMessageLength() bytes of UTF-8, NUL included where the
// text had one; valid until the next call.
const char* KVZWebMessage();
std::size_t KVZWebMessageLength();
// The picture's description in French: KVZWebDescribe() forms it and returns its length in
// bytes of UTF-8, which KVZWebDescription() then gives, valid until the next call. The page
// asks after the picture of each press that succeeded.
std::size_t KVZWebDescribe();
const char* KVZWebDescription();
// Width() * Height() * 4 bytes, R, G, B, A per pixel, row by row; valid until the next call.
const std::uint8_t* KVZWebPixels();
int KVZWebWidth();
int KVZWebHeight();
// The picture's changes since they were last taken, which this takes: KVZWebSpanCount() ints,
// for each row that changed its number and its first and last columns (every row the first
// time); and the R, G, B, A bytes of those runs one after the other. Valid until the next call.
std::size_t KVZWebTakeChanges();
const std::int32_t* KVZWebSpans();
const std::uint8_t* KVZWebChangedPixels();
}
