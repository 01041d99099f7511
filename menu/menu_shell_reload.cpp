#include "menu/menu_shell_reload.h"

#include "field/door_list.h"
#include "field/chest_records.h"
#include "field/field_camera.h"
#include "field/field_scene.h"
#include "field/field_tick.h"
#include "field/host_field.h"
#include "field/host_sprites.h"
#include "field/location_load.h"
#include "field/post_load_fill.h"
#include "field/vm.h"
#include "field/wram.h"
#include "menu/window_style.h"
#include "render/scene.h"
#include "render/scene_map_edits.h"

static int32_t Location(const QvWram* w) { return int32_t(QvWramRead16(w, 0x7E0100) & 0x1FF); }

void QvMenuFieldReloadBefore(QvMenuShellState* m, QvMenuShellEnv* env) {
  if (!m || !env || !env->wram || !env->field) return;
  QvWram* w = env->wram;
  const int32_t location = Location(w);
  QvFieldHdmaFlip(w);
  for (uint32_t a = 0x7E1D00; a <= 0x7E1DFF; a++) QvWramWrite8(w, a, 0);
  QvFieldGfxLoad(w, location);
  QvScene* scene = env->scene ? env->scene->scene : nullptr;
  if (scene) {
    // The scene keeps the tiles the location's load built it from the
    // container: the menus wrote over the video memory, and its words are
    // not the scene's tiles (decoding them back turned the field to noise).
    uint8_t trailer[3];
    if (QvSceneMapTrailer(scene, &trailer[0], &trailer[1], &trailer[2]))
      QvFieldScrollFlagsSet(w, trailer[0], trailer[1], trailer[2]);
  }
  if (env->scene) QvFieldScrollLimitsSet(env->scene, w);
  QvWramWrite8(w, 0x7E1DF9, QvWramRead8(w, 0x7F1D26));
  QvFieldSlot1Run(env->field, "C0/0206");
  env->slot1Note = nullptr;
  env->slot1Cycles = QvFieldSlot1Result(&env->slot1Note);
}

void QvMenuFieldReloadAfter(QvMenuShellState* m, QvMenuShellEnv* env) {
  if (!m || !env || !env->wram || !env->field) return;
  QvWram* w = env->wram;
  // The sprite states of the entries the location counts: their even bytes.
  const uint32_t entries = QvWramRead8(w, 0x7F2000) ? QvWramRead8(w, 0x7F2000) : 256;
  for (uint32_t i = 0; i < entries; i++) QvWramWrite8(w, 0x7E1B00 + 2 * i, 0);
  for (uint32_t a = 0x7E0BC0; a <= 0x7E0BC7; a++) QvWramWrite8(w, a, 0x80);
  // The lead as it stood at entry (its position came back with the stash).
  const uint16_t word = QvWramRead16(w, 0x7E0100);
  QvWramWrite16(w, 0x7E0100, uint16_t((word & ~0x1FFu) | (uint32_t(m->leadLocation) & 0x1FF)));
  env->leadFacing = m->leadFacing;
  const int32_t location = Location(w);
  QvDoorListReopen(w, "reload", int32_t(env->frameNumber));
  QvFieldChestsMark(w, QvWramBank7F(w), location);
  QvFieldCameraCenter(env->field, QvWramRead8(w, 0x7E0102), QvWramRead8(w, 0x7E0103));
  if (env->scene) QvFieldVramFill(env->scene, location);
  QvFieldSpriteSlotsReset();
  QvFieldSpritesReset(env->field);
  QvMenuWindowStyleLoad(w);
}
