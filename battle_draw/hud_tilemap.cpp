/*
 * Builds the two fixed maps in arrays of the caller's and, as a separate step, stores such an
 * array. The frame map is a top edge, two passes of four patterned rows and a bottom edge; the
 * block map comes from a table of run offsets. The store puts each word into work RAM and the
 * video image together.
 */
#include "battle_draw/hud_tilemap.h"

#include "field/wram.h"
#include "render/vram_image.h"

// One row of 32: the left word, seven groups of four, one pair, the right word.
static void Row(uint16_t* row, uint16_t left, const uint16_t quad[4], uint16_t right) {
  row[0] = left;
  for (int32_t g = 0; g < 7; g++)
    for (int32_t i = 0; i < 4; i++) row[1 + 4 * g + i] = quad[i];
  // The left word and seven groups end at column 28, so columns 29 and 30 take the start of an
  // eighth group.
  row[29] = quad[0];
  row[30] = quad[1];
  row[31] = right;
}

// The top and bottom edges: fifteen pairs between the corners.
static void Edge(uint16_t* row, uint16_t left, uint16_t a, uint16_t b, uint16_t right) {
  row[0] = left;
  for (int32_t p = 0; p < 15; p++) {
    row[1 + 2 * p] = a;
    row[2 + 2 * p] = b;
  }
  row[31] = right;
}

void QvBattleHostHudTilemap(uint16_t out[kQvBattleHudFrameWords]) {
  static const uint16_t kA[4] = {0x20FC, 0x20FD, 0x23FC, 0x23FD};
  static const uint16_t kB[4] = {0x20FE, 0x20FF, 0x23FE, 0x23FF};
  static const uint16_t kC[4] = {0x23FC, 0x23FD, 0x20FC, 0x20FD};
  static const uint16_t kD[4] = {0x23FE, 0x23FF, 0x20FE, 0x20FF};
  Edge(out, 0x20F0, 0x20F1, 0x20F2, 0x20F3);
  for (int32_t pass = 0; pass < 2; pass++) {
    // Pass 0 fills rows 1-4 and pass 1 rows 5-8, which leaves row 9 to the bottom edge.
    uint16_t* at = out + 32 * (1 + 4 * pass);
    Row(at, 0x20F4, kA, 0x20F5);
    Row(at + 32, 0x20F6, kB, 0x20F7);
    Row(at + 64, 0x20F4, kC, 0x20F5);
    Row(at + 96, 0x20F6, kD, 0x20F7);
  }
  Edge(out + 32 * 9, 0x20F8, 0x20F9, 0x20FA, 0x20FB);
}

void QvBattleHostHudBlockTilemap(uint16_t out[kQvBattleHudBlockWords]) {
  // In each group of four the middle two are swapped: run 1 starts at $2920, run 2 at $2910.
  static const uint16_t kRun[16] = {0, 32, 16, 48, 64, 96, 80, 112, 128, 160, 144, 176, 192, 224, 208, 240};
  for (int32_t r = 0; r < 16; r++)
    for (int32_t k = 0; k < 16; k++) out[16 * r + k] = uint16_t(0x2900 + kRun[r] + k);
}

void QvBattleHostHudMapStore(QvWram* w, const uint16_t* words, int32_t count, uint32_t vramWord) {
  if (!w || !words || count <= 0) return;
  uint16_t* vram = QvVramImageGet()->words;
  for (int32_t i = 0; i < count; i++) {
    QvWramWrite8(w, 0x7EF000 + 2u * uint32_t(i), words[i] & 0xFFu);
    QvWramWrite8(w, 0x7EF001 + 2u * uint32_t(i), words[i] >> 8);
    // The video address wraps at 32768 words.
    vram[(vramWord + uint32_t(i)) & 0x7FFFu] = words[i];
  }
  QvRenderTileMark(vramWord, count, 1);
}
