// A whole location from arbitrary bytes, the way the run driver takes it: the
// container's records and a patched ROM, the location load, the post-load
// fill, a few field ticks and the field picture composed after each. Before
// a tick the input's own work-RAM bytes are written (what the event script,
// the lead or a loaded state could leave: the window, the layers, the
// scroll, the sprite slots), so that the picture reads states a short run
// reaches. Nothing may read or write outside what it was given.
//
// Input: u16 location, u32 container length N, the container's N bytes (cut
// at the input's end), u8 ticks (1 + bits 0-1), u8 touch count (bits 0-4),
// that many touches of u8 tick, u8 area (kTouchAreas, mod its count), u16
// offset in the area (mod its length), u8 value, then a ROM patch list
// (fuzz_rom_patch.h) over a whole 4 MB image.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/le.h"
#include "base/note.h"
#include "data/asset_container.h"
#include "data/lz.h"
#include "data/rom_view.h"
#include "data/vram_sink.h"
#include "field/field_scene.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/location_load.h"
#include "field/post_load_fill.h"
#include "field/tile_probes.h"
#include "field/wram.h"
#include "fuzz_rom_patch.h"
#include "host/presenter_headless.h"
#include "render/field_picture.h"
#include "render/vram_image.h"
#include "support/field_frame.h"
#include "support/synthetic_location.h"

static constexpr int kTicksMax = 4;
static constexpr int kTouchesMax = 31;
static constexpr size_t kTouchBytes = 5;

// Where a touch lands: the two banks whole, then the work-RAM areas the field
// picture reads (screen and lead words, the window and layer bytes, the
// objects' priorities and frames, the object tables, the map and scroll
// words, the colour and window tables of $7F), so a short offset hits them.
struct TouchArea {
  uint32_t start, length;
};
static constexpr TouchArea kTouchAreas[] = {
    {0x7E0000, 0x10000}, {0x7F0000, 0x10000}, {0x7E0100, 0x100}, {0x7E0B00, 0x100},  {0x7E0C00, 0x400},
    {0x7E1000, 0xC00},   {0x7E1D00, 0x100},   {0x7F0200, 0x100}, {0x7F0A00, 0x200},
};
static constexpr uint32_t kTouchAreaCount = sizeof kTouchAreas / sizeof kTouchAreas[0];

static uint32_t TouchAddress(uint8_t area, uint16_t offset) {
  const TouchArea& a = kTouchAreas[area % kTouchAreaCount];
  return a.start + offset % a.length;
}

static void Quiet(void*, const char*) {}

// Every process-wide record of the field and the renderer back to its start,
// so that nothing one input leaves reaches the next.
static void ResetAll() {
  QvTestFieldReset();
  QvFieldMapLoadMarksReset();
  QvTestRenderReset();
  QvRomViewTestReset();
  QvLzTestReset();
}

namespace {
struct Screen {
  QvFieldPicture picture{};
  QvPresenterHeadless headless{};
  QvFrameSink sink{};
  int ok = 0;
};
}  // namespace

static Screen* ScreenGet() {
  static Screen* screen = [] {
    Screen* s = new Screen;
    s->ok = QvFieldPictureInit(&s->picture) && QvPresenterHeadlessInit(&s->headless);
    if (s->ok) s->sink = QvPresenterHeadlessSink(&s->headless);
    return s;
  }();
  return screen->ok ? screen : nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6 || size > (1u << 20)) return 0;
  QvNoteSinkSet(Quiet, nullptr);
  Screen* screen = ScreenGet();
  QvFuzzRom* rom = QvFuzzRomGet();
  if (!screen || !rom) return 0;

  const int32_t location = int32_t(QvLe16(data));
  size_t n = QvLe32(data + 2);
  if (n > size - 6) n = size - 6;
  uint8_t* image = static_cast<uint8_t*>(malloc(n ? n : 1));
  if (!image) return 0;
  if (n) memcpy(image, data + 6, n);
  QvAssetContainer c{};
  if (!QvAssetAdopt(&c, image, int32_t(n))) return 0;
  const uint8_t* at = data + 6 + n;
  const uint8_t* end = data + size;
  const int ticks = at < end ? 1 + (*at++ & (kTicksMax - 1)) : 1;
  int touches = at < end ? *at++ & kTouchesMax : 0;
  if (size_t(end - at) < kTouchBytes * size_t(touches)) touches = int(size_t(end - at) / kTouchBytes);
  const uint8_t* touch = at;
  at += kTouchBytes * size_t(touches);

  ResetAll();
  QvFuzzRomApply(rom, kQvFuzzRomSize, location, at, size_t(end - at));
  QvFieldRomSet(rom->bytes, rom->len);
  QvRomExcerptsLoad(&c);
  QvLzCacheSet(&c, rom->bytes);
  QvVramSink sink = QvRenderVramSinkRecord();
  QvVramSinkInstall(&sink);
  QvRenderVramWramSet(QvWramGet());

  QvFieldScene record{};
  const int loaded = QvFieldLocationLoad(&c, &record, location, nullptr);
  if (loaded) {
    QvFieldVramFill(&record, location);
    QvFieldSpriteSlotsReset();
  }
  for (int t = 0; t < ticks; t++) {
    QvWram* w = record.state && record.state->wram ? record.state->wram : QvWramGet();
    for (int k = 0; k < touches; k++) {
      const uint8_t* e = touch + kTouchBytes * size_t(k);
      if (e[0] % ticks != t) continue;
      QvWramWrite8(w, TouchAddress(e[1], QvLe16(e + 2)), e[4]);
    }
    if (record.state) QvFieldTick(record.state);
    QvFieldPictureFrame f{};
    f.fs = loaded ? &record : nullptr;
    f.frame = uint32_t(t);
    f.transitionBrightness = 15;
    f.sink = &screen->sink;
    QvFieldPictureCompose(&screen->picture, &f);
  }

  QvFieldTileProbeMapSet(nullptr);
  QvFieldSceneFree(&record);
  QvRenderVramWramSet(nullptr);
  QvVramSinkInstall(nullptr);
  QvLzCacheSet(nullptr, nullptr);
  QvRomExcerptsLoad(nullptr);
  QvFieldRomSet(nullptr, 0);
  QvAssetClose(&c);
  return 0;
}
