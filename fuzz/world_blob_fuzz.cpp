// Arbitrary bytes as a world blob (container kind 17, world 0), the way the
// run takes one: worldInit builds the record, and a blob it keeps is entered
// at its first exit's tile (or the map's corner), walked left for a few
// overworld frames with the action button down over every exit it holds,
// reloaded as after a menu and freed. No read may leave the blob, the work
// RAM or the record's video memory.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/note.h"
#include "data/asset_container.h"
#include "field/run_words.h"
#include "field/wram.h"
#include "support/container_writer.h"
#include "world/world.h"
#include "world/world_frame.h"
#include "world/world_hooks.h"
#include "world/world_render.h"
#include "world/world_services.h"

static void Quiet(void*, const char*) {}

// Every process-wide record of the world module back to its start, so that
// nothing one input leaves reaches the next.
static void ResetAll() {
  QvWorldFrameTestReset();
  QvWorldEntryTestReset();
  QvWorldLoadTestReset();
  QvWorldRenderTestReset();
  QvWorldHooksReset();
  QvWorldRestoredSet(0);
  QvWramInit(QvWramGet());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 18)) return 0;
  QvNoteSinkSet(Quiet, nullptr);
  ResetAll();
  QvTestContainer tc;
  QvTestContainerAdd(tc, kQvWorldBlobKind, 0, std::vector<uint8_t>(data, data + size));
  const std::vector<uint8_t> bytes = QvTestContainerBytes(tc);
  uint8_t* image = static_cast<uint8_t*>(malloc(bytes.size()));
  if (!image) return 0;
  memcpy(image, bytes.data(), bytes.size());
  QvAssetContainer c{};
  if (!QvAssetAdopt(&c, image, int32_t(bytes.size()))) return 0;

  static QvWorld world;
  memset(static_cast<void*>(&world), 0, sizeof world);
  if (worldInit(&c, &world, 0)) {
    QvWram* w = world.wram;
    // The first exit's tile, as an exit of the field would enter there.
    const uint8_t exits = size > uint32_t(kQvWorldBlobExitCount) ? data[kQvWorldBlobExitCount] : 0;
    int32_t x = 0, y = 0;
    if (exits) {
      x = 8 * data[kQvWorldBlobExits + 5];
      y = 8 * data[kQvWorldBlobExits + 6];
    }
    QvWorldEnter(&world, x, y);
    static QvFieldRunWords words;
    memset(static_cast<void*>(&words), 0, sizeof words);
    QvWorldFrameState state{};
    QvWorldFrameEntered(&state, 0, 0);
    int32_t transition = 0, cap = 15;
    QvWorldFrameIo io{};
    io.words = &words;
    io.state = &state;
    io.transition = &transition;
    io.brightnessCap = &cap;
    io.stopFrame = 1 << 30;
    io.pad = 0x0040;  // left
    io.width = 256;
    static uint8_t frame[256 * 224 * 3];
    for (int32_t f = 0; f < 12; f++) {
      // Each exit in turn lies under the leader with the action button down.
      world.exitUnderLeader = exits ? int16_t(7 * (f % exits)) : int16_t(-1);
      QvWramWrite8(w, 0x7E00F8, 0x80);
      QvWorldFrame(&io, &world, frame, w);
      words.frame++;
    }
    for (uint32_t k = 0; k < exits; k++) {
      QvWorldExit e{};
      QvWorldExitRead(w, uint16_t(7 * k), &e);
    }
    QvWorldReload(&c, &world);
    QvWorldVramReload(&c, &world);
  }
  QvWorldFree(&world);
  QvAssetClose(&c);
  return 0;
}
