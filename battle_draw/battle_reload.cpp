/*
 * Rebuilds the chosen parts of a location in a fixed order, so one call can do a single stage or
 * the full reload.
 */
#include "battle_draw/battle_reload.h"

#include "data/rom_image.h"
#include "field/chest_records.h"
#include "field/door_list.h"
#include "field/host_field.h"
#include "field/location_load.h"
#include "field/location_packets.h"
#include "field/wram.h"
#include "render/vram_image.h"

void QvBattleHostReloadPart(QvWram* w, int32_t location, int32_t parts) {
  if (!w) return;
  int32_t romLen = 0;
  const uint8_t* rom = QvRomImageGet(&romLen);
  const uint32_t loc = uint32_t(location) & 0x1FFu;
  uint8_t* bytes = QvWramBytes(w);
  if (rom && (parts & kQvBattleReloadMap)) {
    // The map load notes the staging words it rewrites, as at a location load.
    const QvMapLoadHooks notes{nullptr, QvRenderMapWriteNoteHook, nullptr};
    // The hooks are set for this load only and dropped before the local they point to goes out of
    // scope.
    QvPacketMapHooksSet(&notes);
    QvPacketMapLoad(rom, romLen, loc, w);
    QvPacketMapHooksSet(nullptr);
    QvFieldZoneMapBuild(w, int32_t(loc));
  }
  if (rom && (parts & kQvBattleReloadTileAsm)) QvPacketTileAsmLoad(rom, romLen, loc, bytes + 0xB000);
  if (rom && (parts & kQvBattleReloadBg3Asm)) QvPacketBg3AsmLoad(rom, romLen, loc, bytes + 0xC000);
  // The marks go into the tile map, so the map part has to be loaded before them, in this call or
  // an earlier one.
  if (parts & kQvBattleReloadChests) QvFieldChestsMark(w, QvWramBank7F(QvWramGet()), int32_t(loc));
  if (parts & kQvBattleReloadDoors) QvDoorListReopen(w, "battle", int32_t(QvRenderFrame()));
}
