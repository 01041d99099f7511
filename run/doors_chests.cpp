#include "run/doors_chests.h"

#include <cstdio>

#include "base/env_switch.h"
#include "base/note.h"
#include "field/chest_open.h"
#include "field/host_field.h"
#include "field/host_requests.h"
#include "field/map_doors.h"
#include "field/pad_word.h"
#include "field/wram.h"
#include "run/debug_switches.h"
#include "field/door_list.h"
#include "run/field_sound_slots.h"
#include "run/frame_loop.h"
#include "run/run_record.h"

static QvEnvSwitch g_listSw{"QV_DOORLIST"};
static QvEnvSwitch g_chestSw{"QV_CHESTDBG"};

void QvRunDoorsChestsTestReset() {
  QvEnvForget(&g_listSw);
  QvEnvForget(&g_chestSw);
}

// The door's frame for the opening effect: 0 for tile 230, 1 for 236 and
// 238, else 2.
static uint8_t DoorKind(uint8_t tile) { return tile == 230 ? 0 : (tile == 236 || tile == 238) ? 1 : 2; }

// C0/28C0 and the door's opening: listed, then opened in the tile map.
static void DoorTake(QvRun* run, QvWram* w, uint16_t p) {
  // The walk left the trigger's cell in its own image; the picture's
  // re-copy of the opened door's cells reads it from the field's.
  QvWramWrite8(w, 0x7E015B, p & 0xFF);
  QvWramWrite8(w, 0x7E015C, p >> 8);
  QvFieldDoorAdd(w, p);
  if (QvEnvOn(&g_listSw)) {
    printf("doorlist: f%d C0/28C0 tile %04X", int(int32_t(run->frame)), unsigned(p));
    QvDoorListPrint(w);
    printf("\n");
  }
  const uint8_t tile = QvWramRead8(w, QvFieldTileAddr(p));
  const int acted = QvFieldDoorOpen(w, p);
  if (acted) {
    QvWramWrite8(w, 0x7E0160, DoorKind(tile));
    QvWramWrite8(w, 0x7E015F, QvWramRead8(w, 0x7E015F) | 0x10u);
    QvSoundFieldCmd19(w, 0x7E01FC, "door");
  }
  if (QvRunDebugEnvGet()->trigDbg) QvNote("[door] tile(%d,%d) opened=%d\n", int(p & 0xFF), int(p >> 8), acted);
}

static void ChestTake(QvWram* w) {
  QvSoundFieldCmd19(w, 0x7E01FB, "chest");
  const uint16_t tile = QvWramRead16(w, 0x7E015D);
  const int opened = QvFieldChestTileOpen(w, tile);
  if (opened >= 0) QvWramWrite8(w, 0x7E015F, QvWramRead8(w, 0x7E015F) | 0x02u);
  if (QvEnvOn(&g_chestSw)) QvNote("chest: tile(%d,%d) bumped=%d\n", int(tile & 0xFF), int(tile >> 8), opened);
}

void QvRunDoorsChests(QvRun* run, QvFrameLoop* loop) {
  if (!run || !loop) return;
  QvFieldState* s = run->field;
  QvWram* w = QvFieldWram(s);
  if (!s || !w || !run->drawScene || loop->battle || run->overworld || run->menu.state != 0 || loop->inputFrozen)
    return;
  if (QvFieldSpecialRequest(s) >= 0 || !run->lead.fieldInputAllowed || (QvWramRead8(w, 0x7E0117) & 0x80)) return;
  QvRunDebugEnvRead();

  // The walk flags the door on its own image; a flag on the field's image
  // is taken the same way.
  QvWram* walk = QvFieldLeadStepImage();
  if ((walk && QvFieldDoorRequestNote(walk)) || QvFieldDoorRequestNote(w)) {
    uint16_t p = 0;
    QvFieldDoorRequestPending(&p);
    QvFieldDoorRequestsClear();
    DoorTake(run, w, p);
  }
  if (QvFieldChestRequestTake()) ChestTake(w);
}
