/*
 * Brings new animation frames of the field's objects into video memory in small steps, with the
 * bookkeeping kept in work RAM. QvFieldUploadRun takes the object at the queue's head and runs one
 * pass of its size class: tiles go into a staging run in bank $7F, and the last pass queues two
 * transfers and builds the pieces that show those tiles. QvFieldVramQueueFlush must send the
 * transfers before another run does anything. A slot gives an object its tile base and piece
 * buffer. In the ownership tables $80 means free, which cannot be mistaken for an object, since
 * offsets end at 126.
 */
#include "field/sprite_slots.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "data/rom_view.h"
#include "field/c0_shared.h"
#include "field/oam_build.h"
#include "field/sprite_anim.h"
#include "field/vram_transfer.h"
#include "field/wram.h"

static QvFieldUploadHooks g_hooks{};

static bool OffsetOk(int o) { return o >= 0 && o < 128 && !(o & 1); }

static uint8_t Ram(const QvWram* w, uint32_t addr) { return QvWramRead8(w, addr); }
static uint16_t Ram16(const QvWram* w, uint32_t addr) { return QvWramRead16(w, addr); }

void QvFieldUploadHooksSet(const QvFieldUploadHooks* hooks) { g_hooks = hooks ? *hooks : QvFieldUploadHooks{}; }

// ---- Piece-buffer slots ----

// Slot i gives the piece-buffer offset 32i and the tile base 32 x (i >> 1) +
// 8 x (i AND 1): two slots share a row of 16 tiles, each taking half.
static void SlotTake(QvWram* w, uint32_t o, int i, int count) {
  for (int k = 0; k < count; k++) QvWramWrite8(w, 0x7E0B88 + uint32_t(i + k), o);
  // Slot 13 gets buffer offset 416 and tile base 192 + 8 = 200. From slot 16 on the base passes
  // 255, so its high byte at $0D01+2n becomes 1, and QvFieldPieceBuild ORs that byte into the
  // attributes.
  QvWramWrite16(w, 0x7E1700 + o, uint16_t(32 * i));
  QvWramWrite16(w, 0x7E0D00 + o, uint16_t(32 * (i >> 1) + 8 * (i & 1)));
}

int QvFieldSlotAssign(QvWram* w, int o) {
  if (!w || !OffsetOk(o)) return -1;
  const uint32_t x = uint32_t(o);
  const uint8_t mode = Ram(w, 0x7E1100 + x);
  if ((mode & 0x80) || ((mode & 0x7F) != 3 && (mode & 0x7F) != 4)) return -1;
  auto freeAt = [&](int i) { return Ram(w, 0x7E0B88 + uint32_t(i)) == 0x80; };
  // These classes need 16 tiles side by side, so a pair starts on an even slot: 12 and 13 give
  // bases 192 and 200 in the same row, while 13 and 14 would lie in different rows.
  if (Ram(w, 0x7E1201 + x) & 3) {
    for (int i = 12; i <= 22; i += 2) {
      if (freeAt(i) && freeAt(i + 1)) {
        SlotTake(w, x, i, 2);
        return 1;
      }
    }
    return 0;
  }
  for (int i = 25; i >= 1; i--) {
    if (freeAt(i)) {
      SlotTake(w, x, i, 1);
      return 1;
    }
  }
  return 0;
}

// A pair's second slot goes with the first, so an object that leaves the
// screen gives back everything it took.
int QvFieldSlotFree(QvWram* w, int o) {
  if (!w || !OffsetOk(o)) return 0;
  const uint32_t x = uint32_t(o);
  const int i = Ram16(w, 0x7E1700 + x) / 32;
  // The $1700+2n word outlives the slot, so the owner byte decides: a second call, or a slot since
  // given to another object, changes nothing.
  if (i < 1 || i > 25 || Ram(w, 0x7E0B88 + uint32_t(i)) != x) return 0;
  QvWramWrite8(w, 0x7E0B88 + uint32_t(i), 0x80);
  if (i < 25 && Ram(w, 0x7E0B89 + uint32_t(i)) == x) QvWramWrite8(w, 0x7E0B89 + uint32_t(i), 0x80);
  return 1;
}

// ---- Staging entries ----

int QvFieldStagingAlloc(QvWram* w, int o, int entries) {
  if (!w || !OffsetOk(o) || entries < 1 || entries > 4) return 0;
  // First fit over four entries of $200 bytes: with only entry 0 taken, a request for 2 gets
  // entries 1 and 2 and the staging word $3A00. The entries must be consecutive, since a frame's
  // tiles are written as one block from that word.
  for (int start = 0; start + entries <= 4; start++) {
    bool fits = true;
    for (int k = 0; k < entries; k++) fits &= Ram(w, 0x7E0BC0 + uint32_t(start + k)) == 0x80;
    if (!fits) continue;
    for (int k = 0; k < entries; k++) QvWramWrite8(w, 0x7E0BC0 + uint32_t(start + k), uint32_t(o));
    QvWramWrite8(w, 0x7E0D80 + uint32_t(o), 0);
    QvWramWrite8(w, 0x7E0D81 + uint32_t(o), uint32_t(0x38 + 2 * start));
    return 1;
  }
  return 0;
}

int QvFieldStagingRelease(QvWram* w, int o, int entries) {
  if (!w || !OffsetOk(o) || entries < 1 || entries > 4) return 0;
  for (int start = 0; start < 5 - entries; start++) {
    if (Ram(w, 0x7E0BC0 + uint32_t(start)) != o) continue;
    for (int k = 0; k < entries; k++) {
      const uint32_t at = 0x7E0BC0 + uint32_t(start + k);
      if (Ram(w, at) == o) QvWramWrite8(w, at, 0x80);
    }
    return 1;
  }
  return 0;
}

int QvFieldStagingReleaseAll(QvWram* w, int o) {
  if (!w || !OffsetOk(o)) return 0;
  // Entries before the first one are not the object's; every later one it
  // holds goes with it.
  int freed = 0;
  for (uint32_t k = 0; k < 4; k++) {
    const uint32_t at = 0x7E0BC0 + k;
    if (Ram(w, at) != o) continue;
    QvWramWrite8(w, at, 0x80);
    freed++;
  }
  return freed;
}

// ---- Tiles and pieces ----

uint16_t QvFieldFrameEntry(const QvWram* w, int o, int stride) {
  if (!w || !OffsetOk(o)) return 0;
  // The stride covers a frame's tile words and then its pieces: 16 words and 4 pieces of 2 bytes
  // each make 40, and the larger classes use 80 and 120. With stride 40, frame 3 begins 120 bytes
  // after frame 0.
  return uint16_t(Ram16(w, 0x7E1380 + uint32_t(o)) + stride * Ram(w, 0x7E0F01 + uint32_t(o)));
}

// A byte of the assembly data: the entry's address wraps inside its bank.
static uint8_t AsmByte(const QvWram* w, const uint8_t* rom, int32_t romLen, uint8_t bank, uint32_t at) {
  return QvConsoleByte(w, rom, romLen, bank, at & 0xFFFF);
}

void QvFieldTileRowCopy(QvWram* w, const uint8_t* rom, int32_t romLen, int o, uint16_t entry, uint8_t bank,
                     const QvFieldTileRow* row) {
  if (!w || !row || !OffsetOk(o)) return;
  const uint32_t x = uint32_t(o);
  const uint32_t owner = row->current ? Ram(w, 0x7E016D) : x;
  const uint16_t staging = Ram16(w, 0x7E0D80 + owner);
  const uint8_t gfxBank = Ram(w, 0x7E1200 + x);
  const uint16_t gfx = Ram16(w, 0x7E1280 + x);
  // The plain copy knows the shared graphics of $7F and the ROM banks $D2-$D4;
  // every other bank is read as $D5.
  const uint8_t plainBank = (gfxBank == 0x7F || (gfxBank >= 0xD2 && gfxBank <= 0xD4)) ? gfxBank : 0xD5;
  for (int i = 0; i < row->count; i++) {
    const uint32_t wordAt = uint32_t(entry) + row->tileWords + 2u * uint32_t(i);
    const uint16_t word = uint16_t(AsmByte(w, rom, romLen, bank, wordAt) | AsmByte(w, rom, romLen, bank, wordAt + 1) << 8);
    // The low 11 bits number a tile of 32 bytes: word $4003 is tile 3, at byte 96 of the graphics,
    // and its bit 14 asks for mirroring.
    const uint32_t t = uint32_t(word & 0x7FF) * 32;
    const uint32_t dst = uint32_t(staging) + row->dest + 32u * uint32_t(i);
    const bool mirror = word & 0x4000;
    const uint32_t from = (gfx + t) & 0xFFFF, to = dst & 0xFFFF;
    const int64_t at = int64_t(plainBank - 0xC0) * 0x10000 + from;
    // The block copy needs the 32 bytes in one piece: $FFE0 is the last start that does not cross
    // a bank's end, and the image must reach that far. Other cases, mirrored tiles and bank $7F
    // included, go byte by byte below, where the addresses wrap.
    if (!mirror && plainBank >= 0xC0 && from <= 0xFFE0 && to <= 0xFFE0 && rom && at + 32 <= romLen &&
        QvRomExcerptCount() == 0) {
      // A tile straight from the image into bank $7F: the bytes and the
      // census notes the byte readers and writer would give.
      // The image and the work RAM are apart: one block copy.
      memcpy(QvWramBytes(w) + 0x10000 + to, rom + at, 32);
      QvWramWritten(0x7F0000 + to, 32);
      continue;
    }
    for (uint32_t k = 0; k < 32; k++) {
      const uint32_t src = (gfx + t + k) & 0xFFFF;
      uint8_t b;
      if (mirror) b = QvConsoleByte(w, rom, romLen, 0xC0, 0xFD00 + QvConsoleByte(w, rom, romLen, gfxBank, src));
      else b = QvConsoleByte(w, rom, romLen, plainBank, src);
      QvWramWrite8(w, 0x7F0000 + ((dst + k) & 0xFFFF), b);
    }
  }
}

void QvFieldPieceBuild(QvWram* w, const uint8_t* rom, int32_t romLen, int o, uint16_t entry, uint8_t bank,
                       int pieces, int tileWordBytes, int rule, int secondRow, uint16_t dest, int record) {
  if (!w || !OffsetOk(o)) return;
  const uint32_t x = uint32_t(o);
  // The priority pair is the one of the object being uploaded.
  const uint32_t u = record ? Ram(w, 0x7E016D) : x;
  const uint8_t prio0 = Ram(w, 0x7E0C00 + u), prio1 = Ram(w, 0x7E0C01 + u);
  if (record) QvFieldObjDrawnRecord(o / 2, Ram(w, 0x7E0F01 + x), prio0, prio1);
  const uint8_t base = Ram(w, 0x7E0D00 + x);
  const uint8_t attr = Ram(w, 0x7E0F81 + x) | Ram(w, 0x7E0D01 + x);
  const uint16_t buffer = Ram16(w, 0x7E1700 + x);
  for (int i = 0; i < pieces; i++) {
    const uint32_t at = uint32_t(entry) + uint32_t(tileWordBytes) + 2u * uint32_t(i);
    const uint8_t dx = AsmByte(w, rom, romLen, bank, at), dy = AsmByte(w, rom, romLen, bank, at + 1);
    const uint32_t p = uint32_t(dest) + buffer + 8u * uint32_t(i);
    auto put = [&](uint32_t k, uint32_t v) { QvWramWrite8(w, 0x7F0000 + ((p + k) & 0xFFFF), v); };
    put(2, dx);
    // The byte dx is widened to a signed word: $F8 becomes $FFF8, or -8.
    put(3, (dx & 0x80) ? 0xFF : 0x00);
    put(4, dy);
    // A piece advances two tiles, and from secondRow on another 16 are added to step over the row
    // that holds the lower halves of the earlier pieces. With base $68 and secondRow 4, piece 5
    // gets $68 + 10 + 16 = $82.
    put(6, uint8_t(base + 2 * i + (i >= secondRow ? 16 : 0)));
    const bool upper = rule == kQvPieceRuleByDy ? dy > 231 : i > 3;
    put(7, attr | (upper ? prio1 : prio0));
  }
}

// ---- The transfer queue ----

int QvFieldVramQueuePush(QvWram* w, int o, uint16_t b, uint16_t c, uint16_t d, uint16_t e) {
  if (!w || !OffsetOk(o)) return 0;
  const uint32_t q = Ram(w, 0x7E0179);
  // Eight entries: a ninth would run into the next array of the queue.
  if (q >= 16) return 0;
  const uint32_t x = uint32_t(o);
  const uint16_t staging = Ram16(w, 0x7E0D80 + x);
  // The tile base becomes a video-memory word address, 16 words to a tile: base 200 gives 3200. So
  // b counts words while c, d and e count bytes, and b = 256 is 16 tiles, one row down.
  const uint16_t m = uint16_t((Ram16(w, 0x7E0D00 + x) & 0x1FF) * 16);
  QvWramWrite16(w, 0x7E0940 + q, staging);
  QvWramWrite16(w, 0x7E0950 + q, m);
  QvWramWrite16(w, 0x7E0970 + q, uint16_t(m + b));
  QvWramWrite16(w, 0x7E0960 + q, uint16_t(staging + c));
  QvWramWrite16(w, 0x7E0980 + q, d);
  QvWramWrite16(w, 0x7E0990 + q, e);
  QvWramWrite16(w, 0x7E09A0 + q, uint16_t(Ram16(w, 0x7E09A0 + q) + 1));
  QvWramWrite16(w, 0x7E09A2 + q, 0);
  QvWramWrite8(w, 0x7E0179, q + 2);
  return 1;
}

int QvFieldVramQueueFlush(QvWram* w, QvVramPlain* image) {
  if (!w) return 0;
  int sent = 0;
  for (uint32_t q = 0; q < 16 && Ram16(w, 0x7E09A0 + q); q += 2) {
    // A count of 0 is the DMA's 64 KB, as the game's transfer has it.
    QvFieldVramBlockCopy(w, image, Ram16(w, 0x7E0950 + q), Ram16(w, 0x7E0940 + q), Ram16(w, 0x7E0980 + q));
    QvFieldVramBlockCopy(w, image, Ram16(w, 0x7E0970 + q), Ram16(w, 0x7E0960 + q), Ram16(w, 0x7E0990 + q));
    sent++;
  }
  // Clearing the first marker empties the whole list, because the loop stops at the first 0 and a
  // later push writes a new 0 behind its own entry. The index $0179 is reset by QvFieldUploadRun,
  // not here.
  QvWramWrite16(w, 0x7E09A0, 0);
  return sent;
}

// ---- Upload steps ----

static int AnimFrame(QvWram* w, const uint8_t* rom, int32_t romLen, int o) {
  if (g_hooks.animFrame) return g_hooks.animFrame(g_hooks.user, w, rom, romLen, o);
  return QvFieldAnimFrame(w, rom, romLen, o);
}

// A new frame for the object: its number, or -1 when there is none, it is the
// frame uploaded already, or no run of staging entries is free.
static int NewFrame(QvWram* w, const uint8_t* rom, int32_t romLen, int o, int entries) {
  const int f = AnimFrame(w, rom, romLen, o);
  if (f < 0 || (f & 0xFF) == Ram(w, 0x7E0F01 + uint32_t(o))) return -1;
  // Staging is claimed before the frame number is stored. If no run is free, $0F01+2n keeps the
  // old number, so the frame still counts as new when the object is queued again.
  if (!QvFieldStagingAlloc(w, o, entries)) return -1;
  QvWramWrite8(w, 0x7E0F01 + uint32_t(o), uint32_t(f & 0xFF));
  return f & 0xFF;
}

static void Row(QvWram* w, const uint8_t* rom, int32_t romLen, int o, uint16_t e, uint16_t dest, uint16_t words,
                int count, int current = 0) {
  const QvFieldTileRow row{dest, words, count, current};
  QvFieldTileRowCopy(w, rom, romLen, o, e, Ram(w, 0x7E1300 + uint32_t(o)), &row);
}

static void Pieces(QvWram* w, const uint8_t* rom, int32_t romLen, int o, uint16_t e, int pieces, int words, int rule,
                   int secondRow, uint16_t dest, int record) {
  QvFieldPieceBuild(w, rom, romLen, o, e, Ram(w, 0x7E1300 + uint32_t(o)), pieces, words, rule, secondRow, dest,
                    record);
}

static void PassAdd(QvWram* w, int o, int k) {
  const uint32_t at = 0x7E1B00 + uint32_t(o);
  // The low seven bits count the passes done. The uploads mask bit 7 away, so the $80 that
  // QvFieldObjFrameDraw stores reads as pass 0 and the next upload starts afresh.
  QvWramWrite8(w, at, uint8_t(Ram(w, at) + k));
}

int QvFieldUploadSmall(QvWram* w, const uint8_t* rom, int32_t romLen, int o) {
  if (!w || !OffsetOk(o) || NewFrame(w, rom, romLen, o, 1) < 0) return 0;
  const uint16_t e = QvFieldFrameEntry(w, o, 40);
  Row(w, rom, romLen, o, e, 0, 0, 16);
  // The 16 tiles fill 512 bytes of staging, half for the upper row and half for the row 16 tiles
  // below it, so one pass completes the object.
  QvFieldVramQueuePush(w, o, 256, 256, 256, 256);
  Pieces(w, rom, romLen, o, e, 4, 32, kQvPieceRuleByDy, 4, kQvPiecesStaging, 1);
  PassAdd(w, o, 1);
  return 0;
}

// The second half of a class-1 frame: 16 more tiles, the transfers and the
// eight pieces.
static void MediumFinish(QvWram* w, const uint8_t* rom, int32_t romLen, int o, uint16_t e) {
  QvFieldVramQueuePush(w, o, 256, 512, 512, 512);
  Pieces(w, rom, romLen, o, e, 8, 64, kQvPieceRuleByPiece, 8, kQvPiecesStaging, 1);
}

int QvFieldUploadMedium(QvWram* w, const uint8_t* rom, int32_t romLen, int o) {
  if (!w || !OffsetOk(o)) return 0;
  const uint32_t x = uint32_t(o);
  const bool mode3 = Ram(w, 0x7E1780 + x) == 3;
  // The second pass asks for no new frame. It reads the number that the first pass stored in
  // $0F01+2n, so both halves come from the same frame even if the animation has moved on between
  // them.
  if (!mode3 && (Ram(w, 0x7E1B00 + x) & 0x7F)) {
    const uint16_t e = QvFieldFrameEntry(w, o, 80);
    Row(w, rom, romLen, o, e, 512, 32, 16);
    MediumFinish(w, rom, romLen, o, e);
    PassAdd(w, o, 1);
    return 0;
  }
  if (NewFrame(w, rom, romLen, o, 2) < 0) return 0;
  const uint16_t e = QvFieldFrameEntry(w, o, 80);
  if (mode3) {
    Row(w, rom, romLen, o, e, 0, 0, 32);
    MediumFinish(w, rom, romLen, o, e);
    PassAdd(w, o, 2);
    return 0;
  }
  Row(w, rom, romLen, o, e, 0, 0, 16);
  PassAdd(w, o, 1);
  return 1;
}

int QvFieldUploadLarge(QvWram* w, const uint8_t* rom, int32_t romLen, int o) {
  if (!w || !OffsetOk(o)) return 0;
  const uint32_t x = uint32_t(o);
  if (Ram(w, 0x7E1780 + x) == 3) return 1;
  // The tile base $68 is the party's row layout.
  const bool row68 = Ram(w, 0x7E0D00 + x) == 0x68;
  switch (Ram(w, 0x7E1B00 + x) & 0x7F) {
    case 0: {
      if (NewFrame(w, rom, romLen, o, 3) < 0) return 0;
      const uint16_t e = QvFieldFrameEntry(w, o, 120);
      if (row68) {
        Row(w, rom, romLen, o, e, 0, 0, 16);
      } else {
        Row(w, rom, romLen, o, e, 0, 0, 8);
        // Words 8-15 are the lower halves of the first four pieces, so they land 512 bytes, or one
        // row of 16 tiles, after words 0-7. The next pass fills the gap with words 16-23.
        Row(w, rom, romLen, o, e, 512, 16, 8, 1);
      }
      PassAdd(w, o, 1);
      return 1;
    }
    case 1: {
      const uint16_t e = QvFieldFrameEntry(w, o, 120);
      if (row68) {
        Row(w, rom, romLen, o, e, 512, 32, 8);
        Row(w, rom, romLen, o, e, 1024, 48, 8, 1);
      } else {
        Row(w, rom, romLen, o, e, 256, 32, 8);
        Row(w, rom, romLen, o, e, 768, 48, 8, 1);
      }
      PassAdd(w, o, 1);
      return 1;
    }
    case 2: {
      const uint16_t e = QvFieldFrameEntry(w, o, 120);
      if (row68) {
        Row(w, rom, romLen, o, e, 768, 64, 8);
        Row(w, rom, romLen, o, e, 1280, 80, 8, 1);
        QvFieldVramQueuePush(w, o, 256, 256, 256, 1280);
      } else {
        Row(w, rom, romLen, o, e, 1024, 64, 16);
        // The first 1280 bytes are 40 tiles in a row from the tile base. The last 8 tiles go 768
        // words, or 48 tiles, past it, and tiles 40-47 are left untouched.
        QvFieldVramQueuePush(w, o, 768, 1280, 1280, 256);
      }
      Pieces(w, rom, romLen, o, e, 12, 96, kQvPieceRuleByPiece, row68 ? 4 : 8, kQvPiecesStaging, 1);
      PassAdd(w, o, 1);
      return 0;
    }
    default:
      // Three passes make a frame; a count beyond them has nothing left to do.
      return 0;
  }
}

int QvFieldUploadStep(QvWram* w, const uint8_t* rom, int32_t romLen, int o) {
  if (!w || !OffsetOk(o)) return 0;
  const uint32_t x = uint32_t(o);
  const uint8_t draw = Ram(w, 0x7E1A81 + x);
  if ((Ram(w, 0x7E1100 + x) & 0x80) || draw == 0 || draw >= 0x80 || Ram(w, 0x7E0F00 + x) == 0) return 0;
  switch (Ram(w, 0x7E1201 + x) & 3) {
    case 0: return QvFieldUploadSmall(w, rom, romLen, o);
    case 1: return QvFieldUploadMedium(w, rom, romLen, o);
    case 2: return QvFieldUploadLarge(w, rom, romLen, o);
    default: return 0;
  }
}

int QvFieldUploadRun(QvWram* w, const uint8_t* rom, int32_t romLen, int line) {
  // Waiting transfers stop the run, since it restarts the queue index at 0 and would overwrite
  // their entries.
  if (!w || Ram16(w, 0x7E09A0)) return 0;
  QvWramWrite8(w, 0x7E0179, 0);
  const int budget = Ram16(w, 0x7E016B);
  int steps = 0;
  // Each step is charged 32 lines: a start at 56 with a budget of 152 runs at 56, 88 and 120, so
  // three steps. A line of 240 or more passes whatever the budget, and then only an empty queue, a
  // failed step or the 64-step limit ends the run.
  for (int at = line < 0 ? 56 : line; at < budget || at >= 240; at += 32) {
    const uint8_t head = Ram(w, 0x7E0176);
    if (head & 0x80) break;
    if (steps == 64) return -2;
    // The step depends on this byte: the large upload's rows with current set and the priority
    // pair of the pieces are looked up through $016D.
    QvWramWrite16(w, 0x7E016D, head);
    const int r = QvFieldUploadStep(w, rom, romLen, head);
    steps++;
    if (r < 0) return -1;
    // A result of 1 leaves the object at the head, so a three-pass frame is finished before the
    // next object starts.
    if (r == 0) {
      if (Ram(w, 0x7E0177) == head) {
        QvWramWrite8(w, 0x7E0176, 0x80);
        QvWramWrite8(w, 0x7E0177, 0x80);
      } else {
        // The link must be read before it is set to $80 below, or the rest of the queue would be
        // lost.
        QvWramWrite8(w, 0x7E0176, Ram(w, 0x7E1081 + head));
      }
      QvWramWrite8(w, 0x7E1081 + head, 0x80);
    }
  }
  return steps;
}

// ---- Whole frames ----

// The rows that make a whole frame of each class, in staging order.
static int FrameRows(bool row68, int cls, QvFieldTileRow* rows) {
  // These offsets repeat the ones the upload passes use, and the two must change together, because
  // QvFieldObjSpriteUpload splits staging at the same places as the queued transfers. The field
  // current stays 0, since no queued upload need be under way.
  switch (cls) {
    case 0: rows[0] = {0, 0, 16, 0}; return 1;
    case 1:
      rows[0] = {0, 0, 16, 0};
      rows[1] = {512, 32, 16, 0};
      return 2;
    default:
      if (row68) {
        rows[0] = {0, 0, 16, 0};
        rows[1] = {512, 32, 8, 0};
        rows[2] = {1024, 48, 8, 0};
        rows[3] = {768, 64, 8, 0};
        rows[4] = {1280, 80, 8, 0};
        return 5;
      }
      rows[0] = {0, 0, 8, 0};
      rows[1] = {512, 16, 8, 0};
      rows[2] = {256, 32, 8, 0};
      rows[3] = {768, 48, 8, 0};
      rows[4] = {1024, 64, 16, 0};
      return 5;
  }
}

void QvFieldObjSpriteUpload(QvWram* w, const uint8_t* rom, int32_t romLen, int o) {
  if (!w || !OffsetOk(o)) return;
  const uint32_t x = uint32_t(o);
  const int cls = Ram(w, 0x7E1201 + x) & 3;
  if (cls == 3) return;
  const bool row68 = Ram(w, 0x7E0D00 + x) == 0x68;
  const int size = 512 * (cls + 1);
  const uint16_t staging = Ram16(w, 0x7E0D80 + x);
  // Staging may still hold tiles of a queued upload, so its bytes are saved, the area is used as
  // scratch space, and they are put back. 1536 bytes is a class 2 frame, the largest handled here.
  std::array<uint8_t, 1536> saved{}, upload{};
  for (int k = 0; k < size; k++) saved[size_t(k)] = Ram(w, 0x7F0000 + uint16_t(staging + k));

  static const int kStride[3] = {40, 80, 120};
  const uint16_t e = QvFieldFrameEntry(w, o, kStride[cls]);
  QvFieldTileRow rows[5];
  const int n = FrameRows(row68, cls, rows);
  const uint8_t bank = Ram(w, 0x7E1300 + x);
  for (int r = 0; r < n; r++) QvFieldTileRowCopy(w, rom, romLen, o, e, bank, &rows[r]);

  for (int k = 0; k < size; k++) {
    const uint32_t at = 0x7F0000 + uint16_t(staging + k);
    upload[size_t(k)] = Ram(w, at);
    QvWramWrite8(w, at, saved[size_t(k)]);
  }
  const uint32_t m = (Ram16(w, 0x7E0D00 + x) & 0x1FF) * 16u;
  const uint8_t* b = upload.data();
  switch (cls) {
    case 0:
      QvFieldVramUpload(m, b, 256);
      QvFieldVramUpload(m + 256, b + 256, 256);
      break;
    case 1:
      QvFieldVramUpload(m, b, 512);
      QvFieldVramUpload(m + 256, b + 512, 512);
      break;
    default:
      if (row68) {
        QvFieldVramUpload(m, b, 256);
        QvFieldVramUpload(m + 256, b + 256, 1280);
      } else {
        QvFieldVramUpload(m, b, 1280);
        QvFieldVramUpload(m + 768, b + 1280, 256);
      }
      break;
  }
}

// Rebuilds the pieces alone and sends no tiles. With record 0 the object's own priority pair is
// used and the owner tables are not told of the frame.
void QvFieldObjFrameDraw(QvWram* w, const uint8_t* rom, int32_t romLen, int o) {
  if (!w || !OffsetOk(o)) return;
  const uint32_t x = uint32_t(o);
  if (Ram(w, 0x7E1100 + x) & 0x80) return;
  const bool row68 = Ram(w, 0x7E0D00 + x) == 0x68;
  switch (Ram(w, 0x7E1201 + x) & 3) {
    case 0:
      Pieces(w, rom, romLen, o, QvFieldFrameEntry(w, o, 40), 4, 32, kQvPieceRuleByDy, 4, kQvPiecesLive, 0);
      break;
    case 1:
      Pieces(w, rom, romLen, o, QvFieldFrameEntry(w, o, 80), 8, 64, kQvPieceRuleByPiece, 8, kQvPiecesLive, 0);
      break;
    case 2:
      Pieces(w, rom, romLen, o, QvFieldFrameEntry(w, o, 120), 12, 96, kQvPieceRuleByPiece, row68 ? 4 : 8,
             kQvPiecesLive, 0);
      break;
    default:
      return;  // the wide sprite's pieces are set up once
  }
  QvWramWrite8(w, 0x7E1B00 + x, 0x80);
}

// ---- Tables of a new state ----

void QvFieldSpriteListsReset(QvWram* w, int count) {
  QvFieldOamOwnersReset();
  if (!w) return;
  for (uint32_t a = 0x7E0B88; a <= 0x7E0BA5; a++) QvWramWrite8(w, a, 0x80);
  for (uint32_t a = 0x7E0BC0; a <= 0x7E0BC7; a++) QvWramWrite8(w, a, 0x80);
  for (uint32_t a = 0x7E0E00; a <= 0x7E0EFF; a++) QvWramWrite8(w, a, 0x80);
  const int n = count < 0 ? 0 : count > 64 ? 64 : count;
  for (int i = 0; i < n; i++) {
    QvWramWrite8(w, 0x7E0F00 + 2 * uint32_t(i), 0);
    // $FF makes frame 0 count as new, so NewFrame does not skip the object's first upload.
    QvWramWrite8(w, 0x7E0F01 + 2 * uint32_t(i), 0xFF);
  }
}
