/*
 * Packs the engine-wide values into one flat buffer and puts them back. Each block function
 * follows one protocol: a null buffer asks for its size, otherwise it copies its values out or in
 * and returns that same size. The snapshot runs the table twice, first to add up the sizes and
 * then to copy, with each block starting where the previous one ended. The caller's buffer must
 * hold the full size, since the copying pass has no length to check.
 */
#include "field/engine_snapshot.h"

#include <cstring>

#include "field/dialogue_window.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/oam_build.h"
#include "field/object_move.h"
#include "field/object_sprites.h"
#include "field/party_follow.h"
#include "field/screen_transitions.h"
#include "field/scripted_wipe.h"
#include "field/vm.h"
#include "oracle/load_cycles.h"

// A family's block function: size for a null buffer, else save or restore.
typedef int32_t (*BlockFn)(void* buffer, int save);

static int32_t EngineBlock(void* buffer, int save) {
  constexpr int32_t size = int32_t(sizeof(QvFieldEngine));
  if (!buffer) return size;
  QvFieldEngine* e = QvFieldEngineGet();
  if (save) {
    memcpy(buffer, e, sizeof *e);
    return size;
  }
  // The save took the whole record, settings included, so the restore merges in a local copy
  // before it overwrites the live one. A new setting in the record needs its own line below, or a
  // restore would bring back the value from the time of the save.
  QvFieldEngine v;
  memcpy(&v, buffer, sizeof v);
  // Settings are the host's, not the tick's: they stay as registered now.
  v.rom = e->rom;
  v.romLen = e->romLen;
  v.spriteTable = e->spriteTable;
  v.spriteTableLen = e->spriteTableLen;
  v.moveTable = e->moveTable;
  v.moveTableLen = e->moveTableLen;
  v.sound = e->sound;
  v.hooks = e->hooks;
  *e = v;
  return size;
}

static int32_t TickBlock(void* buffer, int save) {
  constexpr int32_t size = int32_t(sizeof(QvFieldTickValues));
  if (!buffer) return size;
  if (save) memcpy(buffer, QvFieldTickValuesGet(), sizeof(QvFieldTickValues));
  else memcpy(QvFieldTickValuesGet(), buffer, sizeof(QvFieldTickValues));
  return size;
}

static int32_t IrisBlock(void* buffer, int save) {
  constexpr int32_t size = int32_t(sizeof(int32_t));
  if (!buffer) return size;
  int32_t v = QvFieldIrisStateGet();
  if (save) {
    memcpy(buffer, &v, sizeof v);
  } else {
    memcpy(&v, buffer, sizeof v);
    QvFieldIrisStateSet(v);
  }
  return size;
}

static int32_t OamBlock(void* buffer, int save) {
  constexpr int32_t size = int32_t(sizeof(QvFieldOamOwners));
  if (!buffer) return size;
  if (save) memcpy(buffer, QvFieldOamOwnersGet(), sizeof(QvFieldOamOwners));
  else memcpy(QvFieldOamOwnersGet(), buffer, sizeof(QvFieldOamOwners));
  return size;
}

// The op cost total of a location load, which the init ops add to.
static int32_t LoadCyclesBlock(void* buffer, int save) {
  constexpr int32_t size = int32_t(sizeof(int64_t));
  if (!buffer) return size;
  int64_t v = QvLoadCyclesTotal();
  if (save) {
    memcpy(buffer, &v, sizeof v);
  } else {
    memcpy(&v, buffer, sizeof v);
    // The total is set by emptying it and adding: with 800 now and 500 saved, the add alone would
    // leave 1300.
    QvLoadCyclesReset();
    QvLoadCyclesAdd(v);
  }
  return size;
}

// The order fixes each block's offset in the buffer, so a snapshot can be restored only with the
// table it was saved with.
static constexpr BlockFn kBlocks[] = {
    EngineBlock,       TickBlock,       IrisBlock,        QvFieldDialogueStateBlock, QvFieldMoveGateStateBlock,
    QvFieldSpriteGfxStateBlock, QvFieldFollowStateBlock, OamBlock, LoadCyclesBlock,
    QvFieldWipeStateBlock,      QvVmSlotTraceStateBlock,
};

int32_t QvFieldEngineSnapshot(void* buffer, int save) {
  int32_t size = 0;
  for (BlockFn f : kBlocks) size += f(nullptr, 0);
  if (!buffer) return size;
  uint8_t* b = static_cast<uint8_t*>(buffer);
  int32_t at = 0;
  for (BlockFn f : kBlocks) at += f(b + at, save);
  return size;
}
