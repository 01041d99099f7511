/*
 * Replaces the per-combatant draw routines with recorders, so a test can check the order and pass
 * of the calls. Place, Front and Hide set up the combatants, Record installs the routines, and
 * Calls and Bodies read back the list. That list and the tile pointer are file-wide, because the
 * plain function pointers carry no rig; two rigs alive together would share them.
 */
#include "support/battle_objects_rig.h"

#include <cstring>

#include "battle/battle_wram.h"
#include "battle_draw/object_blits.h"
#include "battle_draw/object_depth.h"
#include "render/render_plot.h"

namespace {

std::vector<QvTestObjCall> g_calls;
const uint8_t* g_objTiles = nullptr;

// The default -2 means the combatant the drawing has set as current; any other value, -1 included,
// is recorded as given.
void Note(const char* what, int32_t c = -2) {
  const QvBattleDrawState* st = QvBattleDrawStateGet();
  g_calls.push_back({what, c == -2 ? st->current : c, st->pass});
}

void Enemy(uint8_t*, const QvWram*, const QvBattleContext*) {
  Note(QvBattleDrawStateGet()->pass == 1 ? "trail" : "body");
}
void Dissolve(uint8_t*, const QvWram*, const QvBattleContext*) { Note("dissolve"); }
// Leaves no note, so party calls do not show up in the list.
void Party(uint8_t*, const QvWram*, const QvBattleContext*) {}
void Icon(uint8_t*, const QvWram*, const QvBattleContext*, int32_t c, int32_t, int32_t) { Note("icon", c); }
void Lead(uint8_t*, const QvWram*, const QvBattleContext*) { Note("lead"); }
void Ally(uint8_t*, const QvWram*, const QvBattleContext*) { Note("ally"); }
void Shadow(uint8_t*, const QvWram*, const QvBattleContext*, int32_t c) { Note("shadow", c); }
void Popup(uint8_t*, const QvBattleContext*, int32_t c) { Note("popup", c); }
const uint8_t* Tiles(const QvBattleContext*) { return g_objTiles; }

}  // namespace

QvTestObjectsRig::QvTestObjectsRig()
    : wram(new QvWram()), ctx(new QvBattleContext()), objTiles(new uint8_t[6144]()), frame(size_t(256) * 224 * 3) {
  ctx->wram = wram.get();
  ctx->wram7f = wram->bytes + 0x10000;
  ctx->frame = 7;
  QvBattleDrawObjectsTestReset();
  QvRenderPlotReset();
}

QvTestObjectsRig::~QvTestObjectsRig() {
  QvBattleDrawObjectsTestReset();
  QvRenderPlotReset();
  // The tiles are freed with the rig, so the file-wide pointer must not outlive them.
  g_objTiles = nullptr;
}

void QvTestObjectsRig::Place(int32_t c, uint8_t x, uint8_t y) {
  QvBattleWr8(wram.get(), 0x1D0C + uint32_t(c), x);
  QvBattleWr8(wram.get(), 0x1D23 + uint32_t(c), y);
  QvBattleWr8(wram.get(), 0x96F5 + uint32_t(c), 1);
  // Presence is written to the latch as well as to work RAM, so the two agree; Front does the same
  // with its 0x80.
  ctx->latch.present[c] = 1;
}

void QvTestObjectsRig::Front(int32_t c) {
  QvBattleWr8(wram.get(), 0xA5CD + uint32_t(c), 0x80);
  ctx->latch.cmbB[c] = 0x80;
}

void QvTestObjectsRig::Hide(int32_t c) { QvBattleWr8(wram.get(), 0x9FF7 + uint32_t(c), 1); }

void QvTestObjectsRig::Record() {
  g_calls.clear();
  // Tiles hands out this pointer, which is null until a rig records.
  g_objTiles = objTiles.get();
  const QvBattleObjectCalls calls{Enemy, Dissolve, Party, Icon, Lead, Ally, Shadow, Popup, Tiles};
  QvBattleObjectCallsSet(&calls);
}

std::vector<QvTestObjCall>& QvTestObjectsRig::Calls() { return g_calls; }

std::vector<int32_t> QvTestObjectsRig::Bodies() {
  std::vector<int32_t> out;
  // Trails and dissolves are noted under other names, so they do not count as bodies.
  for (const QvTestObjCall& k : g_calls)
    if (k.what == "body") out.push_back(k.c);
  return out;
}
