/*
 * Writes debug dumps of work RAM, video RAM, object tables and the location's canvas on frames
 * chosen by environment switches. The frame dump pass tests each request against the run's frame
 * number, while the canvas dump is a separate entry with its own switch. The parsed frame list and
 * the mark for the "end" dump are kept between frames, so a test that changes the switches has to
 * reset them first.
 */
#include "run/frame_dumps.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/env_switch.h"
#include "base/le.h"
#include "base/note.h"
#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "render/scene_map_edits.h"
#include "run/arg_number.h"
#include "run/debug_shots.h"
#include "run/run_record.h"
#include "run/scripted_input.h"

static QvEnvSwitch g_swList{"QV_DUMPLIST"};
static QvEnvSwitch g_swListAt{"QV_DUMPLIST_AT"};
static QvEnvSwitch g_swVram{"QV_DUMPVRAM"};
static QvEnvSwitch g_swWram{"QV_DUMPWRAM"};
static QvEnvSwitch g_swWramAt{"QV_DUMPWRAM_AT"};
static QvEnvSwitch g_swObjRow{"QV_DUMPOBJROW"};
static QvEnvSwitch g_swObjRowAt{"QV_DUMPOBJROW_AT"};
static QvEnvSwitch g_swMapAt{"QV_DUMPMAP_AT"};

static constexpr int32_t kListMax = 512;

struct DumpList {
  int32_t read;  // the list was parsed
  int32_t count;
  int32_t ranges[kListMax][2];
};
static DumpList g_list{};
// Set after any due dump, but read only in the "end" mode, where it stops a second write on later
// frames.
static int32_t g_wramTaken = 0;  // the "end" dump was written

// Reads decimal frames and inclusive ranges separated by commas: "10-12,40" gives {10,12} and
// {40,40}. Parsing stops at the first thing it can't read or at max entries, and the ranges found
// so far are kept. A reversed range such as "9-5" is stored but matches no frame.
int32_t QvDumpListParse(const char* text, int32_t (*ranges)[2], int32_t max) {
  int32_t count = 0;
  const char* p = text;
  while (p && *p && count < max) {
    int32_t a = 0, b = 0;
    if (!QvRunScanNumber(p, 10, &a, &p)) break;
    b = a;
    if (*p == '-' && !QvRunScanNumber(p + 1, 10, &b, &p)) b = a;
    ranges[count][0] = a;
    ranges[count][1] = b;
    count++;
    if (*p != ',') break;
    p++;
  }
  return count;
}

static int Listed(int32_t frame) {
  // The list is parsed once, on the first query; later frames reuse the result, even when it is
  // empty.
  if (!g_list.read) {
    g_list.read = 1;
    g_list.count = QvDumpListParse(QvEnvValue(&g_swListAt), g_list.ranges, kListMax);
  }
  for (int32_t i = 0; i < g_list.count; i++)
    if (frame >= g_list.ranges[i][0] && frame <= g_list.ranges[i][1]) return 1;
  return 0;
}

// Returns the frame the dump is due on, which the caller compares with its own. For "end" it
// echoes the given frame once the scripted walk has an end frame and nothing was written yet, so
// the comparison succeeds; -1 (switch not set) and -2 (not yet, or already done) match no ordinary
// frame.
int32_t QvDebugWramDumpAt(int32_t frame) {
  if (!QvEnvSet(&g_swWramAt)) return -1;
  if (strcmp(QvEnvValue(&g_swWramAt), "end") != 0) return int32_t(QvEnvLong(&g_swWramAt, 0));
  return QvRunWalkEndFrame() >= 0 && !g_wramTaken ? frame : -2;
}

// Prefix "out", frame 120 and "wram" give "out_f120.wram", so listed frames don't overwrite each
// other.
static std::string Name(const char* prefix, int32_t frame, const char* ext) {
  char tail[32];
  snprintf(tail, sizeof tail, "_f%d.%s", frame, ext);
  return std::string(prefix) + tail;
}

int QvRunFrameDumpsAsked() {
  return QvEnvSet(&g_swList) || QvEnvSet(&g_swVram) || QvEnvSet(&g_swWram) || QvEnvSet(&g_swObjRow);
}

void QvRunFrameDumps(QvRun* run) {
  if (!run || !run->field || !run->field->wram) return;
  const QvWram* w = run->field->wram;
  const int32_t frame = int32_t(run->frame);
  if (QvEnvSet(&g_swList) && QvEnvSet(&g_swListAt) && Listed(frame)) {
    const char* prefix = QvEnvValue(&g_swList);
    QvDebugFileWrite(Name(prefix, frame, "wram").c_str(), w->bytes, kQvWramSize);
    QvDebugVramFileWrite(Name(prefix, frame, "vram").c_str());
  }
  // Worked out once, before anything is written, so that the video RAM and work RAM dumps of an
  // "end" request come from the same frame.
  const int due = QvDebugWramDumpAt(frame) == frame;
  if (due && QvEnvSet(&g_swVram)) QvDebugVramFileWrite(QvEnvValue(&g_swVram));
  if (due && QvEnvSet(&g_swWram)) {
    const char* path = QvEnvValue(&g_swWram);
    QvDebugFileWrite(path, w->bytes, kQvWramSize);
    QvNote("[dumpwram@f%d scene %d] wrote\n", frame, int(QvWramRead16(w, 0x7E0100)));
    const std::string fx = std::string(path) + ".fxobj";
    // The effect layer's tile map and its tiles, one run of bytes in the context.
    const uint8_t* ctx = reinterpret_cast<const uint8_t*>(&run->battle.context);
    QvDebugFileWrite(fx.c_str(), ctx + offsetof(QvBattleContext, fxLayerMap), size_t(kQvBattleEffectObjectsSize));
  }
  // Marked only after both dumps; setting it earlier wouldn't change this frame's answer, but it
  // must be set before the next frame asks.
  if (due) g_wramTaken = 1;
  if (QvEnvSet(&g_swObjRow) && QvEnvSet(&g_swObjRowAt) && QvEnvLong(&g_swObjRowAt, -1) == frame)
    QvDebugObjRowDump(run->field, int32_t(QvEnvLong(&g_swObjRow, 0)), frame);
}

// A byte of bank $7E; a field state without a work RAM reads zeros.
static unsigned Bank7E(const QvWram* w, uint32_t offset) {
  // The mask wraps the offset inside the 64 KB bank, so a large object number can't address past
  // it.
  return w ? unsigned(QvWramRead8(w, 0x7E0000 + (offset & 0xFFFF))) : 0u;
}

// A line built piece by piece; a piece that does not fit is cut and ends it.
struct DumpLine {
  char text[640] = "";
  int n = 0;
};
__attribute__((format(printf, 2, 3))) static void Put(DumpLine* l, const char* fmt, ...) {
  if (l->n < 0 || size_t(l->n) >= sizeof l->text) return;
  va_list args;
  va_start(args, fmt);
  // vsnprintf returns the full length even when it cut the text, so n can pass the buffer size;
  // the check above then drops every later piece.
  l->n += vsnprintf(l->text + l->n, sizeof l->text - size_t(l->n), fmt, args);
  va_end(args);
}

void QvDebugObjRowDump(const QvFieldState* s, int32_t object, int32_t frame) {
  const QvWram* w = s ? s->wram : nullptr;
  // Entries are two bytes apart: object 3 reads its $0F80 word from $0F87 (high) and $0F86 (low).
  const uint32_t at = 2u * uint32_t(object);
  auto byte = [&](uint32_t base) { return Bank7E(w, base + at); };
  DumpLine out;
  if (frame >= 0) Put(&out, "[objrow@f%d] ", frame);
  Put(&out, "[objrow %d]", object);
  // The object tables: the 16-bit ones high byte first.
  struct Table {
    const char* name;
    uint32_t base;
    int wide;
  };
  static const Table kTables[] = {
      {"0F80", 0x0F80, 1}, {"1100", 0x1100, 1}, {"1180", 0x1180, 1}, {"1200", 0x1200, 1}, {"1280", 0x1280, 1},
      {"1300", 0x1300, 0}, {"1380", 0x1380, 1}, {"1400", 0x1400, 1}, {"1480", 0x1480, 1}, {"1500", 0x1500, 1},
      {"1580", 0x1580, 1}, {"0D00", 0x0D00, 0}, {"0C00", 0x0C00, 1}, {"1C80", 0x1C80, 0}, {"1A81", 0x1A81, 0},
      {"1B01", 0x1B01, 0}, {"1000", 0x1000, 1}, {"1080", 0x1080, 1}, {"1C00", 0x1C00, 0},
  };
  for (const Table& t : kTables) {
    if (t.wide)
      Put(&out, " %s=%02X%02X", t.name, byte(t.base + 1), byte(t.base));
    else
      Put(&out, " %s=%02X", t.name, byte(t.base));
  }
  Put(&out, "\n[alloc] $71=%02X%02X 0920=", Bank7E(w, 0x0072), Bank7E(w, 0x0071));
  for (uint32_t a = 0x0920; a < 0x0930; a++) Put(&out, "%02X", Bank7E(w, a));
  Put(&out, " 0930=");
  for (uint32_t a = 0x0930; a < 0x0940; a++) Put(&out, "%02X", Bank7E(w, a));
  Put(&out, " 0B80=");
  for (uint32_t a = 0x0B80; a < 0x0B88; a++) Put(&out, "%02X", Bank7E(w, a));
  Put(&out, "\n");
  QvNote("%s", out.text);
}

void QvRunCanvasWrite(const QvFieldScene* fs, const char* path) {
  FILE* f = fs && path ? fopen(path, "wb") : nullptr;
  if (!f) return;
  // Without a picture both sizes are 0, and the file holds just the 8-byte header.
  const int32_t w = fs->picture ? fs->pictureWidth : 0;
  const int32_t h = fs->picture ? fs->pictureHeight : 0;
  uint8_t header[8];
  QvPutLe32(header, uint32_t(w));
  QvPutLe32(header + 4, uint32_t(h));
  fwrite(header, 1, sizeof header, f);
  // Three bytes per pixel, then one auxiliary byte per pixel if present: a 256 x 224 canvas with
  // both takes 8 + 172032 + 57344 = 229384 bytes.
  if (fs->picture) fwrite(fs->picture, 1, size_t(w) * size_t(h) * 3, f);
  if (fs->picture && fs->pictureAux) fwrite(fs->pictureAux, 1, size_t(w) * size_t(h), f);
  fclose(f);
}

void QvRunMapDumpAt(QvRun* run) {
  if (!run || !QvEnvSet(&g_swMapAt) || QvEnvLong(&g_swMapAt, -1) != long(run->frame)) return;
  QvRunCanvasWrite(&run->scene, "build/livebase.raw");
  QvSceneTilesDump(run->scene.scene, 23, 5, 27, 11);
}

void QvRunFrameDumpsTestReset() {
  for (QvEnvSwitch* sw :
       {&g_swList, &g_swListAt, &g_swVram, &g_swWram, &g_swWramAt, &g_swObjRow, &g_swObjRowAt, &g_swMapAt})
    QvEnvForget(sw);
  g_list = DumpList{};
  g_wramTaken = 0;
}
