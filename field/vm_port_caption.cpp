// The caption ops ($29 loads the caption graphics and picks a caption, $2A,
// $2B and $32 request the caption plane's blanks and its next line, $2F sets
// where the next line goes, $2C sets the scroll words), the object palette
// upload $33, and the per-frame caption step that serves their requests.
#include <vector>

#include "data/lz.h"
#include "data/rom_view.h"
#include "field/caption_step.h"
#include "field/staging_track.h"
#include "field/vm_ops.h"
#include "field/vram_transfer.h"
#include "field/wram.h"

static constexpr int32_t kCaptionPacket = 0x3D0000;
static constexpr int32_t kCaptionList = 0x3DA000;
static constexpr int32_t kBlankBlock = 0x120000;
static constexpr int32_t kObjectPalettes = 0x240000;
static constexpr uint32_t kCaptionGfx = 0x7F5080;
static constexpr int32_t kCaptionGfxRoom = 0x10000 - 0x5080;  // to the end of bank $7F
// One caption line may fill the staging words $D800-$DFFF and no more.
static constexpr uint32_t kLineMax = 1024;

static uint8_t Rd(const QvWram* w, uint32_t a) { return QvWramRead8(w, a); }
static void Wr(QvWram* w, uint32_t a, uint32_t v) { QvWramWrite8(w, a, v); }
static void Or(QvWram* w, uint32_t a, uint8_t bits) { Wr(w, a, Rd(w, a) | bits); }

static int Done(const QvVmPortCall* c, QvVmPortResult* out, uint32_t len, int cont) {
  out->next = (uint32_t(c->at) + len) & 0xFFFF;
  out->cont = cont;
  out->modelled = 1;
  return 1;
}

// C0/3E84: decompress the caption tiles to $7F:5080, send the first 1,024
// bytes to word $5000, blank the staging area and find caption b1 AND $7F.
static void CaptionLoad(const QvVmPortCall* c) {
  QvWram* w = c->wram;
  const uint8_t b1 = QvVmPortByte(c, c->at + 1u);
  Or(w, 0x7E1D36, 4);
  Or(w, 0x7E1D35, 4);
  QvWramWrite16(w, 0x7E1D39, 0);
  // The decompressor's arguments: source $FD:0000, destination $7F:5080.
  QvWramWrite16(w, 0x7E0300, 0);
  Wr(w, 0x7E0302, 0xFD);
  QvWramWrite16(w, 0x7E0303, 0x5080);
  Wr(w, 0x7E0305, 0x7F);
  std::vector<uint8_t> buf(static_cast<size_t>(kQvLzAtCapacity));
  const int32_t n = c->rom ? QvLzDecompress(c->rom, c->romLen, buf.data(), kQvLzAtCapacity, kCaptionPacket) : 0;
  QvWramWrite16(w, 0x7E0306, uint32_t(n));
  const int32_t kept = n < kCaptionGfxRoom ? n : kCaptionGfxRoom;
  for (int32_t i = 0; i < kept; i++) Wr(w, kCaptionGfx + uint32_t(i), buf[size_t(i)]);
  // The transfer's arguments: 1,024 bytes from $7F:5080 to word $5000.
  QvWramWrite16(w, 0x7E0148, 0x5000);
  Wr(w, 0x7E014A, 1);
  Wr(w, 0x7E014B, 0x80);
  Wr(w, 0x7E014C, 0x50);
  Wr(w, 0x7E014D, 0x7F);
  Wr(w, 0x7E014E, 0x00);
  Wr(w, 0x7E014F, 4);
  QvFieldVramUpload(0x5000, w->bytes + (kCaptionGfx - kQvWramBase), 1024);
  QvFieldStagingBlank(w, c->rom, c->romLen);
  const uint8_t k = b1 & 0x7F;
  Wr(w, 0x7E01D9, k);
  Wr(w, 0x7E01DD, 0);
  Wr(w, 0x7E0BE9, (b1 >> 7) + 1);
  QvWramWrite16(w, 0x7E01C7, uint16_t(c->at + 1u));
  // Each caption ends at a byte with bit 7 set. The 16-bit offset wraps, so
  // a list with fewer than k end bytes is gone round again until k are
  // passed; one without any would keep the game here for good, and leaves
  // the offset at 0.
  uint16_t off = 0;
  uint32_t passed = 0;
  for (uint32_t i = 0; i < 0x10000 && passed < k; i++, off++)
    if (QvRomByte(c->rom, c->romLen, kCaptionList + off) & 0x80) passed++;
  if (passed > 0 && passed < k) {
    // Back at 0 after one round of `passed` end bytes: skip the whole
    // rounds, then walk the rest.
    uint32_t left = k - passed;
    left -= passed * ((left - 1) / passed);
    for (; left; off++)
      if (QvRomByte(c->rom, c->romLen, kCaptionList + off) & 0x80) left--;
  }
  QvWramWrite16(w, 0x7E0BE1, off);
}

// C0/3E84-C0/3F12: $29 captionrec, $2A/$2B/$32 the caption requests of
// $0154, $2C scrollset2, $2F set0BE3.
int QvVmPortCaptionOps(const QvVmPortCall* c, QvVmPortResult* out) {
  QvWram* w = c->wram;
  const uint8_t op = QvVmPortByte(c, c->at);
  switch (op) {
    case 0x29:
      CaptionLoad(c);
      return Done(c, out, 2, 1);
    case 0x2A: Or(w, 0x7E0154, 0x04); return Done(c, out, 1, 0);  // C0/3ED6
    case 0x2B: Or(w, 0x7E0154, 0x08); return Done(c, out, 1, 0);  // C0/3EDE
    case 0x32: Or(w, 0x7E0154, 0x10); return Done(c, out, 1, 0);  // C0/3EE2
    case 0x2C: {  // C0/3EE6: the scroll words in pixels from tile counts
      const uint8_t b1 = QvVmPortByte(c, c->at + 1u), b2 = QvVmPortByte(c, c->at + 2u);
      Wr(w, 0x7E1D92, 0);
      QvWramWrite16(w, 0x7E1D3F, 0);
      Wr(w, 0x7E1D8F, uint8_t(b1 << 3));
      Wr(w, 0x7E1D90, b1 >> 5);
      Wr(w, 0x7E1D91, uint8_t(b2 << 3));
      Wr(w, 0x7E1D92, b2 >> 5);
      return Done(c, out, 3, 0);
    }
    case 0x2F:  // C0/3F12: column and row of the next caption line
      Wr(w, 0x7E0BE3, QvVmPortByte(c, c->at + 1u));
      Wr(w, 0x7E0BE4, QvVmPortByte(c, c->at + 2u));
      return Done(c, out, 3, 1);
    default: return 0;
  }
}

// C0/3711: the object's 24 palette bytes from bank $24 into both colour
// buffers at sprite palette b1 AND 7.
int QvVmPortPaletteUpload(const QvVmPortCall* c, QvVmPortResult* out) {
  if (QvVmPortByte(c, c->at) != 0x33) return 0;
  QvWram* w = c->wram;
  const uint32_t slot = QvVmPortByte(c, c->at + 1u) & 7u;
  Or(w, 0x7E0154, 0x80);
  QvWramWrite16(w, 0x7E01C7, uint16_t(c->at + 2u));
  Wr(w, 0x7E0F81 + c->self, 2 * slot);
  const int32_t from = kObjectPalettes + QvWramRead16(w, 0x7E1400 + c->self);
  for (uint32_t i = 0; i < 24; i++) {
    const uint8_t v = QvRomByte(c->rom, c->romLen, from + int32_t(i));
    Wr(w, 0x7E2102 + 32 * slot + i, v);
    Wr(w, 0x7E2302 + 32 * slot + i, v);
  }
  return Done(c, out, 2, 1);
}

static uint8_t Glyph(uint8_t b) {
  if (b == '.') return 27;
  if (b == ' ') return 0;
  return uint8_t(b - 0x40);
}

// Writes the caption's next line at $D800 as BG3 map words (attribute $2C)
// and sets up its transfer. A line ends at "/" (the rest follows in a later
// frame) or at the caption's end byte (bit 7 set), which ends the request.
static void CaptionWrite(QvWram* w, const uint8_t* rom, int32_t romLen) {
  QvVramTrackMark(0xD800, 0xE000, 0);
  for (uint32_t i = 0; i < 64; i++) Wr(w, 0x7ED800 + i, QvRomByte(rom, romLen, kBlankBlock + int32_t(i & 31)));
  uint16_t off = QvWramRead16(w, 0x7E0BE1);
  for (uint32_t k = 0; k < kLineMax; k++, off++) {
    const uint8_t b = QvRomByte(rom, romLen, kCaptionList + off);
    if (b == '/') {
      QvFieldCaptionLine(w, off);
      return;
    }
    if (b & 0x80) {
      Wr(w, 0x7E0154, Rd(w, 0x7E0154) & ~0x10u);
      QvFieldCaptionLine(w, off);
      return;
    }
    QvWramWrite16(w, 0x7ED800 + 2 * k, 0x2C00u | Glyph(b));
  }
  // A line that would run past the staging area ends the caption there.
  Wr(w, 0x7E0154, Rd(w, 0x7E0154) & ~0x10u);
  QvFieldCaptionLine(w, uint16_t(off - 1));
}

int QvFieldCaptionStep(QvWram* w, const uint8_t* rom, int32_t romLen) {
  if (!w) return 0;
  if (!rom) romLen = 0;
  const uint8_t req = Rd(w, 0x7E0154);
  if ((req & 0x1C) == 0) {
    if (!(req & 0x20)) return 0;
    // A box tied to a map position closes once the position leaves the view.
    const uint8_t x = Rd(w, 0x7E015D), y = Rd(w, 0x7E015E);
    const bool shown = (Rd(w, 0x7E1D0A) >> 1) < x && x <= (Rd(w, 0x7E1D0C) >> 1) &&
                       (Rd(w, 0x7E1D0E) >> 1) < y && y <= (Rd(w, 0x7E1D10) >> 1);
    if (!shown) Wr(w, 0x7E0129, 13);
    return 1;
  }
  if (req & 0x10) {
    CaptionWrite(w, rom, romLen);
    return 1;
  }
  // Blank the caption plane: the block upload sends $C800 to $7000 (bit 2)
  // or $7400 (bit 3).
  Or(w, 0x7E0146, uint8_t((req & 0x0C) * 2));
  QvFieldStagingBlank(w, rom, romLen);
  Wr(w, 0x7E0154, Rd(w, 0x7E0154) & 0xF3);
  return 1;
}
