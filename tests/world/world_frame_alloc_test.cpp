// The overworld frame allocates nothing: every operator new of this program
// is counted while a frame runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "base/note.h"
#include "support/world_frame_rig.h"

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
  QvTestWorldFrameRig rig(256, 9);  // a faded picture
  rig.Frame();                      // first-use notes
  g_counting = 1;
  for (int f = 0; f < 32; f++) rig.Frame();
  g_counting = 0;
  EXPECT_EQ(g_news.load(), 0);
  EXPECT_EQ(rig.world->walk.x, 1536 - 32);  // the first frame only turned control on
  QvNoteSinkSet(nullptr, nullptr);
}

}  // namespace
