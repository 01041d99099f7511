#include "render/wipe_mask.h"

#include <cstdlib>
#include <cstring>

#include "base/env_switch.h"
#include "base/note.h"
#include "field/ahead_read.h"
#include "field/field_state.h"
#include "field/scripted_wipe.h"
#include "field/wipe_routines.h"
#include "field/wram.h"
#include "render/motion_record.h"
#include "render/scene_builder.h"
#include "render/vram_image.h"

static QvEnvSwitch g_traceSw{"QV_WIPETRACE"};
static QvWipeMaskLines g_lines;

const QvWipeMaskLines* QvWipeMaskLinesGet() { return &g_lines; }

void QvWipeMaskTestReset() {
  QvEnvForget(&g_traceSw);
  memset(&g_lines, 0, sizeof g_lines);
}

static uint8_t Ram(const QvWram* w, uint32_t addr) { return QvWramRead8(w, addr); }

// The image the wipe's tables are read from: while the wipe runs, the tick's
// state stepped once more on a private copy (the picture shows the step the
// game's interrupt would have reached); else the live image.
static const QvWram* TableImage(const QvWram* w) {
  if (Ram(w, 0x7E0139) != 3 || Ram(w, 0x7E0350) == 0) return w;
  // 128 KB kept for the run rather than taken from the stack each frame.
  static QvWram* copy = static_cast<QvWram*>(malloc(sizeof(QvWram)));
  if (!copy) return w;
  memcpy(copy, w, sizeof *copy);
  const QvFieldEngine* e = QvFieldEngineGet();
  return QvRenderWipeStepTraced(e->rom, e->romLen, copy, 4, 0x7E) == 0 ? copy : w;
}

// Paints pixels left..right of row y with nothing but the pixel itself: the
// frame's other planes keep what the composition left (the ids are the
// caller's).
static void PaintSpan(uint8_t* frame, int32_t width, int32_t y, int32_t left, int32_t right, const uint8_t rgb[3]) {
  QvPlotState* p = QvRenderPlotState();
  const QvPlotState saved = *p;
  *p = QvPlotState{width, 0, nullptr, 0, 0, -1, -1, 0, nullptr, nullptr, nullptr, nullptr, 0};
  for (int32_t x = left; x <= right; x++) QvRenderPlot(frame, x, y, rgb[0], rgb[1], rgb[2]);
  *p = saved;
}

void QvFieldWipeMask(uint8_t* frame, int32_t width, int32_t lines, const QvWram* w) {
  memset(g_lines.marked, 0, sizeof g_lines.marked);
  if (!w) return;
  const QvWram* t = TableImage(w);
  const int buffer = (Ram(w, 0x7E0153) & 1) == 0 ? 1 : 0;

  int32_t l1 = -1, r1 = -1;
  const bool masked = QvFieldWipeLine(w, t, buffer, 1, &l1, &r1) != 0;
  if (!masked) l1 = r1 = -1;
  const uint8_t show = QvFieldAhead7FRead(w, 0x1522);
  if (QvEnvOn(&g_traceSw) && (Ram(w, 0x7E0350) != 0 || (show & 0x17)))
    QvNote("wipemask: $0350=%02X $0139=%02X $7F1522=%02X $013C=%02X $0119=%02X $0351=%02X $0153=%02X $0386=%02X "
           "17C8=%02X,%02X,%02X 18A8=%02X,%02X,%02X -> %s l=%d r=%d\n",
           Ram(w, 0x7E0350), Ram(w, 0x7E0139), show, Ram(w, 0x7E013C), Ram(w, 0x7E0119), Ram(w, 0x7E0351),
           Ram(w, 0x7E0153), Ram(w, 0x7E0386), Ram(t, 0x7F17C8), Ram(t, 0x7F1804), Ram(t, 0x7F1840),
           Ram(t, 0x7F18A8), Ram(t, 0x7F18E4), Ram(t, 0x7F1920), masked ? "masked" : "NOT masked", int(l1),
           int(r1));
  if (!masked) return;

  uint8_t rgb[3];
  QvColourToRgb(QvCgramCopy()[0], rgb);
  QvMotionRecord* m = QvMotionCurrent();
  for (int32_t i = 0; i < lines; i++) {
    int32_t left = 0, right = 0;
    if (!QvFieldWipeLine(w, t, buffer, i + 1, &left, &right) || right < left) continue;
    if (i < kQvFrameLines) {
      g_lines.marked[i] = 1;
      g_lines.left[i] = left;
      g_lines.right[i] = right;
      memcpy(g_lines.rgb[i], rgb, 3);
    }
    if (right > width - 1) right = width - 1;
    if (right < left) continue;
    if (m && m->width == width && i < kQvMotionLines)
      memset(m->ids + size_t(i) * size_t(width) + size_t(left), 0, size_t(right - left + 1));
    PaintSpan(frame, width, i, left, right, rgb);
  }
}

void QvFieldWipeMaskStep(void*, QvWram* w, uint8_t* frame) { QvFieldWipeMask(frame, 256, kQvFrameLines, w); }
