/*
 * Draws known pixels through the Vulkan presenter and compares the shots read back with what was
 * uploaded. The drawing tests keep the drivers mapped, open a virtual X display, create the
 * presenter and then upload, draw, and shoot or swap. A draw opens a frame, and a swap or a
 * screenshot ends it, so much of what is checked here concerns what is allowed before, during and
 * after an open frame. Two table tests call the plain present mode and blit arithmetic without any
 * display. A parameterised test breaks the start of Vulkan on purpose and expects the SDL renderer
 * in its place.
 */
#include "host/presenter_vulkan.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "host/presenter.h"
#include "host/presenter_sdl.h"
#include "support/presenter_video.h"
#include "support/temp_files.h"
#include "support/vulkan_drivers.h"
#include "support/xvfb_display.h"

namespace {

// The folder of the test program (under the build folder), where the shot
// meant to be looked at is kept.
std::string BuildFolderFile(const char* name) {
  // readlink does not terminate what it writes, so one byte is held back for the zero added below.
  // When the link cannot be read, the bare name is returned and the file lands in the working
  // directory.
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return std::string(name);
  exe[n] = 0;
  std::string dir(exe);
  // Keeps the slash: "/b/tests/run" gives "/b/tests/" plus the name. Without any slash rfind
  // yields npos, and npos + 1 is 0, so the folder part comes out empty.
  return dir.substr(0, dir.rfind('/') + 1) + name;
}

// Vsync is off unless a test turns it on, and it has to do so before the presenter is created from
// the config.
QvVideoConfig VulkanConfig(int32_t ww, int32_t wh) {
  QvVideoConfig cfg;
  QvVideoConfigDefaults(&cfg);
  cfg.backend = kQvBackendVulkan;
  cfg.vsync = 0;
  cfg.windowWidth = ww;
  cfg.windowHeight = wh;
  return cfg;
}

// Whether the notes of a failed creation say that the machine has no Vulkan
// to offer (rather than that the backend went wrong).
bool NoVulkanHere(const QvTestNotes& notes) {
  // The texts ending in "(" are beginnings of lines whose reason varies, while those ending in a
  // newline are whole lines. They have to match the backend's wording exactly: a reworded note
  // would turn a skip into a failure on machines without Vulkan.
  return notes.Count("[video] Vulkan: no loader (") || notes.Count("[video] Vulkan: no instance\n") ||
         notes.Count("[video] Vulkan: no device presents to the window\n") ||
         notes.Count("[video] Vulkan: no surface (");
}

// The loader and its drivers stay mapped for the process before any
// Vulkan instance is made (see support/vulkan_drivers.h).
#define QV_OPEN_XVFB(scope)     \
  QvTestVulkanDriversKeep();    \
  QV_TEST_OPEN_VIDEO(scope, QvTestDisplay::Xvfb)

// A presenter on Vulkan, or a skip when this machine has no Vulkan device.
#define QV_CREATE_VULKAN(p, cfg)                                                                  \
  QvPresenter* p = nullptr;                                                                       \
  {                                                                                               \
    QvTestNotes notes;                                                                            \
    p = QvPresenterCreate(&cfg);                                                                  \
    ASSERT_NE(p, nullptr) << SDL_GetError();                                                      \
    if (QvPresenterBackend(p) != kQvBackendVulkan && NoVulkanHere(notes)) {                       \
      QvPresenterDestroy(p);                                                                      \
      GTEST_SKIP() << "no Vulkan device under the X server (is mesa-vulkan-drivers installed?): " \
                   << notes.text;                                                                 \
    }                                                                                             \
    ASSERT_EQ(QvPresenterBackend(p), kQvBackendVulkan) << notes.text;                             \
    EXPECT_EQ(notes.text, "");                                                                    \
  }

// Waits (bounded) until the window's drawable has the size.
bool DrawableBecomes(QvPresenter* p, int32_t w, int32_t h) {
  // 200 rounds of 5 ms make about one second. The events must be pumped in each round, since SDL
  // learns of the new window size from the X server's events.
  for (int i = 0; i < 200; i++) {
    SDL_PumpEvents();
    int32_t dw = 0, dh = 0;
    QvPresenterDrawableSize(p, &dw, &dh);
    if (dw == w && dh == h) return true;
    SDL_Delay(5);
  }
  return false;
}

// Draws at 1x on a window of the frame's own size, so no scaling can blur the comparison and a
// single wrong byte counts.
TEST(PresenterVulkan, AKnownFrameComesBackByteExactThroughTheScreenshot) {
  QV_OPEN_XVFB(video);
  QvVideoConfig cfg = VulkanConfig(256, 224);
  QV_CREATE_VULKAN(p, cfg);
  QvVulkanState* vk = QvPresenterVulkan(p);
  ASSERT_NE(vk, nullptr);
  EXPECT_EQ(std::string(QvPresenterName(p)), QvVulkanName(vk));
  // rfind from position 0 can match only at the very start, so a result of 0 means "begins with".
  EXPECT_EQ(std::string(QvPresenterName(p)).rfind("Vulkan 1.", 0), 0u) << QvPresenterName(p);
  std::vector<uint8_t> px = QvTestFramePattern(256, 224);
  QvTestDir dir;
  std::string path = dir.File("shot.bmp");
  QvTestShot s = QvTestDrawAndShoot(p, px, nullptr, path);
  ASSERT_EQ(s.written, 1);
  // The screenshot presented the frame: the swap has nothing left to end.
  EXPECT_EQ(QvVulkanFrameOpen(vk), 0);
  QvPresenterSwap(p);
  ASSERT_EQ(s.w, 256);
  ASSERT_EQ(s.h, 224);
  EXPECT_EQ(s.bits, 32);
  // Row 223 is the last one, and channel 1 holds the row here. An image stored upside down would
  // show row 0 at this place.
  EXPECT_EQ(s.At(5, 223)[1], 223);  // the right way up
  EXPECT_EQ(QvTestShotDiffer(s, px), 0u);
  // The second frame takes a new upload.
  for (uint8_t& b : px) b = (uint8_t)(b ^ 0xA5);
  // The XOR with 0xA5 changed every byte, so a shot that still showed the first upload could not
  // match.
  QvTestShot second = QvTestDrawAndShoot(p, px, nullptr, path);
  ASSERT_EQ(second.written, 1);
  EXPECT_EQ(QvTestShotDiffer(second, px), 0u);
  QvPresenterDestroy(p);
}

TEST(PresenterVulkan, ScaledAndOverscannedRectanglesShowTheSamePartAsTheBlitRegionSays) {
  QV_OPEN_XVFB(video);
  QvVideoConfig cfg = VulkanConfig(512, 448);
  QV_CREATE_VULKAN(p, cfg);
  std::vector<uint8_t> px = QvTestFramePattern(256, 224);
  // Uploaded once for all the cases: each later draw has to reuse the same frame with another
  // rectangle.
  QvPresenterUpload(p, px.data());
  struct Case {
    QvVideoRect rect;
    const char* why;
  };
  // All rectangles but the last are exactly twice the 256 x 224 frame, which lets the loop below
  // find the source pixel by halving. At (100, 50) only 412 x 398 pixels of the picture remain on
  // the window.
  const Case cases[] = {
      {{0, 0, 512, 448}, "2x filling the window"},
      {{-64, -32, 512, 448}, "2x reaching past the top left"},
      {{100, 50, 512, 448}, "2x reaching past the bottom right"},
      {{600, 0, 256, 224}, "wholly outside: black only"},
  };
  QvTestDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Opens a new frame in each pass. The screenshot below ends it, so the next case starts
    // without one open.
    QvPresenterDraw(p, &c.rect, 0);
    std::string path = dir.File("rect.bmp");
    ASSERT_EQ(QvPresenterScreenshot(p, path.c_str()), 1);
    QvTestShot s = QvTestShotLoad(path);
    ASSERT_EQ(s.w, 512);
    ASSERT_EQ(s.h, 448);
    size_t wrong = 0;
    for (int32_t y = 0; y < 448; y++)
      for (int32_t x = 0; x < 512; x++) {
        // For the rectangle at -64 the window's column 0 gives fx = 64 / 2 = 32, so the first 32
        // source columns are cut off.
        int32_t fx = (x - c.rect.x) / 2, fy = (y - c.rect.y) / 2;
        // The comparisons with the rectangle's corner cannot be dropped: division rounds towards
        // zero, so column 99 beside a rectangle at 100 gives -1 / 2 = 0 and would pass for source
        // column 0.
        bool inside = x >= c.rect.x && y >= c.rect.y && fx < 256 && fy < 224;
        uint8_t want[3] = {0, 0, 0};
        // The pattern is packed at three bytes a pixel with no padding between rows. Pixels
        // outside the picture keep the black set above.
        if (inside) memcpy(want, &px[((size_t)fy * 256 + (size_t)fx) * 3], 3);
        // Counts the wrong pixels so that a broken case reports one number instead of up to
        // 229,376 failures.
        wrong += memcmp(want, s.At(x, y), 3) != 0;
      }
    EXPECT_EQ(wrong, 0u);
  }
  QvPresenterDestroy(p);
}

TEST(PresenterVulkan, AWindowResizeRebuildsTheSwapchainAtTheNextFrame) {
  QV_OPEN_XVFB(video);
  QvVideoConfig cfg = VulkanConfig(256, 224);
  QV_CREATE_VULKAN(p, cfg);
  QvVulkanState* vk = QvPresenterVulkan(p);
  // Creation has already built a swapchain, so later counts are compared with this one and not
  // with a fixed number.
  uint32_t builds = QvVulkanSwapchainBuildsForTest(vk);
  SDL_SetWindowSize(QvPresenterWindow(p), 320, 200);
  // On X11 a resize is a request that the server carries out later, if at all. Drawing before it
  // has happened would test the old size.
  if (!DrawableBecomes(p, 320, 200)) {
    QvPresenterDestroy(p);
    GTEST_SKIP() << "the X server did not resize the window";
  }
  // The frame follows the window: 320 x 200 drawn at 1x.
  QvPresenterSetFrameSize(p, 320, 200);
  ASSERT_EQ(QvPresenterFrameWidth(p), 320);
  ASSERT_EQ(QvPresenterFrameHeight(p), 200);
  std::vector<uint8_t> px = QvTestFramePattern(320, 200);
  // The upload is handed no length, so the frame size has to be set first: 320 x 200 needs 192,000
  // bytes, against 172,032 for the old 256 x 224.
  QvPresenterUpload(p, px.data());
  QvPresenterDraw(p, nullptr, 0);
  // Exactly one more build: the resize is noticed when the frame is drawn, and it does not rebuild
  // twice.
  EXPECT_EQ(QvVulkanSwapchainBuildsForTest(vk), builds + 1);
  uint32_t ew = 0, eh = 0;
  QvVulkanExtentForTest(vk, &ew, &eh);
  EXPECT_EQ(ew, 320u);
  EXPECT_EQ(eh, 200u);
  QvTestDir dir;
  std::string path = dir.File("resized.bmp");
  ASSERT_EQ(QvPresenterScreenshot(p, path.c_str()), 1);
  QvTestShot s = QvTestShotLoad(path);
  ASSERT_EQ(s.w, 320);
  ASSERT_EQ(s.h, 200);
  EXPECT_EQ(QvTestShotDiffer(s, px), 0u);
  // The next frame at the same size keeps the swapchain.
  QvPresenterDraw(p, nullptr, 0);
  QvPresenterSwap(p);
  EXPECT_EQ(QvVulkanSwapchainBuildsForTest(vk), builds + 1);
  QvPresenterDestroy(p);
}

TEST(PresenterVulkan, AFrameSizeTheDeviceCannotHoldKeepsTheOldFrame) {
  QV_OPEN_XVFB(video);
  QvVideoConfig cfg = VulkanConfig(256, 224);
  QV_CREATE_VULKAN(p, cfg);
  std::vector<uint8_t> px = QvTestFramePattern(256, 224);
  QvPresenterUpload(p, px.data());
  // 1 << 20 asks for 1,048,576 columns. The refusal is seen through the width, which stays at 256.
  QvPresenterSetFrameSize(p, 1 << 20, 224);
  EXPECT_EQ(QvPresenterFrameWidth(p), 256);
  // Refused while a frame is open, too.
  QvPresenterDraw(p, nullptr, 0);
  // A width of 320 is accepted in the resize test, so it is the open frame that makes this call
  // return 0.
  EXPECT_EQ(QvVulkanSetFrameSize(QvPresenterVulkan(p), 320, 224), 0);
  QvTestDir dir;
  std::string path = dir.File("kept.bmp");
  // Ends the frame opened above. The pixels uploaded before both refusals must still be there.
  ASSERT_EQ(QvPresenterScreenshot(p, path.c_str()), 1);
  EXPECT_EQ(QvTestShotDiffer(QvTestShotLoad(path), px), 0u);
  QvPresenterDestroy(p);
}

// Filled by CountOverlay through the user pointer, so it has to outlive the time the pass is set.
struct OverlayCalls {
  int count = 0;
  VkCommandBuffer seen = VK_NULL_HANDLE;
};

void CountOverlay(VkCommandBuffer commands, void* user) {
  OverlayCalls* calls = (OverlayCalls*)user;
  calls->count++;
  calls->seen = commands;
}

// Follows one frame from before its draw to after its swap, with the overlay pass set and then
// taken away.
TEST(PresenterVulkan, TheOverlayRecordsIntoTheOpenFrameOnlyAndGetsWhatItsRendererNeeds) {
  QV_OPEN_XVFB(video);
  QvVideoConfig cfg = VulkanConfig(256, 224);
  QV_CREATE_VULKAN(p, cfg);
  QvVulkanState* vk = QvPresenterVulkan(p);
  QvVulkanImGuiHandles h{};
  ASSERT_EQ(QvVulkanImGuiInfo(vk, &h), 1);
  EXPECT_NE(h.instance, VK_NULL_HANDLE);
  EXPECT_NE(h.device, VK_NULL_HANDLE);
  EXPECT_NE(h.queue, VK_NULL_HANDLE);
  EXPECT_NE(h.descriptorPool, VK_NULL_HANDLE);
  EXPECT_NE(h.renderPass, VK_NULL_HANDLE);
  // Dear ImGui's Vulkan renderer asserts a minimum image count of at least 2 when it is
  // initialised.
  EXPECT_GE(h.minImageCount, 2u);
  EXPECT_GE(h.imageCount, 1u);
  EXPECT_LE(h.imageCount, 8u);
  // The lookup has to tell a known function from an unknown one by returning null, since a
  // renderer calls what it gets.
  EXPECT_NE(QvVulkanLoadFunction("vkCmdDraw", vk), nullptr);
  EXPECT_EQ(QvVulkanLoadFunction("vkNoSuchFunction", vk), nullptr);
  OverlayCalls calls;
  QvVulkanSetOverlayPass(vk, CountOverlay, &calls);
  // Without an open frame: no commands, the swap and the screenshot do nothing.
  EXPECT_EQ(QvVulkanFrameCommands(vk), VK_NULL_HANDLE);
  QvPresenterSwap(p);
  QvTestDir dir;
  EXPECT_EQ(QvPresenterScreenshot(p, dir.File("none.bmp").c_str()), 0);
  EXPECT_EQ(calls.count, 0);
  QvPresenterDraw(p, nullptr, 0);
  // Taken before the swap, because afterwards there is no open frame to ask. The overlay must have
  // been given this same buffer.
  VkCommandBuffer open = QvVulkanFrameCommands(vk);
  EXPECT_NE(open, VK_NULL_HANDLE);
  QvPresenterSwap(p);
  EXPECT_EQ(calls.count, 1);
  EXPECT_EQ(calls.seen, open);
  EXPECT_EQ(QvVulkanFrameCommands(vk), VK_NULL_HANDLE);
  QvVulkanSetOverlayPass(vk, nullptr, nullptr);
  // With the pass removed a full frame still goes through, and the count stays at 1.
  QvPresenterDraw(p, nullptr, 0);
  QvPresenterSwap(p);
  EXPECT_EQ(calls.count, 1);
  QvPresenterDestroy(p);
}

TEST(PresenterVulkan, VsyncIsFifoAndSwitchingItRebuildsTheSwapchain) {
  QV_OPEN_XVFB(video);
  QvVideoConfig cfg = VulkanConfig(256, 224);
  // Has to come before QV_CREATE_VULKAN, which hands the config to the creation.
  cfg.vsync = 1;
  QV_CREATE_VULKAN(p, cfg);
  QvVulkanState* vk = QvPresenterVulkan(p);
  EXPECT_EQ(QvVulkanPresentModeForTest(vk), VK_PRESENT_MODE_FIFO_KHR);
  uint32_t builds = QvVulkanSwapchainBuildsForTest(vk);
  // A Vulkan swapchain's present mode is fixed when it is created, so the switch costs a rebuild.
  // It waits for the next draw, as a resize does.
  QvPresenterSetVsync(p, 0);
  EXPECT_EQ(QvVulkanSwapchainBuildsForTest(vk), builds);  // only at the next frame
  QvPresenterDraw(p, nullptr, 0);
  QvPresenterSwap(p);
  EXPECT_EQ(QvVulkanSwapchainBuildsForTest(vk), builds + 1);
  QvPresenterDestroy(p);
}

// Calls the choice directly, so these cases run on a machine without Vulkan or a display.
TEST(PresenterVulkan, VsyncOffPrefersImmediateThenMailboxThenFifo) {
  struct Case {
    int vsync;
    std::vector<VkPresentModeKHR> offered;
    VkPresentModeKHR want;
  };
  // The wanted mode follows a fixed preference and not the order offered: the second case lists
  // FIFO first and still expects IMMEDIATE. FIFO_RELAXED is passed over. An empty list gives FIFO,
  // the mode Vulkan requires of every surface that can be presented to.
  const Case cases[] = {
      {1, {VK_PRESENT_MODE_IMMEDIATE_KHR, VK_PRESENT_MODE_MAILBOX_KHR, VK_PRESENT_MODE_FIFO_KHR},
       VK_PRESENT_MODE_FIFO_KHR},
      {0, {VK_PRESENT_MODE_FIFO_KHR, VK_PRESENT_MODE_MAILBOX_KHR, VK_PRESENT_MODE_IMMEDIATE_KHR},
       VK_PRESENT_MODE_IMMEDIATE_KHR},
      {0, {VK_PRESENT_MODE_FIFO_KHR, VK_PRESENT_MODE_MAILBOX_KHR}, VK_PRESENT_MODE_MAILBOX_KHR},
      {0, {VK_PRESENT_MODE_FIFO_RELAXED_KHR, VK_PRESENT_MODE_FIFO_KHR}, VK_PRESENT_MODE_FIFO_KHR},
      {0, {}, VK_PRESENT_MODE_FIFO_KHR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "vsync " << c.vsync << ", " << c.offered.size() << " offered");
    EXPECT_EQ(QvVulkanChoosePresentMode(c.vsync, c.offered.data(), (uint32_t)c.offered.size()), c.want);
  }
}

TEST(PresenterVulkan, TheBlitIsCutToTheTargetWithTheSourceShrunkInProportion) {
  struct Case {
    QvVideoRect rect;
    int32_t tw, th;
    int ok;
    // Corners in the order left, top, right, bottom, with the right and bottom ones exclusive.
    int32_t src[4], dst[4];
  };
  // At -64, -32 and 2x the source starts at 64 / 2 = 32 and 32 / 2 = 16, and the target ends at
  // 512 - 64 = 448 and 448 - 32 = 416. At 3x, 128 / 3 = 42.67 gives 43 and 640 / 3 = 213.33 gives
  // 213. The sliver is 4x wide and leaves two target columns, half a source column. In the last
  // case x + width does not fit in 32 bits, so the right edge needs wider arithmetic.
  const Case cases[] = {
      {{0, 0, 512, 448}, 512, 448, 1, {0, 0, 256, 224}, {0, 0, 512, 448}},
      {{-64, -32, 512, 448}, 512, 448, 1, {32, 16, 256, 224}, {0, 0, 448, 416}},
      {{100, 50, 512, 448}, 512, 448, 1, {0, 0, 206, 199}, {100, 50, 512, 448}},
      // 3x: the cut source rounds to the nearest column and row.
      {{-128, -112, 768, 672}, 512, 448, 1, {43, 37, 213, 187}, {0, 0, 512, 448}},
      {{512, 0, 256, 224}, 512, 448, 0, {}, {}},
      {{0, -224, 256, 224}, 512, 448, 0, {}, {}},
      {{0, 0, 0, 224}, 512, 448, 0, {}, {}},
      {{0, 0, 256, -5}, 512, 448, 0, {}, {}},
      // A sliver narrower than one source column is left out.
      {{-1022, 0, 1024, 224}, 512, 448, 0, {}, {}},
      {{INT32_MAX - 10, 0, INT32_MAX, 224}, 512, 448, 0, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rect.x << "," << c.rect.y << " " << c.rect.width << "x" << c.rect.height);
    int32_t src[4] = {}, dst[4] = {};
    ASSERT_EQ(QvVulkanBlitRegion(256, 224, &c.rect, c.tw, c.th, src, dst), c.ok);
    // A refused blit has no corners to compare, which is why those rows leave them empty.
    if (!c.ok) continue;
    for (int i = 0; i < 4; i++) {
      EXPECT_EQ(src[i], c.src[i]) << "src " << i;
      EXPECT_EQ(dst[i], c.dst[i]) << "dst " << i;
    }
  }
  int32_t src[4] = {}, dst[4] = {};
  // A null rectangle means the whole target: the full frame is stretched to 640 x 480, whatever
  // its proportions.
  ASSERT_EQ(QvVulkanBlitRegion(256, 224, nullptr, 640, 480, src, dst), 1);
  EXPECT_EQ(dst[2], 640);
  EXPECT_EQ(dst[3], 480);
  EXPECT_EQ(src[2], 256);
  EXPECT_EQ(src[3], 224);
}

struct FallbackCase {
  const char* name;
  QvTestDisplay display;
  bool noDrivers;         // the loader is pointed at no driver at all
  bool noLibrary;         // SDL is pointed at a loader library that is not there
  const char* firstLine;  // how the line saying why begins
};

// GoogleTest finds this through the type's namespace and prints the name in place of the struct's
// raw bytes.
void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.name; }

class PresenterVulkanFallback : public ::testing::TestWithParam<FallbackCase> {};

// Whatever stops Vulkan, creation must still give a usable presenter, say the reason first and
// then name the replacement.
TEST_P(PresenterVulkanFallback, VulkanThatCannotStartFallsBackToSdlRendererWithBothLines) {
  const FallbackCase& c = GetParam();
  QvTestDir dir;
  // Nothing creates this file. Its folder is new, so the path is sure to lead nowhere.
  std::string nothing = dir.File("no_driver.json");
  // The loader reads these when the instance is made; both names, old and new.
  QvTestEnv icd("VK_ICD_FILENAMES", c.noDrivers ? nothing.c_str() : nullptr);
  QvTestEnv drivers("VK_DRIVER_FILES", c.noDrivers ? nothing.c_str() : nullptr);
  std::string noLib = dir.File("libvulkan_absent.so.1");
  QvTestEnv library("SDL_VULKAN_LIBRARY", c.noLibrary ? noLib.c_str() : nullptr);
  // The two steps of QV_OPEN_XVFB written out, because the display comes from the case. The
  // variables above must be set before either step runs.
  QvTestVulkanDriversKeep();
  QV_TEST_OPEN_VIDEO(video, c.display);
  QvTestNotes notes;
  QvVideoConfig cfg = VulkanConfig(256, 224);
  QvPresenter* p = QvPresenterCreate(&cfg);
  ASSERT_NE(p, nullptr) << SDL_GetError();
  EXPECT_EQ(QvPresenterBackend(p), kQvBackendSdlRenderer);
  EXPECT_EQ(QvPresenterVulkan(p), nullptr);
  EXPECT_EQ(notes.text.rfind(c.firstLine, 0), 0u) << notes.text;
  // The colon matters: the closing line reads "Vulkan unavailable" and is not counted here, so
  // exactly one reason was given.
  EXPECT_EQ(notes.Count("[video] Vulkan: "), 1) << notes.text;
  EXPECT_EQ(notes.Count("[video] Vulkan unavailable -- SDL_Renderer instead\n"), 1) << notes.text;
  // The fallback shows the frame.
  std::vector<uint8_t> px = QvTestFramePattern(256, 224);
  QvTestShot s = QvTestDrawAndShoot(p, px, nullptr, dir.File("fallback.bmp"));
  ASSERT_EQ(s.written, 1);
  QvPresenterSwap(p);
  QvPresenterDestroy(p);
  EXPECT_EQ(QvTestShotDiffer(s, px), 0u);
}

const FallbackCase kFallbacks[] = {
    {"NoLoaderOnTheDummyDriver", QvTestDisplay::Dummy, false, false, "[video] Vulkan: no loader ("},
    // SDL itself refuses the window when no driver offers a surface.
    {"NoDriverUnderXvfb", QvTestDisplay::Xvfb, true, false, "[video] Vulkan: no loader ("},
    {"NoLoaderLibraryUnderXvfb", QvTestDisplay::Xvfb, false, true, "[video] Vulkan: no loader ("},
};

// The case names become part of the test names, so they have to be unique and free of blanks and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, PresenterVulkanFallback, ::testing::ValuesIn(kFallbacks),
                         [](const ::testing::TestParamInfo<FallbackCase>& info) { return info.param.name; });

// The picture to look at: the pattern at 2x, offset, on a 640 x 480 window,
// kept under the build folder.
TEST(PresenterVulkan, WritesAShotToLookAtUnderTheBuildFolder) {
  QV_OPEN_XVFB(video);
  QvVideoConfig cfg = VulkanConfig(640, 480);
  QV_CREATE_VULKAN(p, cfg);
  std::vector<uint8_t> px = QvTestFramePattern(256, 224);
  // Centres the 512 x 448 picture: (640 - 512) / 2 = 64 and (480 - 448) / 2 = 16.
  QvVideoRect rect{64, 16, 512, 448};
  std::string path = BuildFolderFile("presenter_vulkan_shot.bmp");
  QvTestShot s = QvTestDrawAndShoot(p, px, &rect, path);
  ASSERT_EQ(s.written, 1) << path;
  QvPresenterDestroy(p);
  ASSERT_EQ(s.w, 640);
  ASSERT_EQ(s.h, 480);
  EXPECT_EQ(s.At(63, 100)[0], 0);  // black beside the picture
  // Window pixel (84, 56) lies on source pixel (10, 20), whose first two channels hold its column
  // and row.
  EXPECT_EQ(s.At(64 + 2 * 10, 16 + 2 * 20)[0], 10);
  EXPECT_EQ(s.At(64 + 2 * 10, 16 + 2 * 20)[1], 20);
}

}  // namespace
