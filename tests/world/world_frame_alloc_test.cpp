// The overworld frame allocates nothing: every operator new of this program
// is counted while a frame runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/note.h"
#include "field/run_words.h"
#include "field/wram.h"
#include "world/world.h"
#include "world/world_frame.h"

namespace {
std::atomic<int> g_counting{0};
std::atomic<long> g_news{0};
}  // namespace

// The replacements hand out malloc blocks and take them back with free; the
// compiler cannot see that the pair matches.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) g_news.fetch_add(1, std::memory_order_relaxed);
  if (void* p = malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
#pragma GCC diagnostic pop

namespace {

TEST(WorldFrameAllocations, AFrameAllocatesNothing) {
  QvNoteSinkSet([](void*, const char*) {}, nullptr);
  auto world = std::make_unique<QvWorld>();
  auto wram = std::make_unique<QvWram>();
  auto words = std::make_unique<QvFieldRunWords>();
  std::vector<uint8_t> frame(256 * 224 * 3, 0);
  memset(static_cast<void*>(world.get()), 0, sizeof(QvWorld));
  memset(wram.get(), 0, sizeof(QvWram));
  memset(static_cast<void*>(words.get()), 0, sizeof(QvFieldRunWords));
  world->wram = wram.get();
  world->walk.state = 1;
  world->exitUnderLeader = -1;
  QvWorldFrameState state{};
  QvWorldFrameEntered(&state, 0, 0);
  int32_t transition = 0, cap = 15;
  QvWorldFrameIo io{};
  io.words = words.get();
  io.state = &state;
  io.transition = &transition;
  io.brightnessCap = &cap;
  io.stopFrame = 1 << 30;
  io.pad = 0x0040;
  QvWramWrite8(wram.get(), 0x7E001D, 9);  // a faded picture
  QvWorldFrame(&io, world.get(), frame.data(), wram.get());  // first-use notes
  g_counting = 1;
  for (int f = 0; f < 32; f++) {
    QvWorldFrame(&io, world.get(), frame.data(), wram.get());
    words->frame++;
  }
  g_counting = 0;
  EXPECT_EQ(g_news.load(), 0);
  EXPECT_EQ(world->walk.x, 1536 - 32);  // the first frame only turned control on
  QvNoteSinkSet(nullptr, nullptr);
}

}  // namespace
