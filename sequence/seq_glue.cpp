/*
 * These steps surround a stage: work RAM is reset, the opening is priced in frames, the picture is
 * opened over the field's video memory, and each frame's side columns are set before rendering and
 * cleared after it. They share one picture state, one side buffer and one announced width.
 * QvSeqPicOpen has to precede QvSeqPicPresets, because opening clears the registers the presets
 * write. The title's sound hooks work apart from the picture and add their costs to the global
 * counters.
 */
#include "sequence/seq_glue.h"

#include <cstdio>
#include <cstring>

#include "audio/audio_host.h"
#include "audio/cpu_timeline.h"
#include "audio/sound_post.h"
#include "base/env_switch.h"
#include "field/wram.h"
#include "host/options.h"
#include "render/vram_image.h"
#include "render/wide_margin_fill.h"
#include "sequence/seq_host.h"

int64_t qvTitleSoundCycles;
int32_t qvTitleWaitFrames;
int32_t qvTitlePostVblanks;
int32_t qvTitlePostCount;

namespace {

// A frame with the memory refresh, in master cycles.
constexpr int64_t kFrameMaster = 357368;

QvEnvSwitch g_swMailTrace{"QV_MAILTRACE"};
QvEnvSwitch g_swStagePic{"QV_STAGEPIC_TRACE"};
QvEnvSwitch g_swStagePicDump{"QV_STAGEPIC_VRAMDUMP"};

void ImageSelect(int32_t steamMargins) { QvWideImageSelect(steamMargins); }

// The renderer's own margin fills unless a test plugs in others.
constexpr QvSeqMarginHooks kMargins{QvWideMode7MarginPixel, QvWideImageMarginPixel, QvWideMode7Setup, ImageSelect};
QvSeqMarginHooks g_margins = kMargins;

QvPicState g_pic;
QvPicState* g_picSource;
int32_t g_wideWidth;
// Sized for the widest frame allowed, 544 columns of 672 bytes, or 365,568 bytes; QvSeqSideColumns
// rejects wider frames before touching it.
uint8_t g_sideBuffer[kQvSeqSideMaxWidth * kQvSeqSideRowBytes];

int FrameTiming() {
  const QvSeqGlueHooks* h = QvSeqGlueHooksGet();
  return h->frameTiming ? h->frameTiming(h->user) : 0;
}

// The last address is included: $7E0920 to $7E1DFF is 5,344 bytes. The memset goes past the
// QvWramWrite helpers, so the range is reported through QvWramWritten.
void Fill(QvWram* w, uint32_t first, uint32_t last, uint8_t value) {
  memset(w->bytes + (first - kQvWramBase), value, last - first + 1);
  QvWramWritten(first, int(last - first + 1));
}

}  // namespace

void QvSeqMarginHooksSet(const QvSeqMarginHooks* hooks) { g_margins = hooks ? *hooks : kMargins; }
const QvSeqMarginHooks* QvSeqMarginHooksGet() { return &g_margins; }

void QvSeqWramReset(QvWram* w, int32_t flags) {
  if (!w) return;
  QvWramWrite8(w, 0x7E038E, 4);
  QvWramWrite8(w, 0x7E038F, 4);
  Fill(w, 0x7E0390, 0x7E0395, 0);
  QvWramWrite16(w, 0x7E0380, 0);
  QvWramWrite8(w, 0x7E0396, 0);
  QvWramWrite8(w, 0x7E0388, 0);
  QvWramWrite16(w, 0x7E038C, 0);
  QvWramWrite8(w, 0x7E0366, 0);
  Fill(w, 0x7E0000, 0x7E00FF, 0);
  // This early return leaves $0900-$091F, the song request, the sprite table and word $0013 as
  // they were.
  if (flags & 0x80) {
    Fill(w, 0x7E0920, 0x7E1DFF, 0);
    return;
  }
  Fill(w, 0x7E0900, 0x7E1DFF, 0);
  if (!(flags & 0x20)) QvWramWrite8(w, 0x7E038A, 0);
  // $E0 is 224, the first line below a 224-line picture, so the parked sprites start out of view.
  Fill(w, 0x7E0700, 0x7E08FF, 0xE0);
  QvWramWrite16(w, 0x7E0013, 0x0900);
}

int32_t QvSeqStageFrames(int64_t a, int64_t b) {
  // Multiplying before dividing keeps the fraction that integer division would lose. For a =
  // 1,324,000 and b = 0 the sum is 1,364,000 + 60,126 = 1,424,126, which holds 3 whole frames, so
  // the result is 4.
  int32_t frames = int32_t((a * 1364 / 1324 + b + 60126) / kFrameMaster + 1);
  const int32_t bias = QvCostBiasLookup("stage");
  if (bias != 0) {
    frames += bias;
    // A negative bias could otherwise remove the opening altogether: 4 frames with a bias of -5
    // would give -1, and becomes 1.
    if (frames < 1) frames = 1;
  }
  return frames;
}

int QvSeqSoundSettleDue(const QvAudioHost* host, int32_t flags, int frameTiming) {
  // The mask $A0 joins $80 and $20, so either flag alone rules the settle out.
  return host && frameTiming && !QvOptionsSyncFree() && !QvOptionsSoundInstant() && !(flags & 0xA0) ? 1 : 0;
}

void QvSeqSoundSettle(QvAudioHost* host, int32_t flags) {
  if (QvSeqSoundSettleDue(host, flags, FrameTiming())) QvAudioRunMaster(host, kQvSeqSettleMaster);
}

QvPicState* QvSeqPicStateGet() { return &g_pic; }
QvPicState* QvSeqPicSourceGet() { return g_picSource; }

// The field's video memory as the stage picture takes it over.
static void PicOpenTrace(const QvVramImage* v) {
  if (!QvEnvOn(&g_swStagePic)) return;
  const char* path = QvEnvValue(&g_swStagePicDump);
  if (path && *path) {
    if (FILE* f = fopen(path, "wb")) {
      uint8_t bytes[2 * 32768];
      for (uint32_t k = 0; k < 32768; k++) {
        // Words are stored low byte first whatever the machine's byte order, giving a file of
        // 65,536 bytes.
        bytes[2 * k] = uint8_t(v->words[k]);
        bytes[2 * k + 1] = uint8_t(v->words[k] >> 8);
      }
      fwrite(bytes, 1, sizeof bytes, f);
      fclose(f);
    }
  }
  long nonzero = 0;
  for (uint16_t word : v->words) nonzero += word != 0;
  fprintf(stderr, "stagepic: open, the field VRAM has %ld nonzero words (1000: %04X 6140: %04X 6800: %04X)\n", nonzero,
          unsigned(v->words[0x1000]), unsigned(v->words[0x6140]), unsigned(v->words[0x6800]));
}

void QvSeqPicOpen() {
  const QvVramImage* v = QvVramImageGet();
  PicOpenTrace(v);
  QvRenderMapMarksClear();
  QvRenderMapLoadMarksReset();
  QvRenderTileMark(0x1000, 0x1000, 0);
  memset(&g_pic, 0, sizeof g_pic);
  QvPicReset(&g_pic);
  g_picSource = &g_pic;
  static_assert(sizeof(QvVramImage) == sizeof g_pic.vram);
  // The copy comes after the clear because g_pic.vram is part of what the memset wipes. It is a
  // snapshot, so later changes to the field's image do not reach the stage picture.
  memcpy(g_pic.vram, v->words, sizeof g_pic.vram);
}

void QvSeqPicPresets(const QvWram* w) {
  if (!w) return;
  QvPicWriteReg(&g_pic, 0x2105, 0x09, 0);
  // Each nibble counts steps of $1000 words: BG1 and BG2 take their tiles from word $1000, and
  // BG3, in the next write, from word $5000.
  QvPicWriteReg(&g_pic, 0x210B, 0x11, 0);
  QvPicWriteReg(&g_pic, 0x210C, 0x05, 0);
  QvPicWriteReg(&g_pic, 0x2101, 0x00, 0);
  QvPicWriteReg(&g_pic, 0x2133, 0x00, 0);
  for (uint32_t k = 0; k < 4; k++) QvPicWriteReg(&g_pic, 0x2107 + k, QvWramRead8(w, 0x7F14F0 + k), 0);
  // $E0 selects red, green and blue with intensity 0. The write after it changes only the channels
  // that the byte at $0121 selects, so the others stay at 0 instead of keeping an older colour.
  QvPicWriteReg(&g_pic, 0x2132, 0xE0, 0);
  QvPicWriteReg(&g_pic, 0x2132, QvWramRead8(w, 0x7E0121), 0);
}

void QvSeqSideColumns(int32_t mode, int32_t value, QvPicMarginFn margin) {
  QvPicSideColumns& side = g_pic.side;
  const int32_t width = QvHostFrameWidth();
  g_wideWidth = 0;
  side.marginMode = uint8_t(mode);
  side.marginValue = uint8_t(value);
  side.margin = nullptr;
  // This return leaves perSide and buffer untouched, so it relies on QvSeqSideColumnsOff having
  // cleared them after the previous stage frame.
  if (width <= 256 || width > kQvSeqSideMaxWidth) return;
  side.buffer = g_sideBuffer;
  // A frame 400 wide gets 72 columns on each side, and the widest, 544, gets 144.
  side.perSide = (width - 256) / 2;
  memset(g_sideBuffer, 0, size_t(width) * kQvSeqSideRowBytes);
  g_wideWidth = width;
  if (!margin || !QvHostInteractive()) return;
  const QvOptions* o = QvOptionsGet();
  // The callback is known to be non-null here, so a null entry in the record can never match. With
  // both options at 0 the caller's margin mode stays in force; otherwise the callback replaces it
  // and the mode goes back to 0.
  if (margin == g_margins.mode7) {
    if (o->steam_margins == 0 && o->scene_adjustments == 0) return;
    if (g_margins.mode7Setup) g_margins.mode7Setup(o->steam_margins, o->scene_adjustments);
    side.marginMode = 0;
    side.margin = margin;
  } else if (margin == g_margins.image) {
    if (g_margins.imageSelect) g_margins.imageSelect(o->steam_margins);
    side.margin = margin;
  }
}

void QvSeqSideColumnsOff() {
  QvPicSideColumns& side = g_pic.side;
  side.perSide = 0;
  side.marginMode = 0;
  side.marginValue = 0;
  side.buffer = nullptr;
  side.margin = nullptr;
}

int32_t QvSeqWideWidth() { return g_wideWidth; }
void QvSeqWideWidthClear() { g_wideWidth = 0; }
const uint8_t* QvSeqSideBuffer() { return g_sideBuffer; }

void QvSeqFrameTick() {
  QvWram* w = QvWramGet();
  // The counter is 16 bits wide and wraps from 65,535 to 0.
  QvWramWrite16(w, 0x7E0008, uint16_t(QvWramRead16(w, 0x7E0008) + 1));
}

void QvTitleHookMailbox(void*, int32_t n, uint8_t value) {
  if (n < 0 || n > 3) return;
  QvWram* w = QvWramGet();
  if (w) QvWramWrite8(w, 0x7E1E00 + uint32_t(n), value);
}

// The pointer m looks into live work RAM, so the second trace line shows what the post left in the
// command byte. Cycles add up over posts, while the vblank count is overwritten by each one.
// Without a host the post is still counted, at no cost and with 0 vblanks.
void QvTitleHookPost(void* ctx) {
  QvAudioHost* host = static_cast<QvAudioHost*>(ctx);
  QvWram* w = QvWramGet();
  const uint8_t* m = w->bytes + 0x1E00;
  const int trace = QvEnvOn(&g_swMailTrace);
  qvTitlePostCount += 1;
  if (trace) printf("mailtrace   TITLE staged $1E00=%02X %02X %02X %02X\n", m[0], m[1], m[2], m[3]);
  int64_t cycles = 0;
  int32_t nmis = 0;
  if (host) {
    QvAudioPost(host, w->bytes);
    cycles = int64_t(QvAudioLastCost(&host->call, &nmis, nullptr, nullptr));
  }
  qvTitleSoundCycles += cycles;
  qvTitlePostVblanks = nmis;
  if (trace)
    printf("mailtrace   TITLE posted -> $1E00=%02X (00 = the driver consumed it) priced %lld cycles, %d NMI(s)\n", m[0],
           static_cast<long long>(cycles), int(nmis));
}

// Without a host there is nothing to wait for, so the frame count is 0 and the cycle total stays
// put. A wait that gives up is priced like an answered one.
void QvTitleHookWait(void* ctx) {
  QvAudioHost* host = static_cast<QvAudioHost*>(ctx);
  if (!host) {
    qvTitleWaitFrames = 0;
    return;
  }
  int32_t frames = 0;
  const int answered = QvAudioWaitAnswer(host, &frames);
  qvTitleSoundCycles += int64_t(QvAudioLastCost(&host->call, nullptr, nullptr, nullptr));
  if (QvEnvOn(&g_swMailTrace))
    printf("mailtrace   TITLE $2143 wait -> %s after %d frame(s)\n", answered ? "driver answered" : "GAVE UP",
           int(frames));
  qvTitleWaitFrames = frames;
}

// Only the side settings of g_pic are reset; its registers and video memory keep their contents
// until QvSeqPicOpen runs again.
void QvSeqGlueTestReset() {
  g_margins = kMargins;
  g_picSource = nullptr;
  g_wideWidth = 0;
  QvSeqSideColumnsOff();
  qvTitleSoundCycles = 0;
  qvTitleWaitFrames = 0;
  qvTitlePostVblanks = 0;
  qvTitlePostCount = 0;
  QvEnvForget(&g_swMailTrace);
  QvEnvForget(&g_swStagePic);
  QvEnvForget(&g_swStagePicDump);
}
