/*
 * Brings video memory and the register shadows into line with the work RAM once after a location
 * load. A load sets a one-shot mark; the fill returns at once without it and clears it only at the
 * end. In between, the scene takes the queued tile copies and the maps, the tilemap addresses are
 * stored, the layers and edges are transferred, and the shadows are derived from those addresses,
 * so this order matters. Installed hooks replace the two transfers, and a missing scene operation
 * is skipped with a note.
 */
#include "field/post_load_fill.h"

#include <cstdio>
#include <cstdlib>

#include "base/note.h"
#include "field/field_scene.h"
#include "field/field_scene_ops.h"
#include "field/field_state.h"
#include "field/tilemap_edges.h"
#include "field/wram.h"

static QvFieldFillHooks g_hooks{};
static int g_loadMark = 0;
static uint32_t g_said = 0;

// Each message owns one bit of g_said, so it prints once until the hooks are set again or the test
// reset runs.
static void Said(uint32_t which, const char* text) {
  if (g_said & which) return;
  g_said |= which;
  QvNote("%s", text);
}

void QvFieldFillHooksSet(const QvFieldFillHooks* hooks) {
  g_hooks = hooks ? *hooks : QvFieldFillHooks{};
  g_said = 0;
}

void QvFieldLoadMarkSet() { g_loadMark = 1; }
int QvFieldLoadMarked() { return g_loadMark; }

// Installed hooks stay in place.
void QvFieldFillTestReset() {
  g_loadMark = 0;
  g_said = 0;
}

// Low word first: $00050000 at $7F1522 zeroes $1522 and $1523 and puts 5 in $1524.
static void Put32(QvWram* w, uint32_t addr, uint32_t v) {
  QvWramWrite16(w, addr, v & 0xFFFF);
  QvWramWrite16(w, addr + 2, v >> 16);
}

// The register shadows of the field the game sets before its first frame.
static void ShadowsSet(QvWram* w) {
  // Joins the high byte of a tilemap address with its size bits: $6000 stored at $1D7C leaves $60
  // in $1D7D, and with 1 in $1D84 the shadow becomes $61.
  QvWramWrite8(w, 0x7F14F0, QvWramRead8(w, 0x7E1D84) | QvWramRead8(w, 0x7E1D7D));
  QvWramWrite8(w, 0x7F14F1, QvWramRead8(w, 0x7E1D7F) | QvWramRead8(w, 0x7E1D85));
  QvWramWrite8(w, 0x7F14F2, QvWramRead8(w, 0x7E1D81) | QvWramRead8(w, 0x7E1D86));
  QvWramWrite8(w, 0x7F14F3, 0x00);
  QvWramWrite8(w, 0x7F14F4, 0x1C);
  QvWramWrite8(w, 0x7F14F5, QvWramRead8(w, 0x7E1D7F) | 1u);
  Put32(w, 0x7F14F6, 28);
  Put32(w, 0x7F14FA, 55);
  Put32(w, 0x7F14FE, 0xFFF1);
  Put32(w, 0x7F1502, 0xFFBC);
  QvWramWrite16(w, 0x7F1506, 0xFF76);
  QvWramWrite8(w, 0x7F1520, QvWramRead8(w, 0x7E0BD7));
  QvWramWrite8(w, 0x7F1521, QvWramRead8(w, 0x7E0BD8));
  Put32(w, 0x7F1522, 0x00050000);
  Put32(w, 0x7F1526, 0x00010000);
  QvWramWrite16(w, 0x7F152A, 0);
  QvWramWrite8(w, 0x7F1531, 0xE0);
  QvWramWrite8(w, 0x7F1533, 0xE0);
  Put32(w, 0x7F1534, 0xFF00FF00);
}

void QvFieldHdmaTableInit(QvWram* w) {
  if (!w) return;
  QvWramWrite8(w, 0x7E0127, 0);
  QvWramWrite8(w, 0x7E01DF, 0);
  QvWramWrite8(w, 0x7E01DB, 10);
  QvWramWrite8(w, 0x7E01DD, 10);
  uint32_t at = 0x7F1538;
  auto entry = [&](uint8_t count, uint8_t value) {
    QvWramWrite8(w, at++, count);
    QvWramWrite8(w, at++, value);
  };
  // The table is 90 two-byte entries: 40 falling from $E8 to $E1, 5 at $E0, then 45 rising from
  // $E1 to $E9. It ends at $7F15EB, below the block cleared last.
  for (uint8_t v = 0xE8; v >= 0xE1; v--)
    for (int k = 0; k < 5; k++) entry(1, v);
  for (int k = 0; k < 5; k++) entry(0x81, 0xE0);
  for (uint8_t v = 0xE1; v <= 0xE9; v++)
    for (int k = 0; k < 5; k++) entry(0x81, v);
  QvWramWrite8(w, 0x7E01DB, 200);
  QvWramWrite8(w, 0x7E01E1, 0xE9);
  for (uint32_t a = 0x7F1600; a <= 0x7F16FF; a++) QvWramWrite8(w, a, 0);
}

QvWram* QvFieldSpriteSlotsReset() {
  QvWram* w = QvWramGet();
  if (!w) return nullptr;
  for (uint32_t a = 0x7E0B88; a <= 0x7E0BA5; a++) QvWramWrite8(w, a, 0x80);
  return w;
}

static constexpr uint32_t kSaidCopies = 1, kSaidMaps = 2;

void QvFieldVramFill(QvFieldScene* record, int32_t location) {
  // An early return leaves the mark set, so a later call can still do the fill.
  if (!g_loadMark || !record || !record->scene || !record->state || !record->state->wram) return;
  QvWram* w = record->state->wram;
  const QvFieldSceneOps* ops = QvFieldSceneOpsGet();

  if (ops->tileCopiesApply) ops->tileCopiesApply(ops->user, record, w);
  else Said(kSaidCopies, "[field] post-load tile copies: no scene ops installed, the queue waits for the field picture\n");
  if (ops->mapsFromWram) ops->mapsFromWram(ops->user, record->scene, w);
  else Said(kSaidMaps, "[field] post-load map copy: no scene ops installed, the scene keeps the container's maps\n");

  QvWramWrite16(w, 0x7E1D7C, 0x6000);
  QvWramWrite16(w, 0x7E1D7E, 0x6800);
  QvWramWrite16(w, 0x7E1D80, 0x7000);
  QvWramWrite16(w, 0x7E1D82, 0x7800);
  for (uint32_t a = 0x7E1D84; a <= 0x7E1D86; a++) QvWramWrite8(w, a, 1);
  for (uint32_t a = 0x7E1D99; a <= 0x7E1D9E; a++) QvWramWrite8(w, a, 0);
  if (ops->mapMarksClearAsked) ops->mapMarksClearAsked(ops->user);

  // Sampled before the transfers run, so nothing they write can change the decision below.
  const bool bg3 = (QvWramRead8(w, 0x7E0BCA) & 1) && QvWramRead8(w, 0x7E01BB) == 0;
  if (g_hooks.layersFill) g_hooks.layersFill(g_hooks.user, w);
  else QvFieldLayersFill(w);
  if (g_hooks.edgeUpload) g_hooks.edgeUpload(g_hooks.user, w);
  else QvFieldEdgeUpload(w);
  if (bg3 && ops->bg3WrittenClear) ops->bg3WrittenClear(ops->user);

  const uint8_t caption = QvWramRead8(w, 0x7E0BE9);
  // Must precede ShadowsSet, which merges $1D86 into $7F14F2; zero keeps the value already there.
  if (caption) QvWramWrite8(w, 0x7E1D86, caption);
  ShadowsSet(w);
  QvFieldHdmaTableInit(w);
  g_loadMark = 0;

  // Looked up at each fill like the other load traces, so a harness can
  // switch it on between loads.
  const char* trace = getenv("QV_LOCTRACE");
  // Any non-empty value switches the trace on, even "0".
  if (trace && *trace) {
    printf("vram-fill: loc %03X tilemaps filled TM %02X TS %02X asm %02X%02X %02X%02X %02X%02X %02X%02X\n",
           unsigned(location) & 0xFFF, QvWramRead8(w, 0x7F1520), QvWramRead8(w, 0x7F1521), QvWramRead8(w, 0x7EB000),
           QvWramRead8(w, 0x7EB001), QvWramRead8(w, 0x7EB002), QvWramRead8(w, 0x7EB003), QvWramRead8(w, 0x7EB004),
           QvWramRead8(w, 0x7EB005), QvWramRead8(w, 0x7EB006), QvWramRead8(w, 0x7EB007));
  }
}
