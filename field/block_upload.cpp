#include "field/block_upload.h"

#include <cstddef>
#include <vector>

#include "data/vram_sink.h"
#include "field/wram.h"

// A block of bank $7E from a source address, wrapping inside the bank as the
// console's DMA source address does.
static void SendBlock(const QvWram* w, uint16_t from, uint32_t word, int32_t count) {
  std::vector<uint8_t> bytes(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; i++) bytes[size_t(i)] = w->bytes[uint16_t(from + uint32_t(i))];
  QvVramSinkWrite(QvVramSinkCurrent(), word, bytes.data(), count);
}

// One staging block a frame, as the hold code asks.
int QvFieldBlockUpload(QvWram* w) {
  if (!w) return 0;
  const uint8_t code = QvWramRead8(w, 0x7E0146);
  if (code <= 4) return 0;
  if (code & 0x08) {
    SendBlock(w, 0xC800, 0x7000, 2048);
    QvWramWrite8(w, 0x7E0146, code & ~0x08u);
    return 8;
  }
  if (code & 0x10) {
    SendBlock(w, 0xC800, 0x7400, 2048);
    QvWramWrite8(w, 0x7E0146, code & ~0x10u);
    return 16;
  }
  if (code & 0x20) {
    const uint16_t n = QvWramRead16(w, 0x7E0BE7);
    SendBlock(w, 0xD800, QvWramRead16(w, 0x7E0BE5), n ? int32_t(n) : 65536);
    QvWramWrite8(w, 0x7E0146, code & ~0x20u);
    return 32;
  }
  return 0;
}
