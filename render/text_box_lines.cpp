/*
 * Expands the field's HDMA tables from work memory into one shared set of per-line values that the
 * text box reads. QvFieldTextBoxBg3 drops both valid flags, fills the BG3 part and passes its
 * records on to the colour pass. Arrays keep old values when a pass returns early, so readers must
 * test the flags first.
 */
#include "render/text_box_lines.h"

#include <cstdio>
#include <cstring>

#include "base/env_switch.h"
#include "field/hdma_expand.h"
#include "field/wram.h"
#include "render/window_bakes.h"

static constexpr int32_t kLines = 224;

static QvTextBoxLineTables g_tables;
static QvEnvSwitch g_trace{"QV_TBBG3TRACE"};

const QvTextBoxLineTables* QvTextBoxLineTablesGet() { return &g_tables; }

static uint8_t Byte(const QvWram* w, uint32_t addr) { return QvWramRead8(w, 0x7E0000 + addr); }

// The window tables are in bank $7F; $0153's low nibble names the live
// buffer.
static void Expand(const QvWram* w, uint16_t first, uint16_t second, int32_t n, uint8_t (*out)[8]) {
  const uint16_t table = (Byte(w, 0x0153) & 0x0F) ? second : first;
  QvFieldHdmaExpand(w->bytes + 0x10000, table, n, out, kLines);
}

static void Bg3Trace() {
  // At most 112 separate runs of up to 8 characters fit in 224 lines, well inside the buffer.
  char line[16 + 224 * 9];
  int32_t at = snprintf(line, sizeof line, "tbbg3:");
  for (int32_t y = 0; y < kLines;) {
    if (!g_tables.bg3On[y]) {
      y++;
      continue;
    }
    int32_t end = y;
    while (end + 1 < kLines && g_tables.bg3On[end + 1]) end++;
    at += snprintf(line + at, sizeof line - size_t(at), " %d-%d", int(y), int(end));
    y = end + 1;
  }
  printf("%s\n", line);
}

void QvFieldTextBoxBg3(const QvWram* w) {
  g_tables.bg3Valid = 0;
  g_tables.colourValid = 0;
  if (!w || !(Byte(w, 0x0128) & 0x10)) return;
  uint8_t records[kLines][8];
  Expand(w, 0x10DC, 0x1394, 4, records);
  for (int32_t y = 0; y < kLines; y++) {
    // Bytes 4 and 5 hold the address the line's data came from, low byte first.
    const uint16_t from = uint16_t(records[y][4] | records[y][5] << 8);
    g_tables.bg3On[y] = (records[y][0] & 0x04) ? 1 : 0;
    // The plain $1520 entry is the registers themselves, not the box.
    g_tables.covered[y] = records[y][6] && from != 0x1520 ? 1 : 0;
  }
  g_tables.bg3Valid = 1;
  if (QvEnvOn(&g_trace)) Bg3Trace();
  QvFieldTextBoxColour(w, records);
}

void QvFieldTextBoxColour(const QvWram* w, const uint8_t (*records)[8]) {
  if (!w) return;
  const uint8_t hdma = Byte(w, 0x0128);
  // The flag is not cleared here; the BG3 pass has already done so.
  if (!(hdma & 0x40)) return;
  uint8_t maths[kLines][8];
  Expand(w, 0x118A, 0x1442, 2, maths);
  uint8_t rgb[3] = {0, 0, 0};
  QvRenderColdataApply(rgb, 0xE0);
  QvRenderColdataApply(rgb, Byte(w, 0x0121));
  for (int32_t y = 0; y < kLines; y++) {
    // The colour carries over from line to line, because a COLDATA write changes only the channels
    // it selects: $2A sets red to 10 and leaves green and blue.
    QvRenderColdataApply(rgb, maths[y][1]);
    memcpy(g_tables.fixed[y], rgb, 3);
    g_tables.cgadsub[y] = maths[y][0];
    // Without records the sub screen counts as empty on every line.
    g_tables.subScreen[y] = records ? records[y][1] : 0;
  }
  g_tables.cgwsel = Byte(w, 0x0BDE);
  g_tables.wobjsel = Byte(w, 0x0BDB);
  g_tables.spansValid = (hdma & 0x20) ? 1 : 0;
  if (g_tables.spansValid) QvRenderWindowSpans(w, g_tables.left, g_tables.right);
  g_tables.colourValid = 1;
}

QvTextBoxLineTables* QvTextBoxLineTablesTestGet() { return &g_tables; }

void QvTextBoxLineTablesTestReset() {
  memset(&g_tables, 0, sizeof g_tables);
  QvEnvForget(&g_trace);
}
