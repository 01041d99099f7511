// Small bank-C0 routines that the caption and colour ops share: moving bytes
// of the $7F bank into video memory, handing bytes to the installed
// video-memory sink, the set-up of a finished caption line, the blank of the
// staging area, the first free palette-effect slot and the game's divide.
#pragma once

#include <cstdint>

struct QvVramPlain;
struct QvWram;

// The palette-effect records at $0520, 12 bytes each; the scripts take one of
// the first eight.
inline constexpr uint32_t kQvEffectSlots = 0x7E0520;
inline constexpr int32_t kQvEffectSlotSize = 12;
inline constexpr int32_t kQvEffectSlotsFree = 8;

// The n bytes from $7F:s onward (s wraps inside the bank; n = 0 means
// 65,536) into video memory from word address w on. With an image they are
// stored from byte 2w on (wrapping at 64 KB); without one they go to the sink,
// in two parts when they cross the end of the bank. Returns the bytes moved.
int32_t QvFieldVramBlockCopy(const QvWram* w, QvVramPlain* image, uint32_t word, uint16_t source, uint16_t count);
// Hands count bytes to the installed video-memory sink at a word address.
void QvFieldVramUpload(uint32_t word, const uint8_t* bytes, int32_t count);
// The transfer of a finished caption line whose break (or end) byte lies at
// caption offset c: $0BE1 = c + 1, the line's word address at $0BE5 and its
// byte count at $0BE7, the next row in $0BE4, and $0146 bit 5.
void QvFieldCaptionLine(QvWram* w, uint16_t c);
// The staging area $C800-$CFFF cleared of its change flags and filled with
// the 32-byte blank block at ROM $120000 repeated (0 without a ROM). Returns
// the last byte written.
int QvFieldStagingBlank(QvWram* w, const uint8_t* rom, int32_t romLen);
// Offset (0, 12, ... 84) of the first of the eight script effect slots whose
// mode byte is 0; -1 when all are busy.
int32_t QvVmPortEffectSlot(const QvWram* w);
// The unsigned 16-by-8-bit quotient; $FFFF for a divisor of 0.
uint16_t QvFieldC0Divide(uint16_t dividend, uint8_t divisor);
