// Arbitrary bytes as a stage's picture work: register writes, DMA from the
// work RAM, HDMA tables, the port addresses and the side columns, then a
// frame. The unit must stay inside its memories, the work RAM and the frame
// and side-column buffers, which are heap blocks of exactly their size.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "field/wram.h"
#include "sequence/pic_state.h"

namespace {

struct Reader {
  const uint8_t* p;
  size_t left;
  uint8_t Byte() {
    if (!left) return 0;
    left--;
    return *p++;
  }
  uint16_t Word() { return uint16_t(Byte() | Byte() << 8); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  auto w = std::make_unique<QvWram>();
  memset(w->bytes, 0, sizeof w->bytes);
  // The input is also the work RAM's first bytes: the DMA sources and HDMA tables.
  memcpy(w->bytes, data, size);
  auto s = std::make_unique<QvPicState>();
  memset(static_cast<void*>(s.get()), 0, sizeof(QvPicState));
  QvPicReset(s.get());
  std::vector<uint8_t> frame(256 * 224 * 3);
  std::vector<uint8_t> side;
  Reader r{data, size};
  int frames = 0;  // a few frames an input keep the runs quick
  for (int ops = 0; r.left && ops < 512; ops++) {
    const uint8_t op = r.Byte();
    switch (op & 7) {
      case 0:
      case 1:
      case 2: {
        const uint8_t reg = r.Byte();
        QvPicWriteReg(s.get(), 0x2100u + reg, r.Byte(), op >> 3);
        break;
      }
      case 3: {
        const uint8_t control = r.Byte(), reg = r.Byte();
        const uint32_t source = 0x7E0000u + (uint32_t(r.Byte()) << 16 | r.Word());
        QvPicDma(s.get(), w.get(), control, reg, source, r.Word() & 0x3FFF);
        break;
      }
      case 4: {
        const int c = r.Byte() & 7;
        s->hdma[c] = QvPicHdmaChannel{r.Byte(), r.Byte(), r.Word(), r.Byte(), r.Byte()};
        s->hdmaEnable = r.Byte();
        break;
      }
      case 5:
        s->vramPort = r.Word();
        s->vmain = r.Byte();
        s->cgramPort = r.Byte();
        if (op & 8) QvPicVramRead(s.get(), w.get(), 0x7E0000u + r.Word(), r.Byte());
        else QvPicVramReadWords(s.get(), w.get(), 0x7F0000u + r.Word(), r.Byte());
        break;
      case 6: {
        const int32_t cols = r.Byte() % 145;
        side.assign(size_t(256 + 2 * cols) * 224 * 3, 0);
        s->side = QvPicSideColumns{cols, r.Byte(), r.Byte(), nullptr, cols ? side.data() : nullptr};
        break;
      }
      default:
        (void)QvPicReadReg(s.get(), 0x2100u + r.Byte());
        if (frames++ < 2) QvPicRender(s.get(), w.get(), (op & 8) ? nullptr : frame.data());
        break;
    }
  }
  QvPicRender(s.get(), w.get(), frame.data());
  volatile uint8_t sink = 0;
  for (size_t i = 0; i < frame.size(); i += 97) sink = sink + frame[i];
  return 0;
}
