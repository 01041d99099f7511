/*
 * Sets up work RAM, colours and BG3 tiles for line-effect drawing. Table writes the entry lists,
 * Channel picks a list's address by number, and Frame combines Channel and Bytes to hold one
 * register set for the whole picture. The effect modules keep state outside the rig, so it is
 * reset both when a rig is made and when it goes.
 */
#include "support/line_effect_rig.h"

#include <cstring>

#include "battle/scroll_lines.h"
#include "battle_draw/effect_layer.h"
#include "battle_draw/line_raster.h"

QvLineEffectRig::QvLineEffectRig()
    : w(std::make_unique<QvWram>()), ctx(std::make_unique<QvBattleContext>()), frame(256 * 224 * 3, 0),
      ids(256 * 224, 0) {
  memset(w.get(), 0, sizeof(QvWram));
  ctx->wram = w.get();
  ctx->colWinBase = kWindowTable;
  QvBfxLinesTestReset();
  QvBfxLayerTestReset();
  QvBfxLineCutReset();
  // A base scroll held for an earlier test's image must not match this one's
  // if it lands at the same address.
  static QvWram lasting;
  // A static image outlives each rig, so a rig's heap image cannot share its address.
  QvBfxScrollBaseKeep(&lasting);
}

QvLineEffectRig::~QvLineEffectRig() {
  QvBfxLinesTestReset();
  QvBfxLayerTestReset();
  QvBfxLineCutReset();
}

void QvLineEffectRig::Table(uint16_t at, std::initializer_list<Entry> entries) {
  uint16_t a = at;
  for (const Entry& e : entries) {
    w->bytes[a] = e.count;
    w->bytes[a + 1] = uint8_t(e.data);
    w->bytes[a + 2] = uint8_t(e.data >> 8);
    a = uint16_t(a + 3);
  }
  w->bytes[a] = 0;
}

void QvLineEffectRig::Channel(int32_t k, std::initializer_list<Entry> entries) {
  // Numbers 0 to 4 index the fixed tables; any other number writes the window table, where
  // colWinBase points.
  Table(k < 5 ? kChannelTable[k] : kWindowTable, entries);
}

void QvLineEffectRig::Bytes(uint16_t at, std::initializer_list<uint8_t> bytes) {
  uint16_t a = at;
  for (uint8_t b : bytes) w->bytes[a++] = b;
}

void QvLineEffectRig::Frame(uint8_t tm, uint8_t ts, uint8_t tmw, uint8_t tsw, uint8_t cgwsel, uint8_t cgadsub,
                            uint8_t coldata) {
  // Two entries of 112 lines make 224, both reading the same four bytes. A single count of 224
  // would set bit 7, which HDMA treats as a flag.
  Channel(2, {{0x70, kLayerData}, {0x70, kLayerData}});
  Bytes(kLayerData, {tm, ts, tmw, tsw});
  Channel(3, {{0x70, kColourData}, {0x70, kColourData}});
  Bytes(kColourData, {cgwsel, cgadsub, coldata, 0});
}

void QvLineEffectRig::Colour(int32_t index, uint16_t bgr) {
  ctx->palette[2 * index] = uint8_t(bgr);
  ctx->palette[2 * index + 1] = uint8_t(bgr >> 8);
}

void QvLineEffectRig::Bg3Cell(int32_t column, int32_t row, uint16_t word) {
  // Each cell takes two bytes and each row 32 cells, so column 3, row 2 is at byte 134.
  const size_t at = 2 * (size_t(row) * 32 + size_t(column));
  ctx->fxLayerMap[at] = uint8_t(word);
  ctx->fxLayerMap[at + 1] = uint8_t(word >> 8);
}

void QvLineEffectRig::Bg3SolidTile(int32_t tile, int32_t c) {
  for (int32_t y = 0; y < 8; y++) {
    // Each row is a pair of plane bytes: colour 2 gives 0 then 0xFF.
    ctx->fxLayerTiles[16 * tile + 2 * y] = (c & 1) ? 0xFF : 0;
    ctx->fxLayerTiles[16 * tile + 2 * y + 1] = (c & 2) ? 0xFF : 0;
  }
}

void QvLineEffectRig::Fill(uint8_t r, uint8_t g, uint8_t b) {
  for (size_t i = 0; i < frame.size(); i += 3) frame[i] = r, frame[i + 1] = g, frame[i + 2] = b;
}
