// Synthetic sprite tables for tests: the four table addresses at $24:FFE0,
// graphics, assembly and frame sets, the 5- and 10-byte sprite records and
// the bit-reverse table at $C0:FD00, placed in a zeroed test ROM; and a
// comparison of two work-RAM images byte by byte. Nothing in it comes from
// the game.
#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "support/synthetic_rom.h"

struct QvWram;

// Addresses in bank $24 of the tables T0 (graphics sets), T1 (assembly sets),
// T2 (frame tables) and T3 (duration tables).
struct QvTestSpriteTables {
  uint16_t t0 = 0x8000;
  uint16_t t1 = 0x8400;
  uint16_t t2 = 0x8800;
  uint16_t t3 = 0x8C00;
};

using QvTestSpriteRecord = std::array<uint8_t, 5>;

// Writes the four table addresses.
void QvTestSpriteTablesPut(QvTestRom& rom, const QvTestSpriteTables& t = {});
// Graphics set g and assembly set a: a 24-bit console address each.
void QvTestSpriteGfxPut(QvTestRom& rom, const QvTestSpriteTables& t, int g, uint32_t console_addr);
void QvTestSpriteAsmPut(QvTestRom& rom, const QvTestSpriteTables& t, int a, uint32_t console_addr);
// Frame set f: its frame table, the next set's (the end of this one) and its
// duration table.
void QvTestSpriteFramesPut(QvTestRom& rom, const QvTestSpriteTables& t, int f, uint16_t table, uint16_t next,
                           uint16_t durations);
// Record s of the 5-byte records at $24:F000, and the first five bytes of
// record b of the 10-byte records at $24:F600.
void QvTestSpriteRecordPut(QvTestRom& rom, int s, const QvTestSpriteRecord& r);
void QvTestSpriteRecordLongPut(QvTestRom& rom, int b, const QvTestSpriteRecord& r);
// The bit-reverse table at $C0:FD00.
void QvTestBitReversePut(QvTestRom& rom);
uint8_t QvTestBitReverse(uint8_t b);

// Every work-RAM address (24-bit) whose byte differs, with its new value.
std::map<uint32_t, uint8_t> QvTestWramDiff(const QvWram& before, const QvWram& after);
