// Battle messages in a synthetic image: message n of either message table
// with its text, the glyph widths the battle's measure reads, and a block
// glyph the text renderer draws. Nothing in it comes from the game.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "support/synthetic_rom.h"

// The renderer's fixture image (its column tables set) with code $A0 a
// solid 12 x 12 block of colour 3, 8 pixels wide.
QvTestRom QvTestBattleMsgRom();
// Message n of the table at the 24-bit pointer (bank CC or CE): its pointer
// is at, and its text (ending 0 included by the caller) lies at bank:at.
void QvTestBattleMsgPut(QvTestRom& rom, uint32_t table, int32_t n, uint16_t at, std::initializer_list<uint8_t> text);
// The measure's width of code c ($21-$9F): the word at 0x1EF9BE + 2 c
// points at a byte of 0x1E0000 + 0x100 + c. (That word is the pointer of
// dictionary entry c - $21, whose length byte the width then is: give the
// renderer no dictionary entry c - $21 through this.)
void QvTestBattleMsgWidthPut(QvTestRom& rom, uint8_t c, uint8_t width);
