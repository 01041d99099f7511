// The made-up demo the README's run command shows: a small yard whose three
// layers fill the screen, with the lead (party member 0, whom the arrows
// walk), three people with sprite sheets of their own (one walks up and down
// by its own event script, one talks) and a text box the script opens with a
// kind-9 string; a chest that A opens, a gate across the road that opens as
// the lead walks through, a made-up enemy whose touch starts a battle, and
// the road's east end leads to a meadow larger than the screen, whose west
// end leads back. Written as a ROM-free asset container
// with the table pack inside; the text reads in a made-up font
// (support/demo_font.h). The figures are there twice, drawn alike: as sprite sheets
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
inline constexpr int32_t kQvTestDemoMeadow = 2;
// The gate across the yard's road at column 13: it opens as the lead walks
// through on row 10 (a post stands on row 9, the door's foot on row 11).
inline constexpr int32_t kQvTestDemoGateX = 13;
// The yard's exit: column 15 of the road (rows 9-11), to the meadow's tile
// (1, 14) facing east; the meadow's exit: column 0 of its road (rows
// 13-15), to the yard's tile (14, 10) facing west.
inline constexpr int32_t kQvTestDemoYardExitX = 15;
inline constexpr int32_t kQvTestDemoMeadowArrivalX = 1, kQvTestDemoMeadowArrivalY = 14;
inline constexpr int32_t kQvTestDemoYardArrivalX = 14, kQvTestDemoYardArrivalY = 10;
// The yard's chest on tile (11, 8), above the road: A, facing it, opens it
// on its message and the chest's effect; the gold goes to the party, and A
// at it again says it is empty. The messages as the box shows them.
inline constexpr int32_t kQvTestDemoChestX = 11, kQvTestDemoChestY = 8;
inline constexpr int32_t kQvTestDemoChestGold = 50;
inline constexpr const char* kQvTestDemoChestFound = "Found 50 gold coins in the chest!";
inline constexpr const char* kQvTestDemoChestEmpty = "The chest is empty.";
// Where a load stands the lead in the yard: the free cell nearest the middle
// of its bounds.
inline constexpr int32_t kQvTestDemoLeadStartX = 6, kQvTestDemoLeadStartY = 7;
// The yard's made-up enemy: enemy id 4 on tile (3, 8), down and left of the lead's
// start, off the others' ways; its sprite flags put it in the battle's enemy slot 0. Walking into
// it asks for a battle.
inline constexpr uint8_t kQvTestDemoEnemyId = 4, kQvTestDemoEnemyFlags = 3;
inline constexpr int32_t kQvTestDemoEnemyX = 3, kQvTestDemoEnemyY = 8;
// The sprite ids the demo's objects load (sheets and animation blobs of these
// numbers are in the container).
inline constexpr uint8_t kQvTestDemoSprites[3] = {9, 10, 11};
// The demo's lines (strings 0-2 of table 0): the yard's box, what the
// standing man in the yard and the man in the meadow say.
inline constexpr const char* kQvTestDemoLines[3] = {
    "Welcome to the demo yard! Press Z to close this box, then walk with the arrow keys.",
    "Hello there! The road east leads to the meadow.",
    "What a lovely day for a walk! I have seen 7 birds today.",
};
inline constexpr const char* kQvTestDemoLine = kQvTestDemoLines[0];

// The demo locations: their layers, collision, objects, event scripts and
// exits.
QvTestFieldLocation QvTestDemoLocationMake();
QvTestFieldLocation QvTestDemoMeadowMake();
// The yard's ROM image (the location's packets, the objects' sprite records
// and the font's variable-width glyphs).
QvTestRom QvTestDemoRom(const QvTestFieldLocation& loc, QvTestLocationPlaced* placed = nullptr);
// The whole container: both locations' records, the sprite sheets and
// animation blobs, the string table, the text font, the ROM image's bytes
// (the meadow's packets too) as excerpts and the table pack. With enemyHp
// the imp has that many HP, so that its battle runs on until it is ended.
std::vector<uint8_t> QvTestDemoContainer(uint16_t enemyHp = 0);
