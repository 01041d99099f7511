// The made-up battle of the demo yard: what the battle reads of its one
// enemy (the imp that stands in the yard) from the ROM image, put into the
// demo's ROM: its header among the enemies' 10-byte records (the same record
// the field's enemy sprite load reads), its graphics as an LZ packet, its
// frames of two 16 x 16 cells (the figure 16 x 32 above its foot), its pose
// table, the cell layout and the OBJ tiles of enemy slot 0, and its name.
// Nothing in it comes from the game.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "support/container_writer.h"
#include "support/synthetic_rom.h"

// The battle's graphics of a figure: 32 bytes a tile (4 bits a pixel,
// planar), tile 0 empty; tiles 1-5 the left halves of the head top, head
// bottom, body, legs standing and legs in mid-step, 6-10 their mirrors.
using QvTestDemoFigureTiles = std::vector<uint8_t>;
// The enemy's name, as the battle's enemy rows show it.
inline constexpr const char* kQvTestDemoEnemyName = "Gloam Imp";
// Enemy id and palette index (its 12 colours at $24:0000 + 24 x palette,
// put by the caller).
void QvTestDemoBattleRomPut(QvTestRom& rom, uint8_t id, uint8_t palette, const QvTestDemoFigureTiles& tiles);
// Character 0's battle graphics (the lead's figure in its own colours):
// its sheet of raw tiles, 256 pose records (even poses stand, odd ones
// step), its pose table (every window and facing alternates standing and
// stepping poses, none of them pose 0) and its ladder table (every entry
// dwells 8 frames).
void QvTestDemoPartyRomPut(QvTestRom& rom, const QvTestDemoFigureTiles& tiles);
// The battle HUD's ROM data: every background line-table set gives the
// window table at $C867 the HUD panel's window entry ($BE9B) over lines
// 8-55 (even sets) or 160-207 (odd ones), and none to the message window;
// the window frame rows and the seat windows' frame pieces; and the 20
// border tiles of every window style (a white edge around a dark blue
// inside, in background colours 9 and 11) and background colours 8-15.
void QvTestDemoHudRomPut(QvTestRom& rom);
// The battle's LZ packets of the image, unpacked, as the container's kind-36
// entries: a run without a dump decodes no packet from the image itself
// (the setup step's copies serve it).
void QvTestDemoBattlePacketsAdd(QvTestContainer& c, const QvTestRom& rom);
// File offset of the enemy's packed graphics.
inline constexpr int32_t kQvTestDemoEnemyGfx = 0x271000;
