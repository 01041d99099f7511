// The object video-memory sheets: the image of video-memory words
// $0000-$17FF that the battle's sheet hook keeps up with the game's uploads,
// dissolves, pose changes and rotating sheet groups, and its write-back.
#include "battle_draw/object_sheets.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "base/env_switch.h"
#include "base/note.h"
#include "battle/battle_module.h"
#include "battle/battle_rom_tables.h"
#include "battle/battle_wram.h"
#include "battle/object_sheet_hook.h"
#include "battle_draw/combatant_sprites.h"
#include "render/sprite_renderer.h"
#include "render/vram_image.h"
#include "render/vram_seed.h"

namespace {

// Keeps a byte copy of the sheet words and a map of the words touched since staging. Staging fills
// the copy from the field's image and clears the map; each hook call then changes the copy through
// one bounds-checked writer that also sets the map. Write-back moves only the mapped words to the
// field's image, so words the battle left alone keep their field values. The hook and the
// write-back do nothing unless staging has turned the sheets on.
constexpr int32_t kWords = kQvBattleObjSheetWords;
constexpr int32_t kBytes = 2 * kWords;  // byte $3000 is the image's end
// The dissolve's cleared blocks: two (start, count) pairs a kind.
constexpr int32_t kDissolveBlocks = 0x0EF192;
// Capacity of the tile and word arrays in SlotTiles, handed to the cell-map lookup as its limit.
constexpr int32_t kCellPairs = 128;

// The image as video-memory bytes (word a at 2a, low byte first).
uint8_t g_image[kBytes];
// One flag per word, not per byte; set even when the stored value does not change.
uint8_t g_written[kWords];
int32_t g_on = 0;
// Set at staging even if the sheets stay off, so it can be 1 while g_on is 0.
int32_t g_staged = 0;
// The sheet generation each enemy combatant (3-10) was last written for, -1 none.
int64_t g_pub[11];

QvEnvSwitch g_swOff{"QV_BATTLE_OBJVRAM"};
QvEnvSwitch g_swTrace{"QV_BATTLE_OBJVRAMTRACE"};

// Words outside the image are dropped. Putting $1234 at word 5 stores $34 in byte 10 and $12 in
// byte 11.
void Put(int32_t a, uint16_t v) {
  if (a < 0 || a >= kWords) return;
  g_image[2 * a] = uint8_t(v);
  g_image[2 * a + 1] = uint8_t(v >> 8);
  g_written[a] = 1;
}

// Slot k is 0-7 and stands for combatant k + 3; a zero byte means placed.
int32_t Placed(const QvWram* w, int32_t k) { return QvBattleRd8(w, 0x29C5 + 12 * uint32_t(k)) == 0; }
int32_t Kind(const QvWram* w, int32_t k) { return QvBattleRd8(w, 0x967F + uint32_t(k)) & 7; }
uint8_t Pose(const QvWram* w, int32_t k) { return QvBattleRd8(w, 0x990A + uint32_t(k)); }

void Trace(const QvWram* w, int32_t kind, int32_t value) {
  if (!QvEnvOn(&g_swTrace)) return;
  static const char* const kWord[] = {"sheet", "dissolve", "cmb", "group"};
  // Kinds -3 to -1 pick words 0 to 2, and the four rotating groups share the last one.
  const char* word = kWord[kind < 0 ? kind + 3 : 3];
  char text[160];
  int32_t len = kind == -3 ? snprintf(text, sizeof text, "objvram %s %04X pub", word, unsigned(value) & 0xFFFF)
                           : snprintf(text, sizeof text, "objvram %s %d pub", word, int(kind >= 0 ? kind : value));
  for (int32_t k = 0; k < 8; k++) len += snprintf(text + len, sizeof text - size_t(len), " %02X", Pose(w, k));
  len += snprintf(text + len, sizeof text - size_t(len), " staged");
  for (int32_t k = 0; k < 8; k++) len += snprintf(text + len, sizeof text - size_t(len), "%d", Placed(w, k));
  len += snprintf(text + len, sizeof text - size_t(len), " type");
  for (int32_t k = 0; k < 8; k++) len += snprintf(text + len, sizeof text - size_t(len), "%d", Kind(w, k));
  QvNote("%s\n", text);
}

// Kind -3: the game's upload of 512 words from $2D00.
void Upload(const QvWram* w, int32_t word) {
  for (int32_t i = 0; i < 512; i++) {
    const int32_t a = word + i;
    if (a < 0 || a >= kWords) continue;
    Put(a, QvBattleRd16(w, 0x2D00 + 2 * uint32_t(i)));
  }
}

// Kind -2: the dissolved enemy's blocks cleared.
void Dissolve(const QvWram* w, int32_t c) {
  if (c < 3 || c > 10) return;
  int32_t kind = Kind(w, c - 3);
  // Combatant 6 with kind 2 uses row 5, both for its sheet base and for its block list.
  if (kind == 2 && c == 6) kind = 5;
  uint16_t base = 0, size = 0;
  QvBattleRomView v;
  if (QvBattleRomVramBases(c, kind, &base, &size) && QvBattleRomViewGet(&v)) {
    // The base counts words and the size bytes, so this is the last whole tile of the sheet: base
    // $200 and size $400 give $3F0.
    const int32_t last = int32_t(base) + size / 2 - 16;
    for (int32_t j = 0; j < 2; j++) {
      const int32_t at = kDissolveBlocks + 8 * kind + 4 * j;
      const int32_t start = QvBattleRomAt16(v, at), count = QvBattleRomAt16(v, at + 2);
      for (int32_t b = 0; b < count; b++) {
        // Block starts are byte offsets into the sheet, 32 bytes a tile, halved here to words.
        const int32_t first = int32_t(base) + (start + 32 * b) / 2;
        if (first < base || first > last || first + 16 > 0x1000) continue;
        for (int32_t i = 0; i < 16; i++) Put(first + i, 0);
      }
    }
  }
  // Remembers the generation so that SlotTiles leaves the cleared tiles alone until it changes;
  // otherwise the next pose or group call would draw the enemy back.
  g_pub[c] = QvBattleSheetGen(c);
}

struct Range {
  int32_t first, end;  // bytes [first, end)
};

// The enemy tiles of one slot's pose written into its sheet tiles; with
// ranges, only the tiles that lie in one of them.
void SlotTiles(const QvWram* w, int32_t k, const Range* ranges, int32_t nRanges) {
  const int32_t c = k + 3;
  if (!Placed(w, k) || Kind(w, k) > 2 || Pose(w, k) == 0xFF) return;
  if (g_pub[c] >= 0 && g_pub[c] == int64_t(QvBattleSheetGen(c))) return;
  // The generation has moved on since the dissolve, so the slot is written again from here on.
  g_pub[c] = -1;
  const int32_t id = QvBattleRd8(w, QvBattleCmbOffset(c));
  uint8_t tiles[kCellPairs];
  uint16_t words[kCellPairs];
  const int32_t n = QvBattleRomEnemyCellMapAlt(c, id, Pose(w, k), Kind(w, k), tiles, words, kCellPairs);
  for (int32_t i = 0; i < n; i++) {
    const int32_t t = tiles[i];
    if (32 * t + 32 > kBytes) continue;
    if (ranges) {
      int32_t inside = 0;
      // A tile must lie wholly inside one range; one that straddles an edge is skipped.
      for (int32_t r = 0; r < nRanges && !inside; r++) inside = 32 * t >= ranges[r].first && 32 * t + 32 <= ranges[r].end;
      if (!inside) continue;
    }
    uint8_t tile[32] = {};
    const int32_t number = words[i] & 0x7FF;
    // Number 0 or a missing source leaves the tile zeroed, and it is still written, which wipes
    // the old picture.
    if (const uint8_t* src = number ? QvBattleEnemyGfxTile(w, k, id, number) : nullptr) {
      for (int32_t b = 0; b < 32; b++) {
        uint8_t x = src[b];
        // This bit mirrors the tile left to right by reversing each byte in three swaps: $01
        // becomes $10, $40, then $80.
        if (words[i] & 0x4000) {
          x = uint8_t((x & 0xF0) >> 4 | (x & 0x0F) << 4);
          x = uint8_t((x & 0xCC) >> 2 | (x & 0x33) << 2);
          x = uint8_t((x & 0xAA) >> 1 | (x & 0x55) << 1);
        }
        tile[b] = x;
      }
    }
    for (int32_t j = 0; j < 16; j++) Put(16 * t + j, uint16_t(tile[2 * j] | tile[2 * j + 1] << 8));
  }
}

// Kinds -1 (a combatant's pose, -1 all) and 0-3 (the rotating group).
void Poses(const QvWram* w, int32_t kind, int32_t value) {
  Range ranges[2];
  int32_t nRanges = 0;
  if (kind >= 0) {
    for (int32_t g : {kind, kind + 4}) {
      // The start is in words and the length in bytes, so only the start is doubled. A group of
      // length 0 adds no range.
      uint16_t start = 0, length = 0;
      if (QvBattleRomSheetPair(g, &start, &length) && length)
        ranges[nRanges++] = {2 * int32_t(start), 2 * int32_t(start) + length};
    }
    int32_t still = 0;
    for (int32_t k = 0; k < 8; k++) still |= Placed(w, k) && Kind(w, k) == 3;
    // Groups 1-3 are blanked when no placed slot has kind 3. This must come before the slot loop,
    // which writes the poses' tiles back into the same ranges.
    if (kind > 0 && !still)
      for (int32_t r = 0; r < nRanges; r++)
        for (int32_t b = ranges[r].first & ~1; b < ranges[r].end && b < kBytes; b += 2) Put(b / 2, 0);
  }
  for (int32_t k = 0; k < 8; k++)
    if (value == -1 || value == k + 3) SlotTiles(w, k, kind >= 0 ? ranges : nullptr, nRanges);
}

}  // namespace

void QvBattleObjSheetHook(QvWram* w, int32_t kind, int32_t value) {
  if (!g_on || !w || kind < -3 || kind > 3) return;
  Trace(w, kind, value);
  if (kind == -3) Upload(w, value);
  else if (kind == -2) Dissolve(w, value);
  else Poses(w, kind, value);
}

void QvBattleObjSheetsStage() {
  QvBattleObjSheetHookSet(QvBattleObjSheetHook);
  const uint16_t* vram = QvVramImageGet()->words;
  for (int32_t a = 0; a < kWords; a++) {
    g_image[2 * a] = uint8_t(vram[a]);
    g_image[2 * a + 1] = uint8_t(vram[a] >> 8);
  }
  memset(g_written, 0, sizeof g_written);
  for (int64_t& p : g_pub) p = -1;
  const char* off = QvEnvValue(&g_swOff);
  // An unset switch counts as on; only the exact text "0" turns the sheets off.
  g_on = !(off && strcmp(off, "0") == 0) && QvVramSeeded() && QvRenderOamEnabled();
  g_staged = 1;
}

void QvBattleObjSheetsWriteBack() {
  if (g_on) {
    uint16_t* vram = QvVramImageGet()->words;
    for (int32_t a = 0; a < kWords; a++) {
      if (!g_written[a]) continue;
      vram[a] = uint16_t(g_image[2 * a] | g_image[2 * a + 1] << 8);
      QvRenderTileMark(uint32_t(a), 1, 1);
    }
  }
  // A second write-back without a new staging therefore copies nothing.
  g_on = 0;
  g_staged = 0;
}

int32_t QvBattleObjSheetsOn() { return g_on; }
int32_t QvBattleObjSheetsStaged() { return g_staged; }

const uint8_t* QvBattleObjSheetTile(int32_t t) {
  if (t < 0 || 32 * t + 32 > kBytes) return nullptr;
  // One written word is enough to return the whole tile; its other words still hold the staged
  // copy.
  for (int32_t j = 0; j < 16; j++)
    if (g_written[16 * t + j]) return g_image + 32 * t;
  return nullptr;
}

uint16_t QvBattleObjSheetWord(int32_t a) {
  return a >= 0 && a < kWords ? uint16_t(g_image[2 * a] | g_image[2 * a + 1] << 8) : 0;
}

int32_t QvBattleObjSheetWritten(int32_t a) { return a >= 0 && a < kWords ? g_written[a] : 0; }

void QvBattleObjSheetsTestReset() {
  // Removes the hook only if it is this one, so a hook set by someone else stays.
  if (QvBattleObjSheetHookGet() == QvBattleObjSheetHook) QvBattleObjSheetHookSet(nullptr);
  memset(g_image, 0, sizeof g_image);
  memset(g_written, 0, sizeof g_written);
  for (int64_t& p : g_pub) p = -1;
  g_on = 0;
  g_staged = 0;
  QvEnvForget(&g_swOff);
  QvEnvForget(&g_swTrace);
}
