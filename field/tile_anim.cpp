#include "field/tile_anim.h"

#include <cstdio>

#include "base/env_switch.h"
#include "data/rom_image.h"
#include "data/rom_view.h"
#include "field/field_state.h"
#include "field/palette_anim.h"
#include "field/wram.h"

// ROM tables (file offsets).
static constexpr int32_t kLocationIndex = 0x360001;  // + 14 x location: bits 0-5 the set
static constexpr int32_t kSetPointers = 0x3DF290;    // 16-bit words, one a set
static constexpr int32_t kSetRecords = 0x3DF310;     // + pointer

static constexpr uint8_t kEntryOff = 0x80;

static QvEnvSwitch g_trace{"QV_TILEANIMTRACE"};

static uint16_t Rom16(const uint8_t* rom, int32_t len, int32_t off) {
  return uint16_t(QvRomByte(rom, len, off) | QvRomByte(rom, len, off + 1) << 8);
}
static uint32_t Entry(int32_t n) { return kQvTileAnimEntries + uint32_t(kQvTileAnimEntrySize) * uint32_t(n); }
static uint32_t SlotOf(int32_t n) { return kQvTileAnimSlots + 32 * uint32_t(n); }

void QvFieldTileAnimLoad(QvWram* w, const uint8_t* rom, int32_t romLen, int32_t location) {
  if (!w || !rom || location < 0 || location > 511) return;
  const uint8_t set = QvRomByte(rom, romLen, kLocationIndex + 14 * location) & 0x3F;
  int32_t at = kSetRecords + Rom16(rom, romLen, kSetPointers + 2 * set);
  // The next free slot: it moves on only for entries that are on, while the
  // step reads entry n's slot at $7F:0400 + 32n. A set with an entry off
  // before others therefore steps those with the slots of later entries, as
  // the game does.
  uint32_t slot = kQvTileAnimSlots;
  for (int32_t n = 0; n < kQvTileAnimEntryCount; n++) {
    const uint32_t entry = Entry(n);
    const uint8_t frames = QvRomByte(rom, romLen, at);
    if (frames == kEntryOff) {
      QvWramWrite8(w, entry + 3, kEntryOff);
      at += 1;
      continue;
    }
    QvWramWrite16(w, entry + 0, 0);
    QvWramWrite16(w, entry + 2, Rom16(rom, romLen, at + 1));
    QvWramWrite8(w, entry + 4, 0x7F);
    const int32_t listed = frames == 2 ? 2 : frames == 4 ? 4 : 8;
    const int32_t increments = at + 3, sources = at + 3 + listed;
    // Short lists repeat to fill the eight frames.
    for (int32_t k = 0; k < 8; k++) {
      const int32_t f = k % listed;
      QvWramWrite16(w, slot + 2 * uint32_t(k), uint32_t(QvRomByte(rom, romLen, increments + f)) * 4);
      QvWramWrite16(w, slot + 16 + 2 * uint32_t(k), Rom16(rom, romLen, sources + 2 * f));
    }
    at += 3 + 3 * listed;
    slot += 32;
  }
}

void QvFieldTileAnimTick(QvWram* w, QvTileAnimUploadFn upload, void* user) {
  if (!w) return;
  const uint8_t steps = uint8_t(QvWramRead8(w, kQvTileAnimSteps) + 1);
  QvWramWrite8(w, kQvTileAnimSteps, steps);
  const int32_t first = (steps & 1) ? 6 : 0;
  for (int32_t n = first; n < first + 6; n++) {
    const uint32_t entry = Entry(n);
    const uint16_t dest = QvWramRead16(w, entry + 2);
    if (dest & 0x8000) continue;
    const uint16_t acc = QvWramRead16(w, entry + 0);
    const uint32_t k = (acc >> 9) & 7;
    const uint16_t increment = QvWramRead16(w, SlotOf(n) + 2 * k);
    const uint16_t source = QvWramRead16(w, SlotOf(n) + 16 + 2 * k);
    QvWramWrite16(w, entry + 0, uint16_t(acc + increment));
    // Every step uploads, whether or not the frame changed.
    if (upload) upload(user, dest, QvWramRead8(w, entry + 4), source, kQvTileAnimUploadBytes);
  }
}

int QvFieldTileAnimProbe(const QvWram* w, int32_t entry, uint16_t* dest, uint8_t* bank, uint16_t* source) {
  if (!w || entry < 0 || entry >= kQvTileAnimEntryCount) return 0;
  const uint32_t at = Entry(entry);
  const uint16_t d = QvWramRead16(w, at + 2);
  if (d & 0x8000) return 0;
  const uint16_t acc = QvWramRead16(w, at + 0);
  int32_t fits = 0, frame = 0;
  for (int32_t i = 0; i < 8; i++) {
    // Frame i was uploaded last when taking its increment back lands on it.
    const uint16_t before = uint16_t(acc - QvWramRead16(w, SlotOf(entry) + 2 * uint32_t(i)));
    if (((before >> 9) & 7) == i) {
      fits++;
      frame = i;
    }
  }
  if (fits != 1) return -1;
  if (dest) *dest = d;
  if (bank) *bank = QvWramRead8(w, at + 4);
  if (source) *source = QvWramRead16(w, SlotOf(entry) + 16 + 2 * uint32_t(frame));
  return 1;
}

void QvRenderTileAnimLoad(QvWram* w, int32_t location) {
  // The image the load reads its packets from; the program's ROM image when
  // the field has none registered.
  const QvFieldEngine* e = QvFieldEngineGet();
  int32_t len = e->romLen;
  const uint8_t* rom = e->rom;
  if (!rom) rom = QvRomImageGet(&len);
  if (!w || !rom) return;
  QvFieldTileAnimLoad(w, rom, len, location);
  QvFieldPalAnimLoad(w, rom, len, location);
  if (!QvEnvOn(&g_trace)) return;
  char line[160];
  int p = snprintf(line, sizeof line, "tileanim load f%d loc %03X 051D=%02X 0153=%02X 05B0=",
                   int(QvFieldEngineGet()->tick), unsigned(location), QvWramRead8(w, kQvTileAnimSteps),
                   QvWramRead8(w, 0x7E0153));
  for (uint32_t i = 0; i < 15; i++)
    p += snprintf(line + p, sizeof line - size_t(p), "%02X", QvWramRead8(w, kQvTileAnimEntries + i));
  p += snprintf(line + p, sizeof line - size_t(p), " 7F0400=");
  for (uint32_t i = 0; i < 16; i++)
    p += snprintf(line + p, sizeof line - size_t(p), "%02X", QvWramRead8(w, kQvTileAnimSlots + i));
  printf("%s\n", line);
}

void QvFieldTileAnimTestReset() { QvEnvForget(&g_trace); }
