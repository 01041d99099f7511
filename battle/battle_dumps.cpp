/*
 * Writes battle state out for debugging, as lines on stderr or as one binary file. The dump and
 * the memory monitor each parse their switch text once into a static plan and work from that plan
 * on later calls; the position trace needs only its switch. Each takes the context as const and
 * reads work RAM without changing it. The monitor also keeps its own copy of the bank, against
 * which the next call finds changes.
 */
#include "battle/battle_dumps.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/env_switch.h"
#include "base/note.h"
#include "battle/battle_wram.h"

static QvEnvSwitch g_posSwitch{"QV_BATTLE_POSTRACE"};

void QvBattlePosTrace(const QvBattleContext* ctx) {
  if (!ctx || !ctx->wram || !ctx->cmbPlaced || !QvEnvOn(&g_posSwitch)) return;
  const QvWram* w = ctx->wram;
  // The longest line is 125 characters (17 + 55 + 5 + 48), so n stays below the buffer size and
  // the subtraction cannot wrap.
  char line[256];
  int n = snprintf(line, sizeof line, "bpos f%d", ctx->frame);
  for (uint32_t i = 0; i < 11; i++)
    n += snprintf(line + n, sizeof line - size_t(n), " %02X%02X", QvBattleRd8(w, 0x1D0C + i),
                  QvBattleRd8(w, 0x1D23 + i));
  n += snprintf(line + n, sizeof line - size_t(n), " pose");
  for (int32_t c = 3; c <= 10; c++) {
    const int32_t shown = ctx->ascPoseShown[c];
    // FF stands for no published pose, either because nothing is armed or because the shown value
    // is negative.
    const int published = ctx->ascArmed && shown >= 0 ? shown & 0xFF : 0xFF;
    n += snprintf(line + n, sizeof line - size_t(n), " %02X/%02X", QvBattleRd8(w, 0x9907 + uint32_t(c)),
                  published);
  }
  fprintf(stderr, "%s\n", line);
}

namespace {
struct FxDumpPlan {
  int read;
  int on;
  int32_t frame;
  char path[kQvFxDumpPathMax + 1];
};
FxDumpPlan g_fx;

struct MemMonItem {
  uint32_t addr, len;
};
struct MemMonPlan {
  int read;
  int32_t count;
  MemMonItem items[256];
  int printed;  // the first frame's line was printed
  // Indexed by address, not by item, so overlapping items share their entries.
  uint8_t prev[0x10000];
};
MemMonPlan g_mm;
QvEnvSwitch g_fxSwitch{"QV_BATTLE_FXDUMP"};
QvEnvSwitch g_mmSwitch{"QV_BATTLE_MEMMON"};
}  // namespace

// "path,frame": the frame after the last comma.
static void FxDumpRead() {
  // Set before parsing, so a rejected value leaves the dump off and is not parsed again.
  g_fx.read = 1;
  const char* v = QvEnvValue(&g_fxSwitch);
  if (!v || !v[0]) return;
  // Searching from the right lets the path hold commas: "a,b.bin,120" gives a,b.bin and frame 120.
  const char* comma = strrchr(v, ',');
  if (!comma || comma == v) return;
  char* end = nullptr;
  errno = 0;
  const long f = strtol(comma + 1, &end, 10);
  // The errno test matters where long has 32 bits: an overflow is clamped to 0x7FFFFFFF there and
  // would pass the range test.
  if (end == comma + 1 || *end || errno || f < 0 || f > 0x7FFFFFFF) return;
  const size_t len = size_t(comma - v);
  if (len > size_t(kQvFxDumpPathMax)) {
    // A cut path would write somewhere the user did not name.
    QvNote("[battle] QV_BATTLE_FXDUMP: the path is longer than %d characters, no dump\n", kQvFxDumpPathMax);
    return;
  }
  memcpy(g_fx.path, v, len);
  g_fx.path[len] = 0;
  g_fx.frame = int32_t(f);
  g_fx.on = 1;
}

void QvBattleFxDump(const QvBattleContext* ctx) {
  if (!g_fx.read) FxDumpRead();
  if (!g_fx.on || !ctx || !ctx->wram || ctx->frame != g_fx.frame) return;
  FILE* f = fopen(g_fx.path, "wb");
  if (!f) {
    QvNote("[battle] fxdump f%d: cannot open %s: %s\n", ctx->frame, g_fx.path, strerror(errno));
    return;
  }
  // The order in the file is 65536 bytes of work RAM, the layer map, then the layer tiles; a
  // failed write skips the ones after it.
  int ok = fwrite(ctx->wram->bytes, 1, 0x10000, f) == 0x10000;
  ok = ok && fwrite(ctx->fxLayerMap, 1, sizeof ctx->fxLayerMap, f) == sizeof ctx->fxLayerMap;
  ok = ok && fwrite(ctx->fxLayerTiles, 1, sizeof ctx->fxLayerTiles, f) == sizeof ctx->fxLayerTiles;
  // fclose stands first so the file is closed even after a failed write, and a failure while
  // flushing counts too.
  ok = fclose(f) == 0 && ok;
  if (!ok) {
    QvNote("[battle] fxdump f%d: the write to %s failed\n", ctx->frame, g_fx.path);
    return;
  }
  fprintf(stderr, "fxdump f%d -> %s\n", ctx->frame, g_fx.path);
}

// "addr[:len],...": hexadecimal, addresses below $10000, lengths cut at the
// bank's end; an item that does not parse is skipped.
static void MemMonRead() {
  g_mm.read = 1;
  const char* p = QvEnvValue(&g_mmSwitch);
  if (!p) return;
  while (*p && g_mm.count < int32_t(sizeof g_mm.items / sizeof g_mm.items[0])) {
    char* end = nullptr;
    const unsigned long a = strtoul(p, &end, 16);
    unsigned long n = 1;
    int good = end != p && a < 0x10000;
    if (good && *end == ':') {
      const char* q = end + 1;
      n = strtoul(q, &end, 16);
      good = end != q && n > 0;
    }
    good = good && (*end == ',' || *end == 0);
    if (good) {
      // FFF0:20 becomes 0x10 bytes, which keeps each offset inside prev.
      if (n > 0x10000 - a) n = 0x10000 - a;
      g_mm.items[g_mm.count++] = {uint32_t(a), uint32_t(n)};
    }
    // The search starts at the item's own beginning, so parsing resumes after the next comma
    // however much of a bad item was read.
    const char* next = strchr(p, ',');
    if (!next) break;
    p = next + 1;
  }
}

void QvBattleMemMon(const QvBattleContext* ctx) {
  if (!g_mm.read) MemMonRead();
  if (!g_mm.count || !ctx || !ctx->wram) return;
  const QvWram* w = ctx->wram;
  // The content stops one short of the limit, for the line end.
  constexpr int32_t kBody = kQvMemMonLineMax - 1;
  char line[kQvMemMonLineMax + 1];
  const int32_t rel = ctx->actionLive ? ctx->frame - ctx->actionStart : -1;
  int32_t n = snprintf(line, sizeof line, "memmon f%d rel=%d", ctx->frame, rel);
  int changed = 0, full = 0;
  for (int32_t i = 0; i < g_mm.count; i++) {
    const MemMonItem& it = g_mm.items[i];
    char head[16];
    const int32_t h = snprintf(head, sizeof head, "  %04lX=", static_cast<unsigned long>(it.addr));
    if (!full && (n >= kQvMemMonItemColumn || n + h > kBody)) full = 1;
    if (!full) {
      memcpy(line + n, head, size_t(h));
      n += h;
    }
    for (uint32_t b = 0; b < it.len; b++) {
      const uint32_t off = it.addr + b;
      const uint8_t v = QvBattleRd8(w, off);
      const int diff = g_mm.printed && v != g_mm.prev[off];
      changed |= diff;
      // Bytes past the cut are still compared, so a change there prints the line although no star
      // shows it.
      if (full) continue;
      char cell[4];
      const int32_t c = snprintf(cell, sizeof cell, diff ? "%02X*" : "%02X", v);
      // An item that does not fit is cut here; later items are not started.
      if (n + c > kBody) {
        full = 1;
        continue;
      }
      memcpy(line + n, cell, size_t(c));
      n += c;
    }
  }
  // The copy is refreshed only after the whole comparison; otherwise a byte watched by two items
  // would lose its star in the second.
  for (int32_t i = 0; i < g_mm.count; i++)
    for (uint32_t b = 0; b < g_mm.items[i].len; b++)
      g_mm.prev[g_mm.items[i].addr + b] = QvBattleRd8(w, g_mm.items[i].addr + b);
  if (g_mm.printed && !changed) return;
  g_mm.printed = 1;
  // n is at most 4095 here, so the line end and the terminator fit in the 4097 bytes.
  line[n++] = '\n';
  line[n] = 0;
  fputs(line, stderr);
}

void QvBattleDumpsTestReset() {
  g_fx = FxDumpPlan{};
  memset(&g_mm, 0, sizeof g_mm);
  QvEnvForget(&g_fxSwitch);
  QvEnvForget(&g_posSwitch);
  QvEnvForget(&g_mmSwitch);
}
