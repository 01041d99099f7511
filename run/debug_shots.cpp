/*
 * Takes pictures and memory listings of a run at chosen frames, as environment switches ask. The
 * first QvDebugShots call parses the lists into g_state, which keeps them until the test reset.
 * Each call with a picture then goes through the brightness line, memory monitor, name listing,
 * thumbnail and shot in that order, and its result tells whether the run ends. The field shot and
 * the return probe are separate entry points that use none of the parsed settings. The pictures of
 * a debug save are written here too, from a view the caller fills.
 */
#include "run/debug_shots.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/env_switch.h"
#include "base/hash.h"
#include "base/le.h"
#include "field/host_field.h"
#include "field/host_objects.h"
#include "field/object_access.h"
#include "field/wram.h"
#include "render/motion_record.h"
#include "render/vram_image.h"
#include "run/not_ported.h"
#include "run/raw_picture.h"

static QvEnvSwitch g_swLuma{"QV_SHOTS_LUMA"};
static QvEnvSwitch g_swMemmon{"QV_FIELD_MEMMON"};
static QvEnvSwitch g_swNames{"QV_NAMEDUMP_AT"};
static QvEnvSwitch g_swThumbs{"QV_SHOTS_THUMBS"};
static QvEnvSwitch g_swThumbsEvery{"QV_SHOTS_THUMBS_EVERY"};
static QvEnvSwitch g_swThumbsFrom{"QV_SHOTS_THUMBS_FROM"};
static QvEnvSwitch g_swThumbsTo{"QV_SHOTS_THUMBS_TO"};
static QvEnvSwitch g_swShots{"QV_SHOTS"};
static QvEnvSwitch g_swShotsAt{"QV_SHOTS_AT"};
static QvEnvSwitch g_swShotsEvery{"QV_SHOTS_EVERY"};
static QvEnvSwitch g_swShotsExit{"QV_SHOTS_EXIT"};
static QvEnvSwitch g_swShotsRing{"QV_SHOTS_RING"};
static QvEnvSwitch g_swShotsVram{"QV_SHOTS_VRAM"};
static QvEnvSwitch g_swShotsPal{"QV_SHOTS_PAL"};
static QvEnvSwitch g_swFieldShot{"QV_FIELDSHOT"};
static QvEnvSwitch g_swFieldShotAt{"QV_FIELDSHOT_AT"};
static QvEnvSwitch g_swBattleShotField{"QV_BATTLESHOT_FIELD"};
static QvEnvSwitch g_swBattleShot{"QV_BATTLESHOT"};
static QvEnvSwitch g_swReturnProbe{"QV_RETURN_PROBE_AT"};

static constexpr int32_t kThumbW = 128, kThumbH = 112;
static constexpr size_t kLineMax = 32767;

// One item of the memory monitor: a work-RAM range or a video-memory range
// read from the battle HUD snapshot.
struct MemItem {
  int video;
  uint32_t at;     // work-RAM offset or video word address
  uint32_t count;  // bytes
};

// Holds the parsed settings and the bytes the monitor saw last. The two memPrev images are sized
// only when the monitor is switched on, so MemoryMonitor must not index them without items, which
// are filled under the same switch.
struct ShotState {
  int read;
  std::vector<int32_t> shotsAt;
  int32_t shotsAtMax;
  long every;
  std::vector<MemItem> items;
  int memFirst;
  std::vector<uint8_t> memPrevWram, memPrevVideo;
  std::vector<std::string> names;
  // Opened once by ReadState and kept open, so the records of successive frames run on in one
  // file.
  FILE* thumbs;
  long thumbsEvery, thumbsFrom, thumbsTo;
};
static ShotState g_state{};
static QvDebugShotsHooks g_hooks{};
static uint8_t g_saidBattleShot = 0, g_saidBattleHud = 0;

void QvDebugShotsHooksSet(const QvDebugShotsHooks* hooks) { g_hooks = hooks ? *hooks : QvDebugShotsHooks{}; }

static void ForgetAll() {
  // A switch added above belongs in this list too, or a test reset would pass it by.
  for (QvEnvSwitch* sw : {&g_swLuma, &g_swMemmon, &g_swNames, &g_swThumbs, &g_swThumbsEvery, &g_swThumbsFrom,
                          &g_swThumbsTo, &g_swShots, &g_swShotsAt, &g_swShotsEvery, &g_swShotsExit, &g_swShotsRing,
                          &g_swShotsVram, &g_swShotsPal, &g_swFieldShot, &g_swFieldShotAt, &g_swBattleShotField,
                          &g_swBattleShot, &g_swReturnProbe})
    QvEnvForget(sw);
}

void QvDebugShotsTestReset() {
  // Closed before g_state is overwritten, which would lose the handle.
  if (g_state.thumbs) fclose(g_state.thumbs);
  g_state = ShotState{};
  g_hooks = QvDebugShotsHooks{};
  g_saidBattleShot = g_saidBattleHud = 0;
  ForgetAll();
}

// The comma-separated pieces of text (empty pieces kept).
static std::vector<std::string> Split(const char* text) {
  std::vector<std::string> out;
  if (!text) return out;
  const char* p = text;
  for (;;) {
    // An empty text gives one empty piece and "1,,2" gives three, while null gives none.
    const char* comma = strchr(p, ',');
    out.emplace_back(p, comma ? size_t(comma - p) : strlen(p));
    if (!comma) break;
    p = comma + 1;
  }
  return out;
}

static void ReadItems(const char* text) {
  for (const std::string& piece : Split(text)) {
    const char* s = piece.c_str();
    MemItem it{};
    char* end = nullptr;
    // The V form takes a word address: "V7800:240" is 0x240 bytes from word 0x7800, which is byte
    // 0xF000.
    if (*s == 'V' || *s == 'v') {
      it.video = 1;
      it.at = uint32_t(strtoul(s + 1, &end, 16));
    } else {
      const unsigned long o = strtoul(s, &end, 16);
      if (o > 0x1FFFF) break;  // past the image: the list ends here
      it.at = uint32_t(o);
    }
    // Without a colon one byte is watched. A work-RAM count is cut at the image's end, so
    // "1FFFE:10" keeps 2 bytes and MemoryMonitor can index without a check of its own.
    unsigned long n = 1;
    if (end && *end == ':') n = strtoul(end + 1, nullptr, 16);
    // A video range wraps at 64 KB, so more than that only repeats bytes.
    const unsigned long limit = it.video ? 0x10000ul : uint32_t(kQvWramSize) - it.at;
    it.count = uint32_t(n < limit ? n : limit);
    g_state.items.push_back(it);
  }
}

static void ReadState() {
  ShotState& s = g_state;
  s.read = 1;
  s.every = QvEnvLong(&g_swShotsEvery, 0);
  s.shotsAtMax = 0;
  if (const char* at = QvEnvValue(&g_swShotsAt)) {
    for (const std::string& piece : Split(at)) s.shotsAt.push_back(int32_t(atoi(piece.c_str())));
    for (size_t i = 0; i < s.shotsAt.size(); i++)
      if (i == 0 || s.shotsAt[i] > s.shotsAtMax) s.shotsAtMax = s.shotsAt[i];
  }
  if (QvEnvOn(&g_swMemmon)) {
    ReadItems(QvEnvValue(&g_swMemmon));
    s.memFirst = 1;
    s.memPrevWram.assign(kQvWramSize, 0);
    s.memPrevVideo.assign(0x10000, 0);
  }
  if (QvEnvOn(&g_swNames)) s.names = Split(QvEnvValue(&g_swNames));
  s.thumbsEvery = QvEnvLong(&g_swThumbsEvery, 2);
  // Thumbnail divides by this, so zero or a negative value becomes 1, which means every frame.
  if (s.thumbsEvery < 1) s.thumbsEvery = 1;
  s.thumbsFrom = QvEnvLong(&g_swThumbsFrom, 0);
  s.thumbsTo = QvEnvLong(&g_swThumbsTo, 2147483647L);
  if (QvEnvOn(&g_swThumbs)) s.thumbs = fopen(QvEnvValue(&g_swThumbs), "wb");
}

// Appends to the monitor's line, never past its limit.
static void Append(std::string* line, const char* fmt, unsigned long v) {
  char piece[32];
  snprintf(piece, sizeof piece, fmt, v);
  if (line->size() + strlen(piece) <= kLineMax) line->append(piece);
}

// Builds one line from the items and prints it only if some byte differs from the previous call; a
// star follows each changed item. The first call treats the items as changed, which gives a full
// listing to start from.
static void MemoryMonitor(int32_t frame, int32_t location, const QvWram* memory) {
  ShotState& s = g_state;
  if (!memory) return;
  char head[64];
  snprintf(head, sizeof head, "fmemmon f%d loc=%03X", frame, unsigned(location));
  std::string line = head;
  int any = s.memFirst;
  const uint8_t* hud = g_hooks.hudSnapLive ? g_hooks.hudSnapLive(g_hooks.user) : nullptr;
  for (const MemItem& it : s.items) {
    if (line.size() >= 32704) break;
    int changed = s.memFirst;
    if (it.video) {
      Append(&line, "  F0%04lX=", it.at & 0x7FFF);
      for (uint32_t j = 0; j < it.count; j++) {
        // The word address is doubled into a byte address and wraps at 64 KB: word 0x7FFF with j =
        // 2 gives 0x10000, so byte 0.
        const uint32_t g = (2 * it.at + j) & 0xFFFF;
        uint8_t b = 0;
        // The snapshot packs two ranges back to back: 0xF000-0xF23F sits at 0-0x23F and
        // 0xF400-0xF57F at 0x240-0x3BF, hence the second offset of 0xF1C0. Other addresses, or a
        // missing snapshot, read as 0.
        if (hud && g >= 0xF000 && g <= 0xF23F) b = hud[g - 0xF000];
        else if (hud && g >= 0xF400 && g <= 0xF57F) b = hud[g - 0xF1C0];
        if (b != s.memPrevVideo[g]) changed = 1;
        s.memPrevVideo[g] = b;
        if (line.size() < 32760) Append(&line, "%02lX", b);
      }
    } else {
      Append(&line, "  %04lX=", it.at);
      for (uint32_t j = 0; j < it.count; j++) {
        const uint8_t b = memory->bytes[it.at + j];
        if (b != s.memPrevWram[it.at + j]) changed = 1;
        s.memPrevWram[it.at + j] = b;
        // Once the line is nearly full, the bytes are still compared and stored, so a change
        // beyond the printed part still counts.
        if (line.size() < 32760) Append(&line, "%02lX", b);
      }
    }
    if (changed && line.size() < kLineMax) line += '*';
    any |= changed;
  }
  if (any) printf("%s\n", line.c_str());
  s.memFirst = 0;
}

static void NameDump(int32_t frame, int32_t location, const QvWram* memory) {
  char number[16];
  snprintf(number, sizeof number, "%d", frame);
  bool listed = false;
  // Compared as text, so an entry must be the plain number: "120" matches frame 120, "0120" does
  // not.
  for (const std::string& n : g_state.names) listed = listed || n == number;
  if (!listed) return;
  auto at = [memory](uint32_t a) { return memory ? QvWramRead8(memory, 0x7E0000 + a) : uint8_t(0); };
  printf("names: f%d loc=%03X $2C23=", frame, unsigned(location));
  for (uint32_t a = 0x2C23; a <= 0x2C52; a++) printf("%02X", at(a));
  printf(" $2C53=%02X%02X%02X\n", at(0x2C53), at(0x2C54), at(0x2C55));
}

static void Thumbnail(const uint8_t* picture, int32_t width, int32_t height, int32_t frame, int32_t location) {
  ShotState& s = g_state;
  // Only 256 by 224 halves to exactly 128 by 112, and the pixel index below relies on rows of 256.
  if (!s.thumbs || width != 256 || height != 224) return;
  if (frame % s.thumbsEvery != 0 || frame < s.thumbsFrom || frame > s.thumbsTo) return;
  // A record has a fixed 43,014 bytes: frame (4), location (2), then 128 x 112 x 3 bytes of
  // colour. Record n therefore starts at n times that size.
  std::vector<uint8_t> rec(6 + size_t(kThumbW) * kThumbH * 3);
  QvPutLe32(rec.data(), uint32_t(frame));
  QvPutLe16(rec.data() + 4, uint16_t(location));
  uint8_t* o = rec.data() + 6;
  for (int32_t y = 0; y < kThumbH; y++)
    for (int32_t x = 0; x < kThumbW; x++)
      for (int32_t c = 0; c < 3; c++) {
        // Points at one channel of the top left pixel of a 2 by 2 block; 3 bytes on is its right
        // neighbour and 768 on the row below. Thumbnail pixel (1,1) starts at (2 * 256 + 2) * 3 =
        // 1542.
        const uint8_t* p = picture + (size_t(2 * y) * 256 + size_t(2 * x)) * 3 + c;
        *o++ = uint8_t((p[0] + p[3] + p[256 * 3] + p[256 * 3 + 3]) / 4);
      }
  fwrite(rec.data(), 1, rec.size(), s.thumbs);
  fflush(s.thumbs);
}

void QvDebugFileWrite(const char* path, const void* bytes, size_t count) {
  FILE* f = path ? fopen(path, "wb") : nullptr;
  if (!f) return;
  // A count of 0 leaves an empty file, and bytes may then be null, as for a palette without
  // memory.
  if (count) fwrite(bytes, 1, count, f);
  fclose(f);
}

void QvDebugVramFileWrite(const char* path) {
  std::vector<uint8_t> vram(2 * size_t(kQvVramWords));
  const QvVramImage* v = QvVramImageGet();
  // Each word is stored low byte first, so the file does not depend on the host's byte order.
  for (uint32_t i = 0; i < kQvVramWords; i++) QvPutLe16(&vram[2 * size_t(i)], v->words[i]);
  QvDebugFileWrite(path, vram.data(), vram.size());
}

static std::string Name(const char* prefix, int32_t frame, const char* ext) {
  char tail[32];
  snprintf(tail, sizeof tail, "_f%d.%s", frame, ext);
  return std::string(prefix ? prefix : "") + tail;
}

void QvDebugRingDump(const char* prefix, int32_t frame) {
  // Three bytes for each word of the map range: first all the words, low byte first, then one mark
  // byte each, so the marks start at 2 * kQvVramMapMarkCount.
  std::vector<uint8_t> out(2 * size_t(kQvVramMapMarkCount) + size_t(kQvVramMapMarkCount));
  const QvVramImage* v = QvVramImageGet();
  for (int32_t i = 0; i < kQvVramMapMarkCount; i++) QvPutLe16(&out[2 * size_t(i)], v->words[kQvVramMapMarkFirst + i]);
  memcpy(&out[2 * size_t(kQvVramMapMarkCount)], QvRenderMapMarks(), size_t(kQvVramMapMarkCount));
  QvDebugFileWrite(Name(prefix, frame, "ring").c_str(), out.data(), out.size());
}

void QvDebugVideoDump(const char* prefix, int32_t frame, const QvWram* memory) {
  QvDebugVramFileWrite(Name(prefix, frame, "vram").c_str());
  if (memory) QvDebugFileWrite(Name(prefix, frame, "wram").c_str(), memory->bytes, kQvWramSize);
  uint8_t cgram[2 * kQvCgramColours];
  const uint16_t* colours = QvCgramCopy();
  for (int32_t i = 0; i < kQvCgramColours; i++) QvPutLe16(&cgram[2 * i], colours[i]);
  QvDebugFileWrite(Name(prefix, frame, "cgram").c_str(), cgram, sizeof cgram);
}

// 1 when the run ends after this frame.
static int Shot(const uint8_t* picture, int32_t width, int32_t height, int32_t frame, int32_t location,
                const char* tag, const QvWram* memory) {
  const ShotState& s = g_state;
  const char* prefix = QvEnvValue(&g_swShots);
  // Either rule is enough: with an interval of 60 and the list "100", frames 0, 60, 100 and 120
  // are shot.
  bool shoot = s.every > 0 && frame % s.every == 0;
  for (int32_t at : s.shotsAt) shoot = shoot || at == frame;
  if (shoot) {
    QvRunRawPictureWrite(Name(prefix, frame, "raw").c_str(), picture, width, height);
    if (QvEnvSet(&g_swShotsRing)) QvDebugRingDump(prefix, frame);
    if (QvEnvSet(&g_swShotsVram)) QvDebugVideoDump(prefix, frame, memory);
    if (QvEnvSet(&g_swShotsPal)) {
      // $0920-$0B1F, the game's palette buffer.
      QvDebugFileWrite(Name(prefix, frame, "pal").c_str(), memory ? memory->bytes + 0x0920 : nullptr, memory ? 512 : 0);
    }
    printf("shots: f%d loc=%03X %s\n", frame, unsigned(location), tag ? tag : "");
  }
  // Ends at or past the highest listed frame, so "100,200" ends the run at 200, or at the next
  // call if that frame never came.
  return QvEnvSet(&g_swShotsAt) && QvEnvSet(&g_swShotsExit) && frame >= s.shotsAtMax ? 1 : 0;
}

int QvDebugShots(const uint8_t* picture, int32_t width, int32_t height, int32_t frame, int32_t location,
                 const char* tag, const QvWram* memory) {
  if (!g_state.read) ReadState();
  if (!picture || width < 0 || height < 0) return 0;
  if (!tag) tag = "";
  if (QvEnvSet(&g_swLuma)) {
    const size_t count = size_t(width) * size_t(height) * 3;
    uint64_t sum = 0;
    // The printed mean is the average of all channel bytes, rounded down; an empty picture gives
    // 0.
    for (size_t i = 0; i < count; i++) sum += picture[i];
    printf("shotluma: f%d loc=%03X %s mean=%d\n", frame, unsigned(location), tag, count ? int(sum / count) : 0);
  }
  if (!g_state.items.empty()) MemoryMonitor(frame, location, memory);
  if (!g_state.names.empty()) NameDump(frame, location, memory);
  Thumbnail(picture, width, height, frame, location);
  // Without QV_SHOTS the result stays 0, so QV_SHOTS_EXIT has no effect of its own.
  const int end = QvEnvSet(&g_swShots) ? Shot(picture, width, height, frame, location, tag, memory) : 0;
  fflush(stdout);
  return end;
}

// Without QV_FIELDSHOT_AT each call writes over the same path and returns 0; with it, only the
// named frame is written and 1 is returned.
int QvDebugFieldShot(const uint8_t* frame, int32_t width, int32_t height, int32_t frameNumber, int32_t cameraX,
                     int32_t cameraY) {
  if (QvEnvOn(&g_swBattleShotField))
    QvRunNotPorted(&g_saidBattleShot, "QV_BATTLESHOT_FIELD (the battle's picture is not shot)");
  if (QvEnvOn(&g_swBattleShot))
    QvRunNotPorted(&g_saidBattleHud, "QV_BATTLESHOT (the battle's HUD panel is not drawn or shot)");
  if (!QvEnvOn(&g_swFieldShot) || !frame || width <= 0 || height <= 0) return 0;
  const int given = QvEnvOn(&g_swFieldShotAt);
  if (given && QvEnvLong(&g_swFieldShotAt, -1) != long(frameNumber)) return 0;
  QvRunRawPictureWrite(QvEnvValue(&g_swFieldShot), frame, width, height);
  const uint32_t fnv = QvFnv1a32(frame, size_t(width) * size_t(height) * 3);
  printf("fieldshot: f%d camx=%d camy=%d fnv=%08X\n", frameNumber, cameraX, cameraY, unsigned(fnv));
  fflush(stdout);
  return given;
}

int QvDebugReturnProbe(const QvFieldState* s, int32_t frameNumber, int32_t returnedAt, const uint8_t* frame,
                       int32_t width, int32_t height) {
  if (!QvEnvOn(&g_swReturnProbe) || returnedAt < 0 || !frame || width <= 0 || height <= 0) return 0;
  // Widened to 64 bits so the difference cannot overflow. With the switch at 30 and a return at
  // frame 500, the first report comes at frame 530.
  if (int64_t(frameNumber) - returnedAt < QvEnvLong(&g_swReturnProbe, 0)) return 0;
  int32_t placed = 0, enemies = 0;
  for (int32_t n = 0; n < QvFieldObjCount(s); n++) {
    int visible = 0;
    QvFieldObjDrawInfo(s, n, &visible, nullptr, nullptr, nullptr, nullptr);
    if (!visible) continue;
    placed++;
    const int32_t mode = QvFieldObjMode(s, n);
    if (mode >= 3 && mode <= 6) enemies++;
  }
  const uint32_t fnv = QvFnv1a32(frame, size_t(width) * size_t(height) * 3);
  printf("returnprobe: f%d explore=%d placed=%d placed_enemies=%d fieldfnv=%08X\n", frameNumber,
         QvFieldControlFlag(s), placed, enemies, unsigned(fnv));
  fflush(stdout);
  return 1;
}

static void WriteP6Spaced(const char* path, const uint8_t* rgb, int32_t width, int32_t height) {
  FILE* f = fopen(path, "wb");
  if (!f) return;
  // PPM has a single whitespace character after the maximum value, with the pixels right behind
  // it; a second one would shift the picture by a byte.
  fprintf(f, "P6 %d %d 255 ", width, height);
  fwrite(rgb, 1, size_t(width) * size_t(height) * 3, f);
  fclose(f);
}

void QvDebugStatePictures(int32_t index, const QvDebugStateView* view) {
  if (!view) return;
  char path[64];
  if (view->frame && view->frameWidth > 0) {
    snprintf(path, sizeof path, "qv_debug_%03d_frame.ppm", index);
    WriteP6Spaced(path, view->frame, view->frameWidth, 224);
  }
  if (view->screen && view->screenWidth > 0 && view->screenHeight > 0) {
    snprintf(path, sizeof path, "qv_debug_%03d_screen.ppm", index);
    WriteP6Spaced(path, view->screen, view->screenWidth, view->screenHeight);
  }
  // Append mode puts these indented lines under the save's own log line, which SaveField writes
  // first.
  FILE* log = fopen("qv_debug_log.txt", "ab");
  if (!log) return;
  for (int32_t i = 0; i < 2; i++) {
    // A missing record prints as zeros, so the log keeps both motion lines.
    const QvMotionRecord* m = view->motion[i];
    fprintf(log, "     motion[%d]%s valid %d scene %X cam (%d,%d) o2 (%d,%d) o3 (%d,%d) native %d own[0] %02X\n", i,
            i == view->nextMotion ? " (next)" : "", m ? int(m->valid) : 0, m ? unsigned(m->sceneId) : 0u,
            m ? m->cameraX : 0, m ? m->cameraY : 0, m ? m->bg2X : 0, m ? m->bg2Y : 0, m ? m->bg3X : 0,
            m ? m->bg3Y : 0, m && m->layerSet ? 1 : 0, m ? unsigned(m->ids[0]) : 0u);
  }
  fprintf(log, "     screen %dx%d settings: render_scale %d interpolation %d\n", view->screenWidth, view->screenHeight,
          view->renderScale, view->interpolation);
  fclose(log);
}
