/*
 * Decides which edge strips of the three layers are built and sent, with the work RAM as the only
 * state between calls. A build stages strips, sets their bits in $1D78-$1D7B and recomputes the
 * target addresses from the ring counters. QvFieldEdgeUpload later sends the flagged strips to
 * those addresses and clears the flags. Whole layers skip the flags: they are built and sent one
 * by one, and just their right columns wait for the next edge upload.
 */
#include "field/tilemap_edges.h"

#include "field/wram.h"

static uint8_t R8(const QvWram* w, uint16_t a) { return QvWramRead8(w, 0x7E0000u + a); }
static uint16_t R16(const QvWram* w, uint16_t a) { return QvWramRead16(w, 0x7E0000u + a); }
static void W8(QvWram* w, uint16_t a, uint32_t v) { QvWramWrite8(w, 0x7E0000u + a, v); }

// A layer's strip descriptors: counters, tilemap word, then the descriptor
// words in the order QvFieldStripAddrs takes them.
struct LayerDescs {
  uint16_t counters, map, topRow, rowLengths, bottomRow, leftColumn, columnLengths, rightColumn;
};
// A layer has three address words for each row strip and two for each column strip, ten in all, so
// these blocks lie 0x14 apart; the five length words put the length blocks 0x0A apart.
static constexpr LayerDescs kDescs[3] = {
    {0x1D99, 0x1D7C, 0x1D9F, 0x1DDB, 0x1DA5, 0x1DAB, 0x1DE1, 0x1DAF},
    {0x1D9B, 0x1D7E, 0x1DB3, 0x1DE5, 0x1DB9, 0x1DBF, 0x1DEB, 0x1DC3},
    {0x1D9D, 0x1D80, 0x1DC7, 0x1DEF, 0x1DCD, 0x1DD3, 0x1DF5, 0x1DD7},
};

void QvFieldEdgeDescs(QvWram* w) {
  if (!w) return;
  for (const LayerDescs& l : kDescs)
    QvFieldStripAddrs(w, l.counters, l.map, l.topRow, l.rowLengths, l.bottomRow, l.leftColumn, l.columnLengths,
                      l.rightColumn);
}

void QvFieldEdgeBuild(QvWram* w) {
  if (!w) return;
  const int separate = R8(w, 0x0BC9) & 0x80 ? 1 : 0;
  // The strip builders only OR their bits in, so a flag left standing would have its edge sent
  // again.
  for (uint16_t a = 0x1D78; a <= 0x1D7B; a++) W8(w, a, 0);
  const uint8_t bottom = R8(w, 0x1D74), top = R8(w, 0x1D75), right = R8(w, 0x1D76), left = R8(w, 0x1D77);
  for (int k = 0; k < 3; k++) {
    if (!(top & (1u << k))) continue;
    QvFieldStripRow(w, k, 1, separate);
    const uint16_t row = uint16_t(kDescs[k].counters + 1);
    // The mask wraps the ring: going up from row 0 gives 31, and the top row's address is then
    // computed for row 31.
    W8(w, row, (R8(w, row) - 1) & 0x1F);
  }
  for (int k = 0; k < 3; k++) {
    if (!(bottom & (1u << k))) continue;
    QvFieldStripRow(w, k, 0, separate);
    const uint16_t row = uint16_t(kDescs[k].counters + 1);
    W8(w, row, (R8(w, row) + 1) & 0x1F);
  }
  for (int k = 0; k < 3; k++) {
    if (!(left & (1u << k))) continue;
    QvFieldStripColumn(w, k, 1, separate);
    // Columns wrap at 64, across two screen blocks of 32: 0 - 1 gives 63.
    W8(w, kDescs[k].counters, (R8(w, kDescs[k].counters) - 1) & 0x3F);
  }
  for (int k = 0; k < 3; k++) {
    if (!(right & (1u << k))) continue;
    QvFieldStripColumn(w, k, 0, separate);
    W8(w, kDescs[k].counters, (R8(w, kDescs[k].counters) + 1) & 0x3F);
  }
  // Has to come last, since the target addresses are derived from the counters moved above.
  QvFieldEdgeDescs(w);
}

void QvFieldEdgeUpload(QvWram* w) {
  if (!w) return;
  if (QvFieldStripSinkInstalled()) {
    QvFieldStripKindSet(kQvStripKindPlain);
    const uint8_t bottom = R8(w, 0x1D78), top = R8(w, 0x1D79), right = R8(w, 0x1D7A), left = R8(w, 0x1D7B);
    for (int k = 0; k < 3; k++)
      if (bottom & (1u << k))
        QvFieldStripSendRow(w, kQvStripRowBuffer, uint16_t(kQvStripLayerStride * k), kDescs[k].rowLengths,
                            kDescs[k].bottomRow);
    for (int k = 0; k < 3; k++)
      if (top & (1u << k))
        QvFieldStripSendRow(w, kQvStripRowBuffer, uint16_t(kQvStripLayerStride * k), kDescs[k].rowLengths,
                            kDescs[k].topRow);
    for (int k = 0; k < 3; k++)
      if (right & (1u << k))
        QvFieldStripSendColumn(w, kQvStripColumnBuffer, uint16_t(kQvStripLayerStride * k), kDescs[k].columnLengths,
                               kDescs[k].rightColumn);
    for (int k = 0; k < 3; k++)
      if (left & (1u << k))
        QvFieldStripSendColumn(w, kQvStripColumnBuffer, uint16_t(kQvStripLayerStride * k), kDescs[k].columnLengths,
                               kDescs[k].leftColumn);
    // The senders leave the kind at plain, so it is put back to none here.
    QvFieldStripKindSet(kQvStripKindNone);
  }
  // Cleared without a sink too, so that one installed later is not sent old edges.
  for (uint16_t a = 0x1D78; a <= 0x1D7B; a++) W8(w, a, 0);
}

void QvFieldTilemapSend(QvWram* w, uint16_t address, uint16_t count) {
  if (!w || !QvFieldStripSinkInstalled()) return;
  // The count is in bytes but the address in words: 2048 bytes fill 1024 words, one 32 x 32 screen
  // block.
  QvFieldStripSend(w, address, kQvStripRowBuffer, count);
  QvFieldStripKindSet(kQvStripKindNone);
}

void QvFieldLayersRefresh(QvWram* w) {
  if (!w) return;
  const uint8_t fixed = R8(w, 0x1D35);
  QvFieldStripColumn(w, 0, 0, 0);
  // For a layer marked fixed in $1D35, QvFieldLayerBuild fills both screen blocks, so it needs no
  // extra column.
  if (!(fixed & 0x02)) QvFieldStripColumn(w, 1, 0, R8(w, 0x0BC9) & 0x80 ? 1 : 0);
  if (!(fixed & 0x04)) QvFieldStripColumn(w, 2, 0, 0);
  QvFieldEdgeDescs(w);
}

void QvFieldLayersFill(QvWram* w) {
  if (!w) return;
  const int layers = (R8(w, 0x0BCA) & 1) && R8(w, 0x01BB) == 0 ? 3 : 2;
  for (int k = 0; k < layers; k++) {
    // One layer at a time: each build reuses the staging area from $C800.
    const uint16_t bytes = uint16_t(QvFieldLayerBuild(w, k));
    QvFieldTilemapSend(w, R16(w, kDescs[k].map), bytes);
  }
  // This only stages the columns; a QvFieldEdgeBuild before the next QvFieldEdgeUpload would clear
  // their flags unsent.
  QvFieldLayersRefresh(w);
}
