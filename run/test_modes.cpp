/*
 * Runs the diagnostic modes that stand in for the game: each prints its findings and returns an
 * exit code. Routines can be replaced through g_services; an empty slot falls back to the menus'
 * or the battle's own routine, or, for the HUD redraw and the battle picture, to a note that
 * g_said limits to once. Paths and parameters come from the environment switches. The battle test
 * changes its private capture first, then builds the context over it, runs the sweeps and draws
 * last. The final part writes the program's own writable segments to a file.
 */
#include "run/test_modes.h"

#include <link.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/env_switch.h"
#include "base/le.h"
#include "battle/battle_context.h"
#include "battle_draw/self_checks.h"
#include "data/asset_container.h"
#include "field/field_scene.h"
#include "field/field_state.h"
#include "menu/item_rules_text.h"
#include "menu/menu_rules.h"
#include "menu/menu_services.h"
#include "render/field_picture.h"
#include "render/scene_map_edits.h"
#include "render/sheet_decoder.h"
#include "render/sheet_pictures.h"
#include "run/battle_render_sweeps.h"
#include "run/frame_dumps.h"
#include "run/menu_test.h"
#include "run/not_ported.h"
#include "run/run_record.h"

const uint8_t kQvDescTestItems[kQvDescTestIds] = {0xBD, 0xC6, 0xC7, 0xC8, 0xCD, 0x95, 0x96, 0x98, 0xB6, 0xD6, 0x74};

static QvTestModeServices g_services;

static QvEnvSwitch g_swRenderWram{"QV_BATTLE_RENDERWRAM"};
static QvEnvSwitch g_swRenderSetAct{"QV_BATTLE_RENDER_SETACT"};
static QvEnvSwitch g_swSpriteProbe{"QV_SPRITEPROBE"};
static QvEnvSwitch g_swDumpMap{"QV_DUMPMAP"};
static QvEnvSwitch g_swDumpMapCopy{"QV_DUMPMAP_COPY"};
// QvTestModesTestReset walks this list, so a new switch has to be added here or its value carries
// over into the next test.
static QvEnvSwitch* const g_switches[] = {&g_swRenderWram, &g_swRenderSetAct, &g_swSpriteProbe, &g_swDumpMap,
                                          &g_swDumpMapCopy};

// Each value indexes the once-only flag of one note in g_said; kSaidCount gives the array its size
// and stays last.
enum Said { kSaidRender, kSaidHud, kSaidCount };
static uint8_t g_said[kSaidCount];

static constexpr int32_t kCaptureSize = 131072;
static constexpr int32_t kCanvasSide = 272;
static constexpr int32_t kCanvasBytes = kCanvasSide * kCanvasSide;  // 73,984
static constexpr int32_t kPaletteBytes = 48;

void QvTestModeServicesSet(const QvTestModeServices* services) {
  g_services = services ? *services : QvTestModeServices{};
}

// ---- Sprite test ----

int QvRunSpriteTest(QvRun* run) {
  // The menus' context holds the members' pictures and nothing else.
  QvMenuContext context{};
  for (int32_t m = 0; m < kQvRunPartyMembers; m++) {
    const uint8_t* anim = run->partyAnim[m];
    // Byte 3 is read only when the record has at least four bytes; otherwise the line shows frame
    // -1.
    const int32_t frame = anim && run->partyAnimSize[m] > 3 ? anim[3] : -1;
    printf("sprtest: char=%d %-5s spr=%d frame=%d", m, QvFieldPartyName(m), m, frame);
    const QvSheetPicture* picture = run->partyPicture[m];
    if (!picture) {
      printf(" NO ART\n");
      continue;
    }
    printf(" blob=%dx%d", picture->width, picture->height);
    // The picture has to be in the context before the bounds calls below, which get only the
    // context, the member and a position. The test keeps the index inside memberPictures.
    if (m < kQvMenuContextMembers) context.memberPictures[m] = picture;
    int32_t l = 0, r = 0, t = 0, b = 0;
    for (int32_t slot = 0; slot < 3; slot++) {
      int32_t x = 0, y = 0;
      // A slot without a layout, like one without bounds, is left out of the line and does not
      // fail the test.
      if (!QvMenuFormSlotLayout(slot, nullptr, &x, &y)) continue;
      if (QvMenuTestSpriteBounds(&context, m, x, y, &l, &r, &t, &b)) printf(" form%d=%d..%d,%d..%d", slot, l, r, t, b);
    }
    if (QvMenuTestSpriteBounds(&context, m, 28, 56, &l, &r, &t, &b)) printf(" tech0=%d..%d,%d..%d", l, r, t, b);
    printf("\n");
  }
  return 0;
}

// ---- Description test ----

int32_t QvDescTestText(const uint8_t* bytes, int32_t len, char out[kQvDescTextMax + 1]) {
  int32_t n = 0;
  out[0] = 0;
  // A pass starts with at most 154 characters and adds at most 4, as in "{BD}", so the text ends
  // by 158 and its closing zero fits in the 160 bytes.
  for (int32_t k = 0; bytes && k < len && n < 155; k++) {
    // A zero byte ends the text: it cannot be shown as a character.
    if (bytes[k] == 0) break;
    char token[8];
    const int32_t size =
        bytes[k] < 128 ? snprintf(token, sizeof token, "%c", bytes[k]) : snprintf(token, sizeof token, "{%02X}", bytes[k]);
    if (n + size > kQvDescTextMax) break;
    memcpy(out + n, token, size_t(size));
    n += size;
    out[n] = 0;
  }
  return n;
}

int QvRunDescTest(QvRun* run) {
  (void)run;
  const QvFieldEngine* engine = QvFieldEngineGet();
  int32_t shown = 0, empty = 0;
  for (uint8_t id : kQvDescTestItems) {
    uint8_t bytes[kQvItemDescRoom] = {};
    int32_t len = g_services.itemDesc
                      ? g_services.itemDesc(g_services.user, engine->rom, engine->romLen, id, bytes, kQvItemDescRoom)
                      : QvMenuItemDesc(id, reinterpret_cast<char*>(bytes), kQvItemDescRoom);
    // The length is clamped to the buffer at both ends before it serves as a read limit, whichever
    // routine gave it.
    if (len < 0) len = 0;
    if (len > kQvItemDescRoom) len = kQvItemDescRoom;
    char text[kQvDescTextMax + 1];
    QvDescTestText(bytes, len, text);
    printf("desctest: %02X -> \"%s\"\n", id, text);
    // The count goes by the description's bytes, not by the text printed: one that begins with a
    // zero byte prints as "" and still counts as shown.
    if (len > 0)
      shown++;
    else
      empty++;
  }
  int32_t rows = 0, nonEmpty = 0;
  if (g_services.itemDescStats) g_services.itemDescStats(g_services.user, &rows, &nonEmpty);
  else rows = QvMenuItemDescStats(&nonEmpty);
  printf("desctest: %d shown, %d empty; table %d entries, %d non-empty (CC/2EB1)\n", shown, empty, rows, nonEmpty);
  return 0;
}

// ---- Self-checks ----

int QvRunAnimengCheck() {
  if (g_services.animengCheck) return g_services.animengCheck(g_services.user);
  return QvBattleAnimengCheck();
}

int QvRunEnemyStageCheck() {
  if (g_services.enemyStageCheck) return g_services.enemyStageCheck(g_services.user);
  return QvBattleEnemyStageCheck();
}

// ---- Battle render test ----

// Exactly 131,072 bytes, or none.
static uint8_t* CaptureRead(const char* path) {
  FILE* f = path ? fopen(path, "rb") : nullptr;
  if (!f) return nullptr;
  uint8_t* image = static_cast<uint8_t*>(malloc(size_t(kCaptureSize)));
  // A failed allocation counts as zero bytes read and leaves through the same exit as a short
  // file. Bytes after the first 131,072 are not looked at. The caller frees the image.
  size_t got = image ? fread(image, 1, size_t(kCaptureSize), f) : 0;
  fclose(f);
  if (got != size_t(kCaptureSize)) {
    free(image);
    return nullptr;
  }
  return image;
}

void QvBattleRenderSetActive(uint8_t* capture, int32_t seat) {
  // Only the low two bits count, which keeps the writes within four seats: seat 6 becomes 2, so
  // $95DE is cleared and $A6DB gets 2.
  const uint8_t s = uint8_t(seat & 3);
  capture[0x95D5] = s;         // the acting seat
  capture[0x95DC + s] = 0;
  // This test has to come before the turn byte is overwritten below. The count goes up only when
  // the byte was $FF, so making the same seat active twice counts it once.
  if (capture[0xA6D9 + s] == 0xFF) capture[0xA6DE] = uint8_t(capture[0xA6DE] + 1);  // one more seat in turn
  capture[0xA6D9 + s] = s;     // the seat's turn byte
  capture[0x9609] = 0;
  capture[0xA6DD] = s;
}

int QvRunBattleRenderTest(QvRun* run) {
  const char* path = QvEnvValue(&g_swRenderWram);
  uint8_t* capture = CaptureRead(path);
  if (!capture) {
    printf("renderwram: FAIL (cannot read 128KB wram '%s')\n", path ? path : "");
    return 2;
  }
  // The seat is changed before the context is prepared, so that the context and the sweeps work on
  // the changed capture.
  if (QvEnvOn(&g_swRenderSetAct)) {
    QvBattleRenderSetActive(capture, int32_t(QvEnvLong(&g_swRenderSetAct, 0)));
    if (g_services.hudRedraw)
      g_services.hudRedraw(g_services.user, capture);
    else
      QvRunNotPorted(&g_said[kSaidHud], "the battle HUD redraw (QV_BATTLE_RENDER_SETACT keeps the old HUD)");
  }
  // The context over the capture and the sweeps come before the picture.
  QvBattleContext* ctx = static_cast<QvBattleContext*>(calloc(1, sizeof(QvBattleContext)));
  if (ctx) {
    QvBattleRenderContextPrep(ctx, capture);
    QvBattleRenderSweeps(ctx, capture);
  }
  // The code stays 1 unless a renderer runs and gives its own, so a test that drew nothing does
  // not pass.
  int code = 1;
  if (g_services.battleRender && ctx)
    code = g_services.battleRender(g_services.user, run, capture, ctx);
  else
    QvRunNotPorted(&g_said[kSaidRender], "the battle render test (QV_BATTLE_RENDERWRAM) does not run");
  // The context and the capture end here, so a renderer must not keep pointers into them.
  free(ctx);
  free(capture);
  return code;
}

// ---- Sprite probe and location dump ----

int QvRunSpriteProbe(QvRun* run, const char* outPath) {
  int sheet = 0, frame = 0;
  const char* v = QvEnvValue(&g_swSpriteProbe);
  // A part that is not given keeps its zero: "12,4" is sheet 12 frame 4, and "12" alone is sheet
  // 12 frame 0.
  if (v) sscanf(v, "%d,%d", &sheet, &frame);
  uint32_t size = 0;
  // A negative sheet is turned away before the cast, which would make -1 the record number
  // 4,294,967,295.
  const uint8_t* record =
      sheet >= 0 ? QvAssetFind(&run->container, kQvAssetSpriteSheet, uint32_t(sheet), &size) : nullptr;
  uint8_t* canvas = static_cast<uint8_t*>(calloc(size_t(kCanvasBytes), 1));
  uint8_t palette[kPaletteBytes] = {};
  // The -1 stays in the printed line when no decode was tried, for want of a record or a canvas.
  int ok = -1;
  if (record && canvas) ok = QvRenderSheetDecode(record, size, frame, canvas, palette);
  printf("sprite %d frame %d: blob=%u ok=%d\n", sheet, frame, record ? size : 0u, ok);
  // The file is written even when no record was found, as zeros. Its size is the same either way:
  // 48 + 73,984 = 74,032 bytes.
  FILE* f = canvas && outPath ? fopen(outPath, "wb") : nullptr;
  if (f) {
    fwrite(palette, 1, sizeof palette, f);
    fwrite(canvas, 1, size_t(kCanvasBytes), f);
    fclose(f);
  }
  free(canvas);
  return 0;
}

// Reads one region for each ';' part. "0 0 4 4 10 A 3;1,2" stores {0, 0, 4, 4, 16, 10, 3} and
// returns 1, since the second part has only two numbers.
int32_t QvDumpMapCopyParse(const char* text, int32_t (*regions)[7], int32_t max) {
  int32_t count = 0;
  const char* p = text;
  while (p && *p) {
    int32_t values[7];
    int32_t n = 0;
    while (*p && *p != ';') {
      if (!isxdigit(static_cast<unsigned char>(*p))) {
        p++;
        continue;
      }
      // Digits alone: "0x" is a zero and a separator.
      uint32_t value = 0;
      for (; isxdigit(static_cast<unsigned char>(*p)); p++) {
        const int c = tolower(static_cast<unsigned char>(*p));
        value = value * 16 + uint32_t(c <= '9' ? c - '0' : c - 'a' + 10);
      }
      // Numbers after the seventh are counted but not stored, so a longer part keeps its first
      // seven and is still accepted.
      if (n < 7) values[n] = int32_t(value);
      n++;
    }
    if (n >= 7) {
      // Regions beyond max are counted without being stored, so the result can exceed max and a
      // caller has to limit its own loop, as MapCopies does with 64.
      if (count < max) memcpy(regions[count], values, sizeof values);
      count++;
    }
    if (*p == ';') p++;
  }
  return count;
}

static void MapCopies(QvFieldScene* fs, const char* list) {
  if (!fs->scene) return;
  int32_t regions[64][7];
  const int32_t count = QvDumpMapCopyParse(list, regions, 64);
  for (int32_t k = 0; k < count && k < 64; k++) {
    const int32_t* r = regions[k];
    QvSceneRegionCopy(fs->scene, r[0], r[1], r[2], r[3], r[4], r[5], r[6]);
  }
  // The bake follows the last copy, so that the picture QvRunMapDump writes next includes the
  // copied regions.
  QvFieldPictureBake(fs);
  QvSceneTilesDump(fs->scene, 23, 5, 27, 11);
}

int QvRunMapDump(QvRun* run) {
  QvFieldScene* fs = &run->scene;
  if (QvEnvSet(&g_swDumpMapCopy)) MapCopies(fs, QvEnvValue(&g_swDumpMapCopy));
  QvRunCanvasWrite(fs, QvEnvValue(&g_swDumpMap));
  printf("dumped %dx%d map\n", fs->picture ? fs->pictureWidth : 0, fs->picture ? fs->pictureHeight : 0);
  return 0;
}

int QvRunDumpProbe(QvRun* run) {
  // The sprite probe wins when both switches are set. Without it the map dump runs unasked, so the
  // caller decides whether either mode is wanted.
  if (QvEnvSet(&g_swSpriteProbe)) return QvRunSpriteProbe(run, "build/sprprobe.raw");
  return QvRunMapDump(run);
}

// ---- Host image dump ----

struct HostDump {
  // Opened and closed by QvDebugHostDump; the callback only writes to it.
  FILE* file;
  int32_t count;
};

// A segment's bytes as they lie in memory, copied through a buffer one byte
// at a time: the dump reads the whole segment, padding included, which a
// memory checker would take for reads past the program's variables.
__attribute__((no_sanitize("address"))) static void SegmentCopy(uint8_t* out, const volatile uint8_t* in, size_t n) {
  // The volatile source makes the compiler keep these single reads instead of turning the loop
  // into a memcpy call, which the checker would intercept.
  for (size_t i = 0; i < n; i++) out[i] = in[i];
}

static void SegmentWrite(const uint8_t* at, size_t size, FILE* f) {
  uint8_t buffer[4096];
  for (size_t done = 0; done < size;) {
    // The last piece may be shorter: 10,000 bytes go out as 4,096, 4,096 and 1,808.
    const size_t n = size - done < sizeof buffer ? size - done : sizeof buffer;
    SegmentCopy(buffer, at + done, n);
    fwrite(buffer, 1, n, f);
    done += n;
  }
}

// The program's own image comes first; its writable loaded segments are the
// static data.
static int HostDumpImage(struct dl_phdr_info* info, size_t, void* user) {
  HostDump* d = static_cast<HostDump*>(user);
  for (int k = 0; k < info->dlpi_phnum; k++) {
    const ElfW(Phdr)* ph = &info->dlpi_phdr[k];
    if (ph->p_type != PT_LOAD || !(ph->p_flags & PF_W) || ph->p_memsz == 0) continue;
    uint8_t header[8];
    // The record holds the address relative to the image, so it does not change with where the
    // program was loaded; the load base is added only to read the bytes. The memory size is used,
    // not the file size, so the zero-initialised data is included.
    QvPutLe32(header, uint32_t(ph->p_vaddr));
    QvPutLe32(header + 4, uint32_t(ph->p_memsz));
    fwrite(header, 1, sizeof header, d->file);
    SegmentWrite(reinterpret_cast<const uint8_t*>(info->dlpi_addr + ph->p_vaddr), size_t(ph->p_memsz), d->file);
    d->count++;
  }
  // A non-zero result stops dl_iterate_phdr, so the shared libraries are not visited.
  return 1;  // the first entry alone
}

int32_t QvDebugHostDump(const char* path) {
  FILE* f = path ? fopen(path, "wb") : nullptr;
  if (!f) return 0;
  HostDump d{f, 0};
  dl_iterate_phdr(HostDumpImage, &d);
  fclose(f);
  return d.count;
}

void QvTestModesTestReset() {
  g_services = QvTestModeServices{};
  // With the flags cleared, the next test prints its not-ported notes again.
  memset(g_said, 0, sizeof g_said);
  for (QvEnvSwitch* sw : g_switches) QvEnvForget(sw);
  QvBattleRenderSweepsTestReset();
}
