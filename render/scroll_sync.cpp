/*
 * Works out for each field frame how far BG2 and BG3 sit from the camera and which per-line
 * scrolls apply, then hands both to the scene. LayerOffsets fills four offsets, Bg3Lines may then
 * replace the BG3 pair, and Bg2Lines passes its rows on by itself. Bg3Lines computes from the
 * offsets it is given, so it has to run second. The battle offsets and BG3 deltas live in
 * file-level state, which the getters expose until the next sync rewrites it.
 */
#include "render/scroll_sync.h"

#include <cstring>

#include "base/note.h"
#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/hdma_expand.h"
#include "field/layer_scroll.h"
#include "field/wram.h"
#include "host/options.h"
#include "render/field_picture.h"

static QvScrollSyncBattleHooks g_battle_hooks{};
static QvBg3LineDeltas g_deltas{};
// Kept from frame to frame while a battle supplies no base record; QvRenderScrollSync zeroes them
// outside battles.
static int32_t g_battle_offsets[4] = {0, 0, 0, 0};
static uint32_t g_said = 0;

enum : uint32_t {
  kSaidBg2Tall = 1,
  kSaidBattleImage = 2,
};

// Each message has its own bit in g_said, so it is printed once until the test reset clears the
// bits.
static void Said(uint32_t which, const char* text) {
  if (g_said & which) return;
  g_said |= which;
  QvNote("%s", text);
}

void QvScrollSyncBattleHooksSet(const QvScrollSyncBattleHooks* hooks) {
  g_battle_hooks = hooks ? *hooks : QvScrollSyncBattleHooks{};
}

// The pointer stays the same, but the next sync rewrites what it points to.
const QvBg3LineDeltas* QvRenderBg3LineDeltas() { return &g_deltas; }

void QvRenderBattleScrollOffsets(int32_t out[4]) {
  if (out) memcpy(out, g_battle_offsets, sizeof g_battle_offsets);
}

static int16_t SWord(const QvWram* w, uint32_t addr) { return int16_t(QvWramRead16(w, addr)); }

// Word k (x = 0, y = 1) of a line's expanded entry.
static uint16_t EntryWord(const uint8_t (*lines)[8], int32_t line, int32_t k) {
  return uint16_t(lines[line][2 * k] | (lines[line][2 * k + 1] << 8));
}

int32_t QvRenderSceneAdjustDy(const QvWram* w) {
  if (!w || !QvHostInteractive() || QvHostFrameWidth() <= 256 || !QvOptionsGet()->scene_adjustments) return 0;
  return QvWramRead16(w, 0x7E0100) == 0x00A5 ? 5 : 0;
}

// Step 1: BG2 x, BG2 y, BG3 x, BG3 y relative to the camera.
static void LayerOffsets(const QvFieldState* st, const QvWram* w, bool battle, int32_t o[4]) {
  const QvFieldState* bs = nullptr;
  if (battle) {
    if (g_battle_hooks.state) bs = g_battle_hooks.state(g_battle_hooks.user);
    else Said(kSaidBattleImage, "[render] battle image NOT PORTED: a battle's layer offsets come from the field's image\n");
    // The subtraction below reads the battle's own image, so a state without one falls back to the
    // field's offsets.
    if (bs && !bs->wram) bs = nullptr;
  }
  if (!bs) {
    QvFieldLayerOffsets(st, w, &o[0], &o[1], &o[2], &o[3]);
    if (!battle) o[1] += QvRenderSceneAdjustDy(w);
    return;
  }
  QvFieldLayerOffsetsGet(bs, &o[0], &o[1], &o[2], &o[3]);
  uint16_t base[4];
  if (g_battle_hooks.scrollBase && g_battle_hooks.scrollBase(g_battle_hooks.user, base)) {
    // The difference wraps at 16 bits and is then read as signed: 0x0002 less 0x0005 is 0xFFFD, or
    // -3.
    for (uint32_t k = 0; k < 4; k++)
      g_battle_offsets[k] = int16_t(uint16_t(base[k] - QvWramRead16(bs->wram, 0x7E2C74 + 2 * k)));
  }
  // Added even when no base record came this frame, so the last known offsets still apply.
  for (int k = 0; k < 4; k++) o[k] += g_battle_offsets[k];
}

// Step 2: the BG3 per-line table's x shifts against its first entry. When
// any is in force the BG3 offsets are the first entry's, relative to the
// camera. Line i is scrolled by the entry of line i - 1.
static void Bg3Lines(const QvWram* w, int32_t o[4]) {
  // Cleared first, so that the early return on an empty table leaves the deltas off.
  memset(&g_deltas, 0, sizeof g_deltas);
  static uint8_t lines[kQvSceneScreenLines][8];
  const uint8_t sel = QvWramRead8(w, 0x7E0153);
  QvFieldHdmaExpand(w->bytes + 0x10000, (sel & 0x0F) ? 0x133D : 0x1085, 4, lines, kQvSceneScreenLines);
  if (!lines[0][6]) return;  // an empty table
  const uint16_t first_x = EntryWord(lines, 0, 0), first_y = EntryWord(lines, 0, 1);
  bool any = false;
  for (int32_t i = 0; i < kQvSceneScreenLines; i++) {
    const int32_t e = i > 0 ? i - 1 : 0;
    int16_t d = 0;
    // Only lines whose y word equals the first entry's get a shift; the others stay at 0. With a
    // first x of 0x0010, an entry x of 0x000E gives -2.
    if (EntryWord(lines, e, 1) == first_y) d = int16_t(uint16_t(EntryWord(lines, e, 0) - first_x));
    g_deltas.delta[i] = d;
    any |= d != 0;
  }
  if (!any) {
    memset(&g_deltas, 0, sizeof g_deltas);
    return;
  }
  // Recovers the camera position that o was measured from. The battle offsets are 0 here, because
  // the sync calls this only outside battles, after clearing them.
  int32_t ox = SWord(w, 0x7E1D8F) + g_battle_offsets[2] - o[2];
  int32_t uy = SWord(w, 0x7E1D91) + g_battle_offsets[3] - o[3];
  // Replaces the live BG1 scroll with the buffered one. With BG3 x 100 and o[2] = 20, ox is 80;
  // live BG1 x 82 against buffered 80 makes it 78, and a first entry of 101 then gives o[2] = 23.
  if (!(sel & 0x80)) {
    const uint32_t n = sel & 1;
    ox -= int16_t(uint16_t(QvWramRead16(w, 0x7E1D87) - QvWramRead16(w, 0x7F1508 + 4 * n)));
    uy -= int16_t(uint16_t(QvWramRead16(w, 0x7E1D89) - QvWramRead16(w, 0x7F150A + 4 * n)));
  }
  o[2] = int16_t(first_x) - ox;
  o[3] = int16_t(first_y) - uy;
  g_deltas.on = 1;
  g_deltas.firstRow = uy;
}

// Step 4: the BG2 per-line scroll, handed over when any line differs from
// line 0. A map 64 rows tall is drawn with one scroll.
static int Bg2Lines(QvScene* s, const QvWram* w, bool battle) {
  static int16_t x[kQvSceneScreenLines], y[kQvSceneScreenLines];
  const uint8_t bg2sc = QvWramRead8(w, 0x7F14F1);
  const int32_t one_screen = battle || (bg2sc & 3) == 0;
  bool hand = false;
  if (!battle && (QvWramRead8(w, 0x7E0128) & 0x04)) {
    static uint8_t lines[kQvSceneScreenLines][8];
    const bool second = (QvWramRead8(w, 0x7E0153) & 0x0F) != 0;
    QvFieldHdmaExpand(w->bytes + 0x10000, second ? 0x12E6 : 0x102E, 4, lines, kQvSceneScreenLines);
    if (lines[0][6]) {
      bool differs = false;
      for (int32_t i = 0; i < kQvSceneScreenLines; i++) {
        x[i] = int16_t(EntryWord(lines, i, 0));
        // The addition wraps at 16 bits before the sign is taken, so 0xFFFF becomes 0. Unlike BG3,
        // line i uses its own entry.
        y[i] = int16_t(uint16_t(EntryWord(lines, i, 1) + 1));
        differs |= x[i] != x[0] || y[i] != y[0];
      }
      if (differs && (bg2sc & 2)) {
        if (!(g_said & kSaidBg2Tall)) {
          g_said |= kSaidBg2Tall;
          QvNote("bg2lines: BG2SC=%02X with a per-line BG2 scroll -- a tilemap 64 rows tall, drawn with one scroll\n",
                 bg2sc);
        }
      } else {
        hand = differs;
      }
    }
  }
  // The call is made even without per-line values, so one_screen reaches the scene on each sync.
  return QvSceneSetBg2Lines(s, hand ? x : nullptr, hand ? y : nullptr, one_screen);
}

int QvRenderScrollSync(void*, QvFieldPicture* p, const QvFieldPictureFrame* f) {
  if (!p || !f) return 0;
  // The kept battle offsets end with the battle, also on frames without a
  // location to sync: a later battle starts from none.
  if (!f->battle) memset(g_battle_offsets, 0, sizeof g_battle_offsets);
  if (!f->fs) return 0;
  const QvFieldState* st = f->fs->state;
  QvScene* s = f->fs->scene;
  if (!st || !s) return 0;
  // The frame's own image comes first, then the field state's, then the global one.
  const QvWram* w = f->wram ? f->wram : st->wram ? st->wram : QvWramGet();
  if (!w) return 0;
  const bool battle = f->battle != 0;

  int32_t o[4] = {0, 0, 0, 0};
  LayerOffsets(st, w, battle, o);
  if (!battle && (QvWramRead8(w, 0x7E0128) & 0x08)) Bg3Lines(w, o);
  else memset(&g_deltas, 0, sizeof g_deltas);

  // The |= operators do not short-circuit, so every setter runs even after one has reported a
  // change. With no deltas in force the BG3 shift is handed over as null.
  int changed = QvSceneSetLayerOffsets(s, o[0], o[1], o[2], o[3], QvWramRead8(w, 0x7E1D35) & 6);
  if (g_deltas.on) changed |= QvSceneSetBg3LineShift(s, g_deltas.delta, kQvSceneScreenLines, g_deltas.firstRow);
  else changed |= QvSceneSetBg3LineShift(s, nullptr, 0, 0);
  changed |= Bg2Lines(s, w, battle);
  p->scrollChanged = changed ? 1 : 0;
  return p->scrollChanged;
}

void QvScrollSyncTestReset() {
  g_battle_hooks = {};
  g_deltas = {};
  memset(g_battle_offsets, 0, sizeof g_battle_offsets);
  g_said = 0;
}
