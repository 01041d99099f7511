// A whole location from arbitrary bytes, the way the run driver takes it: the
// container's records and a patched ROM, the location load, the post-load
// fill, a few hundred field ticks (the event script may write any work-RAM
// byte) and the field picture composed every few ticks from what the ticks
// leave. Nothing may read or write outside what it was given.
//
// Input: u16 location, u32 container length N, the container's N bytes (cut
// at the input's end), then a ROM patch list (fuzz_rom_patch.h) over a whole
// 4 MB image.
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

static constexpr int kTicks = 240;
static constexpr int kComposeEvery = 8;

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

  ResetAll();
  QvFuzzRomApply(rom, kQvFuzzRomSize, location, data + 6 + n, size - 6 - n);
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
  for (int t = 0; t < kTicks; t++) {
    if (record.state) QvFieldTick(record.state);
    if (t % kComposeEvery == 0) {
      QvFieldPictureFrame f{};
      f.fs = loaded ? &record : nullptr;
      f.frame = uint32_t(t);
      f.transitionBrightness = 15;
      f.sink = &screen->sink;
      QvFieldPictureCompose(&screen->picture, &f);
    }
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
