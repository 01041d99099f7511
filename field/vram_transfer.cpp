#include "field/vram_transfer.h"

#include "data/rom_view.h"
#include "data/vram_sink.h"
#include "field/staging_track.h"
#include "field/wram.h"

static constexpr uint32_t kBank7F = 0x10000;  // image offset of $7F:0000
static constexpr int32_t kBlankBlock = 0x120000;

int32_t QvFieldVramBlockCopy(const QvWram* w, QvVramPlain* image, uint32_t word, uint16_t source, uint16_t count) {
  if (!w) return 0;
  const uint32_t n = count ? count : 0x10000u;
  if (image) {
    const uint32_t to = 2 * word;
    for (uint32_t i = 0; i < n; i++)
      image->bytes[(to + i) & 0xFFFF] = w->bytes[kBank7F + ((source + i) & 0xFFFF)];
    return int32_t(n);
  }
  const uint8_t* from = w->bytes + kBank7F + source;
  if (source + n <= 0x10000) {
    QvFieldVramUpload(word, from, int32_t(n));
    return int32_t(n);
  }
  // The DMA source stays in bank $7F: the rest comes from $7F:0000 on.
  const uint32_t r = 0x10000 - source;
  QvFieldVramUpload(word, from, int32_t(r));
  QvFieldVramUpload((word + r / 2) & 0x7FFF, w->bytes + kBank7F, int32_t(n - r));
  return int32_t(n);
}

void QvFieldVramUpload(uint32_t word, const uint8_t* bytes, int32_t count) {
  QvVramSinkWrite(QvVramSinkCurrent(), word, bytes, count);
}

// A caption line is ready: the block upload sends it to its row of the BG3
// map at $7000 in the next frame. Rows wrap after 64.
void QvFieldCaptionLine(QvWram* w, uint16_t c) {
  if (!w) return;
  const uint8_t row = QvWramRead8(w, 0x7E0BE4);
  const uint8_t column = QvWramRead8(w, 0x7E0BE3) & 0x1F;
  QvWramWrite16(w, 0x7E0BE1, uint16_t(c + 1));
  QvWramWrite8(w, 0x7E01D9, column);
  QvWramWrite16(w, 0x7E0BE5, uint16_t(0x7000 + 32 * (row & 63) + column));
  QvWramWrite8(w, 0x7E01DA, 0);
  QvWramWrite8(w, 0x7E0BE4, uint8_t(row + 1));
  QvWramWrite16(w, 0x7E0BE7, uint16_t((32 - column) * 2));
  QvWramWrite8(w, 0x7E0146, QvWramRead8(w, 0x7E0146) | 0x20);
}

// The staging area's first half back to the blank tile block.
int QvFieldStagingBlank(QvWram* w, const uint8_t* rom, int32_t romLen) {
  if (!w) return 0;
  QvVramTrackMark(0xC800, 0xD000, 0);
  uint8_t last = 0;
  for (uint32_t i = 0; i < 0x800; i++) {
    last = QvRomByte(rom, rom ? romLen : 0, kBlankBlock + int32_t(i & 31));
    QvWramWrite8(w, 0x7EC800 + i, last);
  }
  return last;
}

int32_t QvVmPortEffectSlot(const QvWram* w) {
  if (!w) return -1;
  for (int32_t k = 0; k < kQvEffectSlotsFree * kQvEffectSlotSize; k += kQvEffectSlotSize)
    if (QvWramRead8(w, kQvEffectSlots + uint32_t(k)) == 0) return k;
  return -1;
}

uint16_t QvFieldC0Divide(uint16_t dividend, uint8_t divisor) {
  return divisor ? uint16_t(dividend / divisor) : uint16_t(0xFFFF);
}
