/*
 * Keeps a running copy of video memory together with marks of which words were written, so that
 * readers can re-read just those. Writes arrive through one sink, which wraps addresses, stores
 * little-endian words, updates the map and tile marks and may raise the caption flag. How a write
 * is marked depends on state set beforehand: the current write kind and the work RAM pointer.
 * Notes about work-RAM staging words take a separate path, clipped to their range and passed to an
 * optional hook.
 */
#include "render/vram_image.h"

#include <cstdio>
#include <cstring>

#include "base/env_switch.h"
#include "field/location_load.h"
#include "field/tilemap_strips.h"
#include "field/wram.h"

static QvVramImage g_image{};
static uint8_t g_map_marks[kQvVramMapMarkCount];
static uint8_t g_tile_marks[kQvVramTileMarkCount];
static uint16_t g_cgram[kQvCgramColours];
// Stays in force across sink calls until set again, so a kind left at a map value would keep later
// ordinary writes from raising the caption flag.
static int32_t g_write_kind = kQvVramWriteDma;
// Borrowed, not copied: it is read again at each ordinary write, so it must stay valid until
// replaced or set to null.
static const QvWram* g_wram = nullptr;
static uint32_t g_frame = 0;
static int g_caption = 0;
static QvVramTrackHooks g_track{};

static QvEnvSwitch g_caption_trace{"QV_CAPTIONTRACE"};
static QvEnvSwitch g_sink_trace{"QV_VRAMSINKTRACE"};
// The parsed word range of QV_VRAMSINKTRACE; -1 not parsed yet, 0 off, 1 on.
static int g_sink_range_state = -1;
static uint32_t g_sink_first, g_sink_last;

static constexpr uint32_t kStagingFirst = 0xC800;
static constexpr uint32_t kStagingEnd = 0xE000;

QvVramImage* QvVramImageGet() { return &g_image; }
uint8_t* QvRenderMapMarks() { return g_map_marks; }
uint8_t* QvRenderTileMarks() { return g_tile_marks; }
uint16_t* QvCgramCopy() { return g_cgram; }

void QvRenderVramWriteKindSet(int32_t kind) { g_write_kind = kind; }
int32_t QvRenderVramWriteKind() { return g_write_kind; }
void QvRenderVramWramSet(const QvWram* w) { g_wram = w; }
void QvRenderFrameSet(uint32_t frame) { g_frame = frame; }
uint32_t QvRenderFrame() { return g_frame; }
int QvRenderCaptionFlag() { return g_caption; }
void QvRenderCaptionFlagClear() { g_caption = 0; }

static bool SinkRange(uint32_t* first, uint32_t* last) {
  if (g_sink_range_state < 0) {
    // Set before parsing, so a missing or malformed value counts as off and is not parsed again on
    // every write.
    g_sink_range_state = 0;
    const char* v = QvEnvValue(&g_sink_trace);
    unsigned a, b;
    if (v && sscanf(v, "%x-%x", &a, &b) == 2) {
      g_sink_first = a;
      g_sink_last = b;
      g_sink_range_state = 1;
    }
  }
  *first = g_sink_first;
  *last = g_sink_last;
  return g_sink_range_state == 1;
}

// The BG3 map: 2,048 words from ($1D81 AND $7C) << 8.
static uint32_t CaptionMapBase() {
  if (!g_wram) return 0x7000;
  // The mask keeps bits 2-6, so the base is a multiple of $400 below $8000: a register value of
  // $71 gives $7000.
  return uint32_t(QvWramRead8(g_wram, 0x7E1D81) & 0x7C) << 8;
}

// True when the words [first, first + n) (wrapping at $8000) overlap
// [lo, lo + len).
static bool Overlaps(uint32_t first, uint32_t n, uint32_t lo, uint32_t len) {
  // Each distance is taken modulo $8000, and the ranges meet when either start lies inside the
  // other. With first $7FF0, n $20 and lo 0, rel is $10, below $20, so the wrapped write counts.
  uint32_t rel = (lo - first) & (kQvVramWords - 1);
  uint32_t back = (first - lo) & (kQvVramWords - 1);
  return rel < n || back < len;
}

void QvRenderVramSink(uint32_t word_addr, const uint8_t* bytes, int32_t count) {
  if (!bytes || count <= 0) return;
  uint32_t first = word_addr & (kQvVramWords - 1);
  // An odd last byte is dropped; a count of 1 stores nothing.
  uint32_t n = uint32_t(count) / 2;
  if (QvEnvOn(&g_caption_trace)) printf("caption: f%u DMA VRAM $%04X <- %d bytes\n", g_frame, first, count);
  uint32_t lo, hi;
  if (SinkRange(&lo, &hi) && hi >= lo && Overlaps(first, n, lo & 0x7FFF, (hi - lo) + 1))
    printf("vramsink: f%u VRAM $%04X <- %d bytes (%02X %02X ..)\n", g_frame, first, count, bytes[0],
           count > 1 ? bytes[1] : 0);
  uint8_t map_mark = g_write_kind == kQvVramWriteMapUnchanged ? 0 : 1;
  for (uint32_t i = 0; i < n; i++) {
    uint32_t at = (first + i) & (kQvVramWords - 1);
    g_image.words[at] = uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    // The subtraction is unsigned, so a word below the first mark becomes a huge number and one
    // comparison checks both ends.
    if (at - kQvVramMapMarkFirst < uint32_t(kQvVramMapMarkCount)) g_map_marks[at - kQvVramMapMarkFirst] = map_mark;
    if (at - kQvVramTileMarkFirst < uint32_t(kQvVramTileMarkCount)) g_tile_marks[at - kQvVramTileMarkFirst] = 1;
  }
  // The n > 0 test matters because Overlaps can be true for an empty write whose address lies
  // inside the map.
  if (g_write_kind == kQvVramWriteDma && n > 0 && Overlaps(first, n, CaptionMapBase(), 2048)) g_caption = 1;
}

static void SinkWrite(void*, uint32_t word_addr, const uint8_t* bytes, int32_t count) {
  QvRenderVramSink(word_addr, bytes, count);
}

QvVramSink QvRenderVramSinkRecord() { return {SinkWrite, nullptr}; }

// The field's transfer kinds are the sink's write kinds.
static_assert(kQvStripKindNone == kQvVramWriteDma && kQvStripKindPlain == kQvVramWriteMapChanged &&
              kQvStripKindMarked == kQvVramWriteMapUnchanged);
static void StripKindSet(void*, int32_t kind) { QvRenderVramWriteKindSet(kind); }

void QvRenderVramSinkInstall() {
  const QvVramSink sink = QvRenderVramSinkRecord();
  QvVramSinkInstall(&sink);
  // Without the kind a map stream into the BG3 map would read as a caption
  // the game wrote, and hide the location's own BG3 until something clears it.
  const QvFieldStripKindHook kind{nullptr, StripKindSet};
  QvFieldStripKindHookSet(&kind);
}

int32_t QvRenderTileMark(uint32_t first, int32_t count, uint8_t value) {
  int32_t marked = 0;
  for (int32_t i = 0; i < count; i++) {
    uint32_t at = (first + uint32_t(i)) & (kQvVramWords - 1);
    if (at - kQvVramTileMarkFirst < uint32_t(kQvVramTileMarkCount)) {
      g_tile_marks[at - kQvVramTileMarkFirst] = value;
      marked++;
    }
  }
  return marked;
}

void QvRenderMapMarksClear() { memset(g_map_marks, 0, sizeof g_map_marks); }

// The record is copied, so only what its user pointer refers to must outlive this call.
void QvRenderVramTrackHooksSet(const QvVramTrackHooks* hooks) { g_track = hooks ? *hooks : QvVramTrackHooks{}; }

void QvRenderMapWriteNote(uint32_t first, uint32_t end) {
  if (end > 0x10000) end = 0x10000;
  uint32_t lo = first > kStagingFirst ? first : kStagingFirst;
  uint32_t hi = end < kStagingEnd ? end : kStagingEnd;
  if (lo >= hi || !g_track.mark) return;
  g_track.mark(g_track.user, lo, hi, 1);
}

void QvRenderMapWriteNoteHook(void*, uint32_t first, uint32_t end) { QvRenderMapWriteNote(first, end); }

void QvRenderMapLoadMarksReset() {
  QvFieldMapLoadMarksReset();
  if (g_track.mark) g_track.mark(g_track.user, kStagingFirst, kStagingEnd, 0);
}

void QvVramImageTestReset() {
  memset(&g_image, 0, sizeof g_image);
  memset(g_map_marks, 0, sizeof g_map_marks);
  memset(g_tile_marks, 0, sizeof g_tile_marks);
  memset(g_cgram, 0, sizeof g_cgram);
  g_write_kind = kQvVramWriteDma;
  g_wram = nullptr;
  g_frame = 0;
  g_caption = 0;
  g_track = {};
  QvEnvForget(&g_caption_trace);
  QvEnvForget(&g_sink_trace);
  // Forgetting the switch is not enough: the parsed range is cached separately, and -1 makes
  // SinkRange read it again.
  g_sink_range_state = -1;
}
