// The game's joypad block $00F0-$00FF and its play-time clock $0400-$0407.
//
// The block holds each frame's buttons three ways, each as a raw pair (low
// byte A X L R B Y Select Start from bit 7 down, high byte Up Down Left
// Right in bits 3-0) and as the low byte remapped through the configured
// button masks $2993-$299A:
//   $F0/$F1 new presses   $F6/$F7 remapped
//   $F2/$F3 held          $F8/$F9 remapped
//   $F4/$F5 auto-repeat   $FA/$FB remapped
//   $FC repeat period, $FD repeat countdown, $FE/$FF last frame's held pair.
#pragma once

#include <cstdint>

struct QvWram;

// One frame of the joypad for a pad word in the console's layout (bit 15 B,
// 14 Y, 13 Select, 12 Start, 11 Up, 10 Down, 9 Left, 8 Right, 7 A, 6 X, 5 L,
// 4 R). 1 for the reset combination Select + Start + L + R ($3030), which
// leaves the block as it was except the held and previous pairs; else 0.
int QvFieldPadUpdate(QvWram* w, uint16_t pad);
// Remaps the pair at block offset 0-4 ($F0+off) into $F6+off/$F7+off and
// returns the remapped byte (the game uses 0, 2 and 4); offsets past 4, which
// would reach $FC and beyond, change nothing and give 0.
int QvFieldPadRemapByte(QvWram* w, int offset);
// A pad word's buttons as the remap sees them: the remapped low byte with
// the direction bits 8-11 of the word.
uint16_t QvFieldPadRemap(const QvWram* w, uint16_t pad);

// One frame of the play-time clock: frames, seconds, minutes and hours as
// six digit counters at $0400-$0405; $0406 is set when the clock wraps from
// 99:59:59; nothing while $0407 is non-zero or for a null image.
void QvPlayTimeTick(QvWram* w);
