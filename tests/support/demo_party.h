// The made-up demo's party and main menu: three members with their records,
// gear and names of gear, the gold and the play time (put into the work RAM
// by the yard's event script on the first visit), a menu tile font drawn from
// the demo font, and the main menu's icons and colours in the table pack.
// Nothing in it comes from the game.
//
//   QvTestDemoPartyPokes(sc);            // in the yard's first-visit branch
//   QvTestDemoMenuRomPut(rom);           // into the demo's ROM image (its excerpts)
//   QvTestDemoPartyPackPut(pack);        // before the pack goes in the container
//   QvTestDemoPartyAssetsAdd(container);
#pragma once

#include <cstdint>
#include <vector>

#include "support/container_writer.h"
#include "support/synthetic_rom.h"
#include "support/synthetic_script.h"
#include "support/table_pack_writer.h"

struct QvWram;

inline constexpr uint32_t kQvTestDemoGold = 2480;
inline constexpr int32_t kQvTestDemoPlayHours = 1, kQvTestDemoPlayMinutes = 23;
inline constexpr int32_t kQvTestDemoPartySize = 3;

// Ops that put the party order (members 0, 1, 2), their low-HP marks, the
// gold and the play time into the work RAM.
void QvTestDemoPartyPokes(QvTestScript& sc);
// The ROM's count caps of the figures (100 each: the level and every
// statistic show up to 99) and the gear's names at their ROM places.
void QvTestDemoMenuRomPut(QvTestRom& rom);
// The members' records (qvCharBase) and the equipment tables their stats
// refresh reads, their gear's names with their icon bytes (qvRomCC at
// QVROMCC_BASE), the icons and their palette, the ribbon's icons and arrow,
// and the chrome palette's warning and dimmed-icon colours (over the demo's
// chrome, QvTestDemoChromeSet, put first).
void QvTestDemoPartyPackPut(QvTestTablePack& p);
// The same tables and #defines, over the demo's chrome, written straight into
// the program's own (for a test or a benchmark without a container).
void QvTestDemoPartyTablesLoad();
// The members' records and the pokes' values in a work-RAM image: the
// party order, low-HP marks, gold and play time.
void QvTestDemoPartyWramPut(QvWram* w);
