// The made-up demo's title: a location of its own (kQvTestDemoTitle) whose
// script names the yard and the lead's start as the place the game goes on
// from and asks for the title screen; the title machine's seeds in the
// table pack (a fade-in, a swing of a mode-7 emblem that settles, a wait
// for a button) and the emblem itself, drawn here in the title's mode-7
// tables: a framed panel with "ORRINDALE" in large letters and "PRESS
// START" beneath, over a dark plane. Start (or A) fades the title out and
// the run reboots into the yard. Nothing in it comes from the game.
//
//   QvTestRom rom = QvTestDemoRom(yard, &placed);
//   const QvTestLocationPlaced title = QvTestDemoTitleRomPut(rom, yard);
//   ...
//   QvTestDemoTitleAdd(c, rom, yard, title);
//   QvTestDemoTitlePack(pack);
//   orrindale --assets qv_assets.dat --scene 3   # the title, then the yard
#pragma once

#include <cstdint>

#include "support/container_writer.h"
#include "support/synthetic_location.h"
#include "support/synthetic_location_rom.h"
#include "support/table_pack_writer.h"

inline constexpr int32_t kQvTestDemoTitle = 3;
// The emblem's place on the mode-7 plane (cells of 8 pixels) and its size.
inline constexpr int32_t kQvTestDemoTitleRow0 = 7, kQvTestDemoTitleCol0 = 7;
inline constexpr int32_t kQvTestDemoTitleRows = 12, kQvTestDemoTitleCols = 18;
// The emblem's colours (display palette indices) and the plane's.
inline constexpr uint8_t kQvTestDemoTitlePlane = 1, kQvTestDemoTitlePanel = 2, kQvTestDemoTitleFrame = 3,
                         kQvTestDemoTitleLetters = 4, kQvTestDemoTitleShadow = 5, kQvTestDemoTitleHint = 6;

// The title's location: the yard's records under its own number and
// script.
QvTestFieldLocation QvTestDemoTitleLocationMake(const QvTestFieldLocation& yard);
// Its header and packets into the yard's ROM image (before the meadow's
// zone records are laid out).
QvTestLocationPlaced QvTestDemoTitleRomPut(QvTestRom& rom, const QvTestFieldLocation& yard);
// Its container records and packets.
void QvTestDemoTitleAdd(QvTestContainer& c, const QvTestRom& rom, const QvTestFieldLocation& yard,
                        const QvTestLocationPlaced& placed);
// The title machine's seeds and mode-7 tables in the pack (every other
// title table zero).
void QvTestDemoTitlePack(QvTestTablePack& p);
// The emblem's pixels (palette indices), kQvTestDemoTitleCols x 8 wide and
// kQvTestDemoTitleRows x 8 high, row by row.
std::vector<uint8_t> QvTestDemoTitleEmblem();
