// The title's line states: its registers and display block at the frame's
// start, rewritten line by line by its HDMA channels. The title's HDMA
// writes only the registers the title draws with; others are ignored.
#include <cstring>
#include <new>

#include "sequence/hdma_walk.h"
#include "sequence/title_internal.h"
#include "sequence/title_render.h"

namespace {

const uint8_t* g_memory;  // the seqhdma check's 64 KB, else null

// The context of both walk callbacks: Write changes line, TableRead reads s. The latches live here
// because a scroll value is built from more than one write.
struct Regs {
  QvTitleLine* line;
  uint8_t scrollLatch, hLatch;
  const QvTitleScene* s;
};

// Only the low 16 bits of the address count, and without the check's memory anything outside
// $F000-$F3FF reads as 0.
uint8_t TableRead(void* c, uint32_t address) {
  const uint16_t a = uint16_t(address);
  if (g_memory) return g_memory[a];
  const QvTitleScene* s = static_cast<Regs*>(c)->s;
  return a >= 0xF000 && a < 0xF400 ? s->hdmaMemory[a - 0xF000] : 0;
}

// A window user's nibble of W12SEL, W34SEL or WOBJSEL.
void WindowSel(QvTitleWindow* w, uint8_t nibble) {
  w->invert1 = nibble & 1;
  w->enable1 = (nibble >> 1) & 1;
  w->invert2 = (nibble >> 2) & 1;
  w->enable2 = (nibble >> 3) & 1;
}

void Write(void* c, uint32_t reg, uint8_t v, int32_t) {
  Regs* r = static_cast<Regs*>(c);
  QvTitleLine* L = r->line;
  switch (reg) {
    case 0x05: L->bgMode = v & 7; break;
    case 0x07: L->bg1sc = v; break;
    case 0x08: L->bg2sc = v; break;
    case 0x0B: L->bg12nba = v; break;
    case 0x0D:
    case 0x11: {
      uint16_t& h = reg == 0x0D ? L->bg1h : L->bg3h;
      h = uint16_t(v * 256 + (r->scrollLatch & 0xF8) + (r->hLatch & 7));
      r->hLatch = r->scrollLatch;
      r->scrollLatch = v;
      break;
    }
    case 0x0E:
      // A vertical scroll takes two writes, low byte first: $34 then $01 gives $0134. The
      // horizontal scrolls use the same latch, so nothing may come between the two writes of a
      // pair.
      L->bg1v = uint16_t(v * 256 + r->scrollLatch);
      r->scrollLatch = v;
      break;
    // No line field holds this scroll, yet its byte must still reach the latch that the next
    // scroll write reads.
    case 0x10: r->scrollLatch = v; break;
    case 0x1B:
    case 0x1C:
    case 0x1D:
    case 0x1E: {
      int16_t& m = L->m7[reg - 0x1B];
      m = int16_t(uint16_t(v << 8 | (uint16_t(m) & 0xFF)));
      break;
    }
    case 0x23:
    case 0x24:
    case 0x25: {
      // Each register serves two users, the low nibble the first: $25 with $20 enables window 1
      // for the colour user and clears the sprites' settings.
      const int first = int(reg - 0x23) * 2;
      WindowSel(&L->window[first], v & 15);
      WindowSel(&L->window[first + 1], v >> 4);
      break;
    }
    case 0x26:
    case 0x27:
    case 0x28:
    case 0x29: L->wh[reg - 0x26] = v; break;
    case 0x2A:
      for (int k = 0; k < 4; k++) L->window[k].logic = (v >> (2 * k)) & 3;
      break;
    case 0x2B:
      L->window[4].logic = v & 3;
      L->window[5].logic = (v >> 2) & 3;
      break;
    case 0x2C: L->tm = v; break;
    case 0x2D: L->ts = v; break;
    case 0x2E: L->tmw = v; break;
    case 0x2F: L->tsw = v; break;
    case 0x30:
      L->clip = v >> 6;
      L->prevent = (v >> 4) & 3;
      L->useSub = (v >> 1) & 1;
      break;
    case 0x31:
      L->enables = v & 0x3F;
      L->half = (v >> 6) & 1;
      L->subtract = v >> 7;
      break;
    case 0x32:
      // Bits 5-7 choose the channels that take the 5-bit level: $2A sets only the first to 10, $E0
      // clears all three. A channel not chosen keeps its level from earlier lines.
      if (v & 0x20) L->fixed[0] = v & 0x1F;
      if (v & 0x40) L->fixed[1] = v & 0x1F;
      if (v & 0x80) L->fixed[2] = v & 0x1F;
      break;
    default: break;
  }
}

}  // namespace

// Fields not copied below start at 0, so the fixed colour is black until a channel writes $32; the
// parallel renderer fills in the slide fields after the lines have run.
void QvTitleLineStart(const QvTitleScene* s, const QvTitleDisplay* d, QvTitleLine* L) {
  *L = QvTitleLine{};
  L->bgMode = s->bgMode & 7;
  L->tm = s->tm;
  L->ts = s->ts;
  L->tmw = s->tmw;
  L->tsw = s->tsw;
  L->enables = s->cgadsub & 0x3F;
  L->bg1sc = s->bg1sc;
  L->bg2sc = s->bg2sc;
  L->bg12nba = s->bg12nba;
  L->clip = s->clipMode;
  L->prevent = s->preventMode;
  L->useSub = s->useSub;
  L->subtract = s->subtract;
  L->half = s->half;
  memcpy(L->wh, s->wh, 4);
  memcpy(L->window, s->window, sizeof L->window);
  L->bg1h = d->bg1h;
  L->bg1v = d->bg1v;
  L->bg3h = d->bg3h;
  memcpy(L->m7, d->m7, sizeof L->m7);
}

void QvTitleLinesRun(const QvTitleScene* s, const QvTitleLine& start, QvTitleLine* lines, int32_t n) {
  // One running state passes down the picture and is copied for each line, so a register keeps its
  // last value until a channel writes it again.
  QvTitleLine now = start;
  Regs regs{&now, 0, 0, s};
  QvPicHdmaChannel ch[8];
  for (int c = 0; c < 8; c++)
    ch[c] = {s->hdma[c].control, s->hdma[c].reg, s->hdma[c].table, s->hdma[c].bank, s->hdma[c].indirectBank};
  QvHdmaWalk h{ch, s->hdmaEnable, &regs, TableRead, Write, {}};
  QvHdmaWalkStart(&h);
  QvHdmaWalkStep(&h, 0);
  for (int32_t k = 0; k < n; k++) {
    now.line = k + 1;
    lines[k] = now;
    QvHdmaWalkStep(&h, k + 1);
  }
}

// Keeps the pointer, not a copy, so the memory must stay valid until another call replaces it;
// null goes back to the scene's own tables.
void QvTitleSetHdmaMemory(const uint8_t* memory) { g_memory = memory; }

// Packs nine bytes for each line, so out needs 9 * n bytes. Returns n, or 0 for a bad argument or
// when the line buffer cannot be allocated.
int32_t QvTitleHdmaLines(const QvTitleScene* s, uint8_t* out, int32_t n) {
  if (!s || !out || n <= 0) return 0;
  QvTitleLine start;
  QvTitleLineStart(s, &s->display, &start);
  QvTitleLine* lines = new (std::nothrow) QvTitleLine[size_t(n)];
  if (!lines) return 0;
  QvTitleLinesRun(s, start, lines, n);
  for (int32_t k = 0; k < n; k++) {
    const QvTitleLine& L = lines[k];
    const uint8_t row[9] = {L.enables, L.half, L.subtract, L.fixed[0], L.fixed[1], L.fixed[2], L.tm, L.ts, L.bgMode};
    memcpy(out + 9 * k, row, 9);
  }
  delete[] lines;
  return n;
}
