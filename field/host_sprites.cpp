/*
 * Checks the state and image, then runs the palette sweep, the sprite list reset and the hiding of
 * OAM entries. In the full reset, slots and lists are cleared before the sweep, so that it starts
 * from freed ones.
 */
#include "field/host_sprites.h"

#include "field/field_state.h"
#include "field/object_palettes.h"
#include "field/sprite_slots.h"
#include "field/wram.h"

int QvFieldPalSweep(QvFieldState* s) {
  if (!s || !s->wram) return 0;
  return QvFieldPalSweepRun(s);
}

void QvFieldSpritesReset(QvFieldState* s) {
  if (!s || !s->wram) return;
  QvWram* w = s->wram;
  for (uint32_t a = 0x7E0B80; a <= 0x7E0B87; a++) QvWramWrite8(w, a, 0x80);
  const QvFieldEngineHooks& h = QvFieldEngineGet()->hooks;
  // An installed hook replaces the built-in list reset rather than adding to it.
  if (h.spriteListsReset) h.spriteListsReset(h.user, w, s->objectCount);
  else QvFieldSpriteListsReset(w, s->objectCount);
  QvFieldPalSweepRun(s);
  QvFieldOamHide4(s);
}

void QvFieldOamHide4(QvFieldState* s) {
  if (!s || !s->wram) return;
  for (uint32_t k = 0; k < 4; k++) QvWramWrite8(s->wram, 0x7E0701 + 4 * k, 224);
}
