// The staged reload of the location after a battle, one part a bit, as the
// game's return reloads it over several frames.
#pragma once

#include <cstdint>

struct QvWram;

enum : int32_t {
  kQvBattleReloadMap = 0x01,      // the map packet, then the zone map
  kQvBattleReloadTileAsm = 0x02,  // BG1/BG2 tile assembly at $B000
  kQvBattleReloadBg3Asm = 0x04,   // BG3 tile assembly at $C000
  kQvBattleReloadChests = 0x08,   // the opened chests marked in the tile map
  kQvBattleReloadDoors = 0x10,    // the door list reopened
  kQvBattleReloadAll = 0x1F,
};

// Reload pieces 0-2 read the registered ROM image and do nothing without
// one; pieces 3 and 4 need only the image. The door list's trace names the frame the
// run driver gave the renderer.
void QvBattleHostReloadPart(QvWram* w, int32_t location, int32_t parts);
