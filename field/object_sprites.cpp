/*
 * Fills the sprite bytes of an object in the work RAM from the ROM's tables. The party,
 * ordinary-object and enemy loads each pick a 5-byte record and hand it to QvFieldSpriteSetup,
 * which turns its set numbers into addresses; graphics keep their ROM address or go through
 * SharedGraphics, which unpacks them into bank $7F. QvFieldC0SpriteLoad fills the same bytes
 * through table addresses held in the work RAM, so those must be in place before it runs.
 * QvFieldObjTableReset gives a new state's objects their start values.
 */
#include "field/object_sprites.h"

#include <cstring>

#include "data/lz.h"
#include "data/rom_view.h"
#include "field/c0_shared.h"
#include "field/field_state.h"
#include "field/object_steps.h"
#include "field/sprite_slots.h"
#include "field/vram_transfer.h"
#include "field/wram.h"

static int64_t g_gfxCycles = 0;
// One decompressed graphics set at a time.
static uint8_t g_unpack[65536];

int64_t QvFieldSpriteGfxCycles() { return g_gfxCycles; }
void QvFieldSpriteGfxCyclesReset() { g_gfxCycles = 0; }

int32_t QvFieldSpriteGfxStateBlock(void* buffer, int save) {
  constexpr int32_t size = int32_t(sizeof g_gfxCycles);
  if (!buffer) return size;
  if (save) memcpy(buffer, &g_gfxCycles, sizeof g_gfxCycles);
  else memcpy(&g_gfxCycles, buffer, sizeof g_gfxCycles);
  return size;
}

static bool ObjectOk(int n) { return n >= 0 && n < 64; }
static bool OffsetOk(int o) { return o >= 0 && o < 128 && !(o & 1); }

// The tables are found through 16-bit offsets into bank $24, so the image has to reach the end of
// that bank. The loads still write the bytes that need no ROM when this answers false.
static bool TablesReadable() {
  const QvFieldEngine* e = QvFieldEngineGet();
  return e->rom && e->romLen >= kQvSpriteTablesEnd;
}

static uint8_t RomByte(int32_t off) {
  const QvFieldEngine* e = QvFieldEngineGet();
  return QvRomByte(e->rom, e->romLen, off);
}

// The graphics of a shared set: the object whose load first decompressed the
// set lends its address; a new set is unpacked at the next free address of
// bank $7F ($0071), as far as the bank reaches.
static void SharedGraphics(QvWram* w, uint32_t o, uint8_t set, int32_t entry) {
  // The owner byte is an object offset (2n), so it indexes $1280 directly. A hit copies only the
  // address: nothing is unpacked, $0071 stays put and no cycles are added.
  for (uint32_t i = 0; i < 16; i++) {
    if (QvWramRead8(w, 0x7E0920 + i) != set) continue;
    const uint32_t owner = QvWramRead8(w, 0x7E0930 + i);
    QvWramWrite16(w, 0x7E1280 + o, QvWramRead16(w, 0x7E1280 + owner));
    return;
  }
  uint32_t i = 0;
  while (i < 16 && QvWramRead8(w, 0x7E0920 + i) != 0xFF) i++;
  // With all sixteen entries taken by other sets, the object keeps the graphics address it had.
  if (i == 16) return;
  QvWramWrite8(w, 0x7E0920 + i, set);
  QvWramWrite8(w, 0x7E0930 + i, o);
  const uint16_t at = QvWramRead16(w, 0x7E0071);
  QvWramWrite16(w, 0x7E1280 + o, at);
  const uint8_t bank = RomByte(entry + 2);
  if (bank < 0xC0) return;
  // Console banks from $C0 up map to the file from 0: an entry 00 F0 E4 gives ($E4 - $C0) << 16 |
  // $F000 = $24F000.
  const int32_t packet = int32_t(uint32_t(bank - 0xC0) << 16 | RomByte(entry) | uint32_t(RomByte(entry + 1)) << 8);
  const QvFieldEngine* e = QvFieldEngineGet();
  const int32_t len = QvLzDecompress(e->rom, e->romLen, g_unpack, int32_t(sizeof g_unpack), packet);
  if (len <= 0) return;
  // Bytes that would pass $7F:FFFF are dropped.
  for (int32_t k = 0; k < len && at + k <= 0xFFFF; k++) QvWramWrite8(w, 0x7F0000 + uint32_t(at + k), g_unpack[k]);
  g_gfxCycles += QvLzCost(e->rom, e->romLen, packet, 1);
  QvWramWrite16(w, 0x7E0071, uint16_t(at + len));
}

void QvFieldSpriteSetup(QvWram* w, int n, const uint8_t record[5], int direct) {
  if (!w || !record || !ObjectOk(n) || !TablesReadable()) return;
  const uint32_t o = 2 * uint32_t(n);
  uint16_t t[4];
  for (int k = 0; k < 4; k++) t[k] = QvFieldRomWord(kQvSpriteBank + kQvSpriteTableAddrs + 2 * k);

  // Assembly entries are three bytes, address low, high and bank, so set 2 lies 6 bytes into the
  // table.
  const int32_t assembly = kQvSpriteBank + t[1] + 3 * record[1];
  QvWramWrite8(w, 0x7E1380 + o, RomByte(assembly));
  QvWramWrite8(w, 0x7E1381 + o, RomByte(assembly + 1));
  QvWramWrite8(w, 0x7E1300 + o, RomByte(assembly + 2));

  // A palette is 24 bytes, twelve colours of two bytes: palette 5 gives 120. QvFieldPalUpload adds
  // this word to the start of bank $24, and QvFieldPalSame compares it to decide whether two
  // objects can share a slot.
  QvWramWrite16(w, 0x7E1400 + o, uint16_t(record[2] * 24));

  // A frame table runs up to the next set's; its size in four-byte steps is
  // one facing's block.
  const int32_t frames = kQvSpriteBank + t[2] + 2 * record[3];
  const uint16_t first = QvFieldRomWord(frames), next = QvFieldRomWord(frames + 2);
  const uint16_t durations = QvFieldRomWord(kQvSpriteBank + t[3] + 2 * record[3]);
  const uint16_t size = uint16_t(next - first);
  // The two bytes together hold size / 4: a table of $0480 bytes gives $0120, stored as $20 and
  // $01.
  QvWramWrite8(w, 0x7E1480 + o, (size >> 2) & 0xFF);
  QvWramWrite8(w, 0x7E1481 + o, (size >> 10) & 0x3F);
  QvWramWrite16(w, 0x7E1500 + o, first);
  QvWramWrite16(w, 0x7E1580 + o, durations);

  QvWramWrite8(w, 0x7E1201 + o, record[4]);

  const int32_t gfx = kQvSpriteBank + t[0] + 3 * record[0];
  if (direct) {
    QvWramWrite8(w, 0x7E1280 + o, RomByte(gfx));
    QvWramWrite8(w, 0x7E1281 + o, RomByte(gfx + 1));
    QvWramWrite8(w, 0x7E1200 + o, RomByte(gfx + 2));
    return;
  }
  // Only the address $1280 is set on this path. The bank byte $1200 is left alone, so a caller
  // asking for shared graphics must have put $7F there itself.
  SharedGraphics(w, o, record[0], gfx);
}

// The bytes of a fresh sprite: both priority bytes of the middle layer, no
// animation, facing down.
static void FreshSprite(QvWram* w, uint32_t o) {
  QvWramWrite8(w, 0x7E0C00 + o, 0x20);
  QvWramWrite8(w, 0x7E0C01 + o, 0x20);
  QvWramWrite8(w, 0x7E1680 + o, 0);
  QvWramWrite8(w, 0x7E1681 + o, 0);
  QvWramWrite8(w, 0x7E1600 + o, 1);
}

static void RecordRead(int32_t at, uint8_t r[5]) {
  for (int k = 0; k < 5; k++) r[k] = RomByte(at + k);
}

// Without readable tables the object still gets its fresh priority, animation and facing bytes;
// only the table data is left out.
void QvFieldPartySpriteLoad(QvWram* w, int n, int member) {
  if (!w || !ObjectOk(n) || member < 0 || member > 6) return;
  if (TablesReadable()) {
    uint8_t r[5];
    RecordRead(kQvSpriteBank + kQvSpriteRecords + 5 * member, r);
    QvFieldSpriteSetup(w, n, r, 1);
  }
  FreshSprite(w, 2 * uint32_t(n));
}

void QvFieldNpcSpriteLoad(QvWram* w, int n, int sprite, int kind) {
  if (!w || !ObjectOk(n) || (kind != 3 && kind != 4) || sprite < 0) return;
  const uint32_t o = 2 * uint32_t(n);
  FreshSprite(w, o);
  QvWramWrite8(w, 0x7E1B01 + o, 1);
  // The first seven records belong to the party, so operand 0 of kind 4 arrives as sprite 7 and is
  // stored as 0, while the record is still read at 5 x 7 = 35.
  QvWramWrite8(w, 0x7E1101 + o, uint8_t(kind == 4 ? sprite - 7 : sprite));
  if (kind == 4) QvWramWrite8(w, 0x7E1200 + o, 0x7F);
  if (!TablesReadable()) return;
  uint8_t r[5];
  RecordRead(kQvSpriteBank + kQvSpriteRecords + 5 * sprite, r);
  if (kind == 4) QvWramWrite8(w, 0x7E01E3, r[0]);
  QvFieldSpriteSetup(w, n, r, kind == 3);
}

void QvFieldEnemySpriteLoad(QvWram* w, int n, int id, int flags) {
  if (!w || !ObjectOk(n)) return;
  const uint32_t o = 2 * uint32_t(n);
  const uint8_t b = uint8_t(id), c = uint8_t(flags);
  QvWramWrite8(w, 0x7E1101 + o, b);
  QvWramWrite8(w, 0x7E1100 + o, (c & 0x80) ? 6 : 5);
  QvWramWrite8(w, 0x7E1B01 + o, 1);
  QvWramWrite8(w, 0x7E1200 + o, 0x7F);
  const QvFieldEngine* e = QvFieldEngineGet();
  // This is the size class without ROM tables. When they are readable, QvFieldSpriteSetup
  // overwrites it with byte 4 of the ROM record.
  if (e->spriteTable && e->spriteTableLen >= 10 * (int32_t(b) + 1))
    QvWramWrite8(w, 0x7E1201 + o, e->spriteTable[10 * b + 4]);
  FreshSprite(w, o);
  // The flags' low bits pick the enemy's fixed piece-buffer and tile slot.
  const uint32_t d = uint32_t(c & 0x7F) + 1;
  // Flags $84 give slot 4, so d = 5: the tile word is 32 x 2 + 8 = 72 and the piece-buffer offset
  // 32 x 5 = 160. Bit 7 is masked off because it only chooses the mode above.
  QvWramWrite16(w, 0x7E0D00 + o, 32 * (d >> 1) + 8 * (d & 1));
  QvWramWrite16(w, 0x7E1700 + o, 32 * d);
  if (!TablesReadable()) return;
  uint8_t r[5];
  RecordRead(kQvSpriteBank + kQvSpriteRecordsLong + 10 * b, r);
  QvWramWrite8(w, 0x7E01E3, r[0]);
  // Ids 248-255 use direct graphics, which replaces the $7F written to $1200 above with the ROM
  // bank.
  QvFieldSpriteSetup(w, n, r, b > 247);
  // This has to come last: it reads the assembly address and bank that QvFieldSpriteSetup has just
  // stored, and the piece-buffer offset $1700.
  if ((QvWramRead8(w, 0x7E1201 + o) & 3) == 3) QvFieldWideSetup(w, e->rom, e->romLen, int(o));
}

void QvFieldWideSetup(QvWram* w, const uint8_t* rom, int32_t romLen, int o) {
  if (!w || !OffsetOk(o)) return;
  const uint32_t x = uint32_t(o);
  QvWramWrite16(w, 0x7E0D80 + x, kQvStagingBase);
  QvWramWrite8(w, 0x7E0F01 + x, 0);
  const uint16_t entry = QvWramRead16(w, 0x7E1380 + x);
  const uint8_t bank = QvWramRead8(w, 0x7E1300 + x);
  const QvFieldTileRow row{0, 0, 96, 0};
  QvFieldTileRowCopy(w, rom, romLen, o, entry, bank, &row);
  // The staging area must be filled by the row copy before it is sent on; 96 tiles of 32 bytes
  // make the 3072.
  QvFieldVramBlockCopy(w, nullptr, 0x0400, kQvStagingBase, 3072);
  // Three rows of eight 16 x 16 pieces over the tiles from 64 on.
  const uint16_t buffer = QvWramRead16(w, 0x7E1700 + x);
  for (uint32_t i = 0; i < 24; i++) {
    const uint32_t p = uint32_t(kQvPiecesLive) + buffer + 8 * i;
    // The piece positions are byte pairs starting 192 bytes into the assembly data, one pair for
    // each piece.
    const uint32_t at = uint32_t(entry) + 192 + 2 * i;
    QvWramWrite8(w, 0x7F0000 + ((p + 2) & 0xFFFF), QvConsoleByte(w, rom, romLen, bank, at & 0xFFFF));
    QvWramWrite8(w, 0x7F0000 + ((p + 4) & 0xFFFF), QvConsoleByte(w, rom, romLen, bank, (at + 1) & 0xFFFF));
    // A 16 x 16 piece spans two tiles each way, hence the doubling: piece 9 is row 1, column 1,
    // giving 2 x (16 x 3 + 1) = 98. The last piece gives 142, so the number fits its byte.
    QvWramWrite8(w, 0x7F0000 + ((p + 6) & 0xFFFF), 2 * (16 * ((i >> 3) + 2) + (i & 7)));
    QvWramWrite8(w, 0x7F0000 + ((p + 7) & 0xFFFF), 0x22);
  }
}

// ---- The game's direct load through the direct-page table addresses ----

uint16_t QvFieldC0TableRead(const QvWram* w, const uint8_t* rom, int32_t romLen, uint8_t scratch, uint16_t offset,
                            int word) {
  if (!w) return 0;
  uint32_t base = 0;
  for (uint32_t k = 0; k < 3; k++) base |= uint32_t(QvWramRead8(w, 0x7E0100 + scratch + k)) << (8 * k);
  // The offset carries into the bank and wraps only at 24 bits: base $E4FFFF plus 2 reads $E50001.
  const uint32_t at = (base + offset) & 0xFFFFFF;
  const uint8_t lo = QvConsoleByteAt(w, rom, romLen, at);
  if (!word) return lo;
  return uint16_t(lo | QvConsoleByteAt(w, rom, romLen, (at + 1) & 0xFFFFFF) << 8);
}

// Stores the same fields as QvFieldSpriteSetup except the graphics address and bank. The caller
// finishes those from byte 0 of the record at the returned address; a bad offset returns 0 and
// writes nothing.
uint32_t QvFieldC0SpriteRecord(QvWram* w, const uint8_t* rom, int32_t romLen, int o, int sprite, uint32_t base,
                               int size) {
  if (!w || !OffsetOk(o)) return 0;
  const uint32_t x = uint32_t(o);
  const uint16_t offset = uint16_t(sprite * size);
  QvWramWrite16(w, 0x7E01BF, offset);
  const uint32_t at = (base + offset) & 0xFFFFFF;
  uint8_t r[5];
  for (uint32_t k = 0; k < 5; k++) r[k] = QvConsoleByteAt(w, rom, romLen, (at + k) & 0xFFFFFF);

  QvWramWrite16(w, 0x7E1380 + x, QvFieldC0TableRead(w, rom, romLen, 0xB2, uint16_t(3 * r[1]), 1));
  QvWramWrite8(w, 0x7E1300 + x, QvFieldC0TableRead(w, rom, romLen, 0xB2, uint16_t(3 * r[1] + 2), 0));
  QvWramWrite16(w, 0x7E1400 + x, uint16_t(r[2] * 24));
  const uint16_t first = QvFieldC0TableRead(w, rom, romLen, 0xB5, uint16_t(2 * r[3]), 1);
  const uint16_t next = QvFieldC0TableRead(w, rom, romLen, 0xB5, uint16_t(2 * r[3] + 2), 1);
  const uint16_t durations = QvFieldC0TableRead(w, rom, romLen, 0xB8, uint16_t(2 * r[3]), 1);
  const uint16_t bytes = uint16_t(next - first);
  QvWramWrite8(w, 0x7E1480 + x, (bytes >> 2) & 0xFF);
  QvWramWrite8(w, 0x7E1481 + x, (bytes >> 10) & 0x3F);
  QvWramWrite16(w, 0x7E1500 + x, first);
  QvWramWrite16(w, 0x7E1580 + x, durations);
  QvWramWrite8(w, 0x7E1201 + x, r[4]);
  return at;
}

uint16_t QvFieldC0SpriteLoad(QvWram* w, const uint8_t* rom, int32_t romLen, int o, int sprite, uint16_t position) {
  const uint16_t next = uint16_t(position + 1);
  // A bad object offset still advances the position, but $01C7 is not written.
  if (!w || !OffsetOk(o)) return next;
  const uint32_t x = uint32_t(o);
  // $24:F000 of the ROM, as the console sees it in bank $E4.
  const uint32_t record = QvFieldC0SpriteRecord(w, rom, romLen, o, sprite, 0xE40000 | kQvSpriteRecords, 5);
  const uint8_t set = QvConsoleByteAt(w, rom, romLen, record);
  QvWramWrite16(w, 0x7E1280 + x, QvFieldC0TableRead(w, rom, romLen, 0xAF, uint16_t(3 * set), 1));
  QvWramWrite8(w, 0x7E1200 + x, QvFieldC0TableRead(w, rom, romLen, 0xAF, uint16_t(3 * set + 2), 0));
  FreshSprite(w, x);
  QvWramWrite16(w, 0x7E01C7, next);
  return next;
}

// ---- A new state's object arrays ----

void QvFieldObjTableReset(QvWram* w, const uint16_t* table, int count) {
  if (!w) return;
  const int n = count < 0 ? 0 : count > 64 ? 64 : count;
  for (int i = 0; i < n; i++) {
    const uint32_t o = 2 * uint32_t(i);
    if (table) QvWramWrite16(w, 0x7E1180 + o, table[i]);
    QvWramWrite16(w, 0x7E1C00 + o, 7);
    QvWramWrite16(w, 0x7E1000 + o, 4);
    QvWramWrite16(w, 0x7E1080 + o, 0x8080);
  }
  // Has to run before the next loop, which puts class 7 back on the objects in use. Entries beyond
  // the count keep $80, a class that gets no palette and that the admit sweep skips.
  for (uint32_t a = 0x7E1100; a < 0x7E117E; a += 2) {
    QvWramWrite8(w, a, 0x80);
    QvWramWrite8(w, a + 1, 0x00);
  }
  for (int i = 0; i < n; i++) {
    const uint32_t o = 2 * uint32_t(i);
    // These are word writes, so each also sets the odd byte: $1A01 becomes 0, meaning no step is
    // running, and $1A81 becomes 1. Class 7 keeps the object out of the admit sweep until it is
    // given another class.
    QvWramWrite16(w, 0x7E1100 + o, 7);
    QvWramWrite16(w, 0x7E1800 + o, 0xFF00);
    QvWramWrite16(w, 0x7E1880 + o, 0xFF00);
    QvWramWrite16(w, 0x7E1A00 + o, 16);
    QvWramWrite16(w, 0x7E1A80 + o, 0x0100);
    QvWramWrite16(w, 0x7E1780 + o, 0);
    QvWramWrite16(w, 0x7E1C80 + o, 3);
    // Bit 7 leaves the sprite priority to the map tile; the high byte clears the palette bits at
    // $0F81.
    QvWramWrite16(w, 0x7E0F80 + o, 0x80);
  }
}
