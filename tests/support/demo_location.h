// The made-up demo the README's run command shows: one location whose three
// layers draw a small yard, four objects with sprite sheets of their own (one
// walks up and down by its own event script) and a text box the script opens
// with a kind-9 string, written as a ROM-free asset container with the table
// pack inside. The figures are there twice, drawn alike: as sprite sheets
// (kind 15, with animation blobs) and as the game's sprite graphics in the
// ROM excerpts, which the picture draws while the ROM is there. Every tile,
// colour, sprite and line is made here; nothing in it comes from the game.
//
//   std::vector<uint8_t> bytes = QvTestDemoContainer();   // qv_assets.dat
//   orrindale --assets qv_assets.dat            # starts in location 1
#pragma once

#include <cstdint>
#include <vector>

#include "support/synthetic_location.h"

inline constexpr int32_t kQvTestDemoLocation = 1;  // the start scene of a run without "--scene"
// The sprite ids the demo's objects load (sheets and animation blobs of these
// numbers are in the container).
inline constexpr uint8_t kQvTestDemoSprites[3] = {9, 10, 11};
// The line of the demo's text box (string 0 of table 0).
inline constexpr const char* kQvTestDemoLine = "Welcome to the demo yard!";

// The demo location: its layers, collision, objects and event script.
QvTestFieldLocation QvTestDemoLocationMake();
// Its ROM image (the location's packets and the objects' sprite records).
QvTestRom QvTestDemoRom(const QvTestFieldLocation& loc, QvTestLocationPlaced* placed = nullptr);
// The whole container: the location's records, the sprite sheets and
// animation blobs, the string table, a text font, the ROM image's bytes as
// excerpts and the table pack.
std::vector<uint8_t> QvTestDemoContainer();
