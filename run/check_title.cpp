// The title scene machine's checks ("--seqstage", "--seqtimeline",
// "--seqhdma"): an entry started and played on a fresh record of its own,
// its picture and sprite table hashed, its fade and hold timed; the title's
// HDMA run over a memory image and its lines printed by runs.
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/env_switch.h"
#include "base/hash.h"
#include "base/le.h"
#include "run/arg_number.h"
#include "run/check_files.h"
#include "run/run_checks.h"
#include "sequence/title_render.h"
#include "sequence/title_scene.h"

namespace {

constexpr int32_t kFrameBytes = 256 * 224 * 3;
constexpr int32_t kTimelineFrames = 400;

// A title record of the check's own: the program-wide one stays as it was.
std::unique_ptr<QvTitleScene> Scene() { return std::unique_ptr<QvTitleScene>(new (std::nothrow) QvTitleScene{}); }

int32_t ArgOr(int argc, char** argv, int i, int32_t fallback) {
  return QvCheckArgGiven(argc, argv, i) ? QvRunNumber(argv[i], 10) : fallback;
}

void NotPorted(const char* check, int32_t entry) {
  printf("%s: entry %d is NOT ported (sequence_table.md section 5)\n", check, int(entry));
}

// The check's HDMA channels: CGADSUB, the fixed colour, TM and TS as a
// pair, CGWSEL, the colour window's edges and its settings, each from its
// own table in the title's $F000 area.
void HdmaChannels(QvTitleScene* s) {
  const QvTitleHdmaChannel channels[6] = {
      {0x00, 0x31, 0, 0, 0xF000}, {0x00, 0x32, 0, 0, 0xF080}, {0x01, 0x2C, 0, 0, 0xF100},
      {0x00, 0x30, 0, 0, 0xF180}, {0x01, 0x26, 0, 0, 0xF200}, {0x00, 0x25, 0, 0, 0xF280},
  };
  memcpy(s->hdma, channels, sizeof channels);
  s->hdmaEnable = 0x3F;
}

}  // namespace

int QvCheckSeqStage(int argc, char** argv, int index) {
  if (!argv) return 1;
  const int32_t entry = ArgOr(argc, argv, index + 1, 1);
  const int32_t frames = ArgOr(argc, argv, index + 2, 60);
  int32_t starts = ArgOr(argc, argv, index + 3, 1);
  if (starts < 1) starts = 1;
  std::unique_ptr<QvTitleScene> s = Scene();
  std::vector<uint8_t> picture(kFrameBytes);
  if (!s) return 1;
  int started = 0;
  for (int32_t k = 0; k < starts; k++) started = QvTitleStart(s.get(), entry);
  if (!started) {
    NotPorted("seqstage", entry);
    return 1;
  }
  for (int32_t f = 0; f < frames; f++) QvTitleUpdate(s.get());
  QvTitleRender(s.get(), picture.data(), 256, 224);
  printf("seqstage: entry %d page %d frame %d bri=%02X tasks=%04X,%04X done=%d fnv32=%08X\n", int(entry),
         int(s->variant), int(s->frameCount), unsigned(s->brightness), unsigned(s->task[0]), unsigned(s->task[1]),
         int(s->end), unsigned(QvFnv1a32(picture.data(), picture.size())));
  const uint8_t* oam = s->display.oam;
  int sprites = 0;
  for (int i = 0; i < 128; i++)
    if (oam[4 * i + 1] != 224) sprites++;
  printf("seqoam: entry %d page %d sprites=%d fnv32=%08X\n", int(entry), int(s->variant), sprites,
         unsigned(QvFnv1a32(oam, sizeof s->display.oam)));
  static QvEnvSwitch shot{"QV_SEQSHOT"};
  const char* path = QvEnvValue(&shot);
  if (path && *path) {
    uint8_t size[8];
    QvPutLe32(size, 256);
    QvPutLe32(size + 4, 224);
    if (FILE* f = fopen(path, "wb")) {
      fwrite(size, 1, sizeof size, f);
      fwrite(picture.data(), 1, picture.size(), f);
      fclose(f);
      printf("seqshot: -> %s\n", path);
    }
  }
  return 0;
}

int QvCheckSeqTimeline(int argc, char** argv, int index) {
  if (!argv) return 1;
  const int32_t entry = ArgOr(argc, argv, index + 1, 1);
  const int32_t count = ArgOr(argc, argv, index + 2, 5);
  // No runs asked for: nothing to start, nothing printed.
  if (count <= 0) return 0;
  std::unique_ptr<QvTitleScene> s = Scene();
  if (!s) return 1;
  for (int32_t run = 0; run < count; run++) {
    if (!QvTitleStart(s.get(), entry)) {
      NotPorted("seqtimeline", entry);
      return 1;
    }
    // The fade word is the first task slot (the fade-in, until it ends),
    // the current task routine the second ($6BE5, then the fade-out $34E3).
    int32_t fadein = -1, hold = -1, total = -1;
    for (int32_t f = 1; f <= kTimelineFrames; f++) {
      const int running = QvTitleUpdate(s.get());
      if (fadein < 0 && s->task[0] == 0) fadein = f;
      if (hold < 0 && s->task[1] == 0x34E3) hold = f;
      if (!running) {
        total = f;
        break;
      }
    }
    printf("seqtimeline: entry %d page %d fadein=%d hold=%d teardown=%d total=%d bri=%02X\n", int(entry),
           int(s->variant), int(fadein), int(hold), int(total - hold), int(total), unsigned(s->brightness));
  }
  return 0;
}

int QvCheckSeqHdma(int argc, char** argv, int index) {
  if (!argv) return 1;
  const char* path = QvCheckArgGiven(argc, argv, index + 1) ? argv[index + 1] : "";
  std::vector<uint8_t> memory;
  long size = 0;
  if (!QvCheckReadFile(path, 65536, &memory, &size)) {
    printf("seqhdma: cannot open %s\n", path);
    return 1;
  }
  if (size != 65536) {
    printf("seqhdma: %s is %u bytes, need 65536\n", path, unsigned(size));
    return 1;
  }
  std::unique_ptr<QvTitleScene> s = Scene();
  if (!s) return 1;
  HdmaChannels(s.get());
  std::vector<uint8_t> lines(224 * 9);
  QvTitleSetHdmaMemory(memory.data());
  const int32_t n = QvTitleHdmaLines(s.get(), lines.data(), 224);
  QvTitleSetHdmaMemory(nullptr);
  for (int32_t first = 0; first < n;) {
    int32_t last = first;
    while (last + 1 < n && !memcmp(&lines[9 * size_t(last + 1)], &lines[9 * size_t(first)], 9)) last++;
    const uint8_t* l = &lines[9 * size_t(first)];
    printf("seqhdma: lines %3d..%3d math=%02X half=%d sub=%d fixed=(%2d,%2d,%2d) TM=%02X TS=%02X\n", int(first + 1),
           int(last + 1), unsigned(l[0]), int(l[1]), int(l[2]), int(l[3]), int(l[4]), int(l[5]), unsigned(l[6]),
           unsigned(l[7]));
    first = last + 1;
  }
  return 0;
}
