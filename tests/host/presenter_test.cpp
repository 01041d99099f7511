/*
 * Runs the window presenter on its SDL_Renderer and OpenGL backends and checks the picture, sizes,
 * fall-backs and null arguments. A PresenterBackend test takes one row of kBackends, opens that
 * row's display, turns the row into a config, creates the presenter with QV_CREATE and, in the
 * picture tests, compares a screenshot with the pattern it drew. The Presenter tests cover single
 * rules, mostly on SDL's dummy video driver. Video is opened before the presenter is created, and
 * the presenter is destroyed before the video object leaves scope.
 */
#include "host/presenter.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_opengl.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "host/presenter_gl.h"
#include "host/presenter_record.h"
#include "host/presenter_sdl.h"
#include "support/presenter_video.h"
#include "support/temp_files.h"
#include "support/xvfb_display.h"

namespace {

// The name the presenter should give, asked of SDL or of GL directly.
std::string ExpectedName(QvPresenter* p) {
  if (QvPresenterBackend(p) == kQvBackendOpenGl) {
    using GetString = const GLubyte*(APIENTRY*)(GLenum);
    // Looked up at run time and called through the APIENTRY convention. It needs the presenter's
    // context to be current: glGetString returns null without one, which text turns into "?" and
    // so into a failed comparison instead of a crash.
    auto get = (GetString)SDL_GL_GetProcAddress("glGetString");
    if (!get) return "(no glGetString)";
    auto text = [&](GLenum which) {
      const GLubyte* s = get(which);
      return s ? std::string((const char*)s) : std::string("?");
    };
    return "OpenGL " + text(GL_VERSION) + " (" + text(GL_RENDERER) + ")";
  }
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(QvPresenterRenderer(p), &info) != 0) return "(no renderer)";
  return std::string("SDL_Renderer (") + info.name + ")";
}

// One row of the backend tests. The backend asked for and the one expected are separate fields,
// because creation may fall back to another backend.
struct BackendCase {
  const char* name;
  QvTestDisplay display;
  uint32_t backend;
  uint32_t software;
  uint32_t wantBackend;  // what the presenter runs on
};

// Turns a row into a config with the window size a test wants. Vsync is off so that swaps need not
// wait for a refresh. The frame size keeps its default of 256 by 224 whatever the window is, so a
// test that wants a wider frame sets it after creation.
QvVideoConfig Config(const BackendCase& c, int32_t ww, int32_t wh) {
  QvVideoConfig cfg;
  QvVideoConfigDefaults(&cfg);
  cfg.backend = c.backend;
  cfg.softwareRenderer = c.software;
  cfg.vsync = 0;
  cfg.windowWidth = ww;
  cfg.windowHeight = wh;
  return cfg;
}

// The order matters: the texture limit test takes row 2 by index and checks its name first. The
// names become parts of test names, where googletest accepts just letters, digits and underscores,
// without duplicates.
const BackendCase kBackends[] = {
    {"SdlSoftwareDummy", QvTestDisplay::Dummy, kQvBackendSdlRenderer, 1, kQvBackendSdlRenderer},
    {"SdlSoftwareXvfb", QvTestDisplay::Xvfb, kQvBackendSdlRenderer, 1, kQvBackendSdlRenderer},
    {"SdlAcceleratedXvfb", QvTestDisplay::Xvfb, kQvBackendSdlRenderer, 0, kQvBackendSdlRenderer},
    {"OpenGlXvfb", QvTestDisplay::Xvfb, kQvBackendOpenGl, 0, kQvBackendOpenGl},
};

// Found by googletest through argument lookup; without it a failing case would be printed as the
// raw bytes of the struct.
void PrintTo(const BackendCase& c, std::ostream* os) { *os << c.name; }

class PresenterBackend : public ::testing::TestWithParam<BackendCase> {};

std::string CaseName(const ::testing::TestParamInfo<BackendCase>& info) { return info.param.name; }

// The case's presenter; an OpenGL case under an X server without Mesa's
// drivers (no context at all) is skipped, any other fall-back fails.
#define QV_CREATE(p, c, cfg)                                                                             \
  QvPresenter* p = nullptr;                                                                              \
  {                                                                                                      \
    QvTestNotes notes;                                                                                   \
    p = QvPresenterCreate(&cfg);                                                                         \
    ASSERT_NE(p, nullptr) << SDL_GetError();                                                             \
    if (c.wantBackend == kQvBackendOpenGl && QvPresenterBackend(p) != kQvBackendOpenGl &&                \
        notes.Count("[video] OpenGL: no context (") == 1) {                                              \
      QvPresenterDestroy(p);                                                                             \
      GTEST_SKIP() << "no OpenGL under the X server (is libgl1-mesa-dri installed?): " << notes.text;    \
    }                                                                                                    \
    ASSERT_EQ(QvPresenterBackend(p), c.wantBackend) << QvPresenterName(p) << notes.text;                 \
  }

TEST_P(PresenterBackend, APatternDrawnAtOneXComesBackByteExactAndTheRightWayUp) {
  const BackendCase& c = GetParam();
  QV_TEST_OPEN_VIDEO(video, c.display);
  QvVideoConfig cfg = Config(c, 256, 224);
  QV_CREATE(p, c, cfg);
  int32_t dw = 0, dh = 0;
  QvPresenterDrawableSize(p, &dw, &dh);
  // The byte comparison below holds just when one frame pixel covers one output pixel, so any
  // other drawable size ends the test here.
  ASSERT_EQ(dw, 256);
  ASSERT_EQ(dh, 224);
  EXPECT_EQ(QvPresenterName(p), ExpectedName(p));
  std::vector<uint8_t> px = QvTestFramePattern(256, 224);
  QvTestDir dir;
  QvTestShot s = QvTestDrawAndShoot(p, px, nullptr, dir.File("shot.bmp"));
  ASSERT_EQ(s.written, 1) << SDL_GetError();
  // The swap follows the screenshot, since the back buffer's contents are undefined once it has
  // been presented.
  QvPresenterSwap(p);
  QvPresenterDestroy(p);
  // These must hold before pixels are read: the checks below index the shot as 256 by 224.
  ASSERT_EQ(s.w, 256);
  ASSERT_EQ(s.h, 224);
  EXPECT_EQ(s.bits, 32);
  // The top row is the frame's first: G counts rows from the top.
  EXPECT_EQ(s.At(5, 0)[1], 0);
  // Together with the top row this catches a flipped picture: OpenGL reads rows from the bottom
  // up, and without a flip the two values would change places.
  EXPECT_EQ(s.At(5, 223)[1], 223);
  // A first equal to px.size() means no difference has been found yet. The differences are
  // counted, so a broken picture gives one message and not one per byte.
  size_t differ = 0, first = px.size();
  for (size_t i = 0; i < px.size(); i++)
    if (px[i] != s.rgb[i]) {
      differ++;
      if (first == px.size()) first = i;
    }
  // The byte index is turned back into a position: byte 1000 is pixel 333, which is x 77, y 1.
  EXPECT_EQ(differ, 0u) << "first at pixel " << first / 3 << " (x " << first / 3 % 256 << ", y " << first / 3 / 256
                        << ")";
}

// With unequal margins a mirrored or flipped placement cannot pass: a rectangle measured from the
// bottom would start at row 32 and not at row 16.
TEST_P(PresenterBackend, ARectangleOffTheCentreLandsWhereItSaysWithBlackAround) {
  const BackendCase& c = GetParam();
  QV_TEST_OPEN_VIDEO(video, c.display);
  QvVideoConfig cfg = Config(c, 320, 272);
  QV_CREATE(p, c, cfg);
  int32_t dw = 0, dh = 0;
  QvPresenterDrawableSize(p, &dw, &dh);
  ASSERT_EQ(dw, 320);
  ASSERT_EQ(dh, 272);
  std::vector<uint8_t> px = QvTestFramePattern(256, 224);
  // Asymmetric margins: 40 left, 24 right, 16 above, 32 below.
  QvVideoRect r{40, 16, 256, 224};
  QvTestDir dir;
  QvTestShot s = QvTestDrawAndShoot(p, px, &r, dir.File("rect.bmp"));
  ASSERT_EQ(s.written, 1);
  QvPresenterDestroy(p);
  ASSERT_EQ(s.w, 320);
  ASSERT_EQ(s.h, 272);
  size_t wrongInside = 0, litOutside = 0;
  for (int32_t y = 0; y < 272; y++)
    for (int32_t x = 0; x < 320; x++) {
      const uint8_t* got = s.At(x, y);
      // The right and bottom edges are exclusive: columns 40 to 295 and rows 16 to 239 are inside.
      bool inside = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
      if (inside) {
        // Window coordinates become frame coordinates before indexing: window pixel (41, 17) is
        // frame pixel (1, 1), at byte (256 + 1) * 3 = 771.
        const uint8_t* want = &px[((size_t)(y - r.y) * 256 + (size_t)(x - r.x)) * 3];
        if (memcmp(got, want, 3) != 0) wrongInside++;
      } else if (got[0] || got[1] || got[2]) {
        litOutside++;
      }
    }
  EXPECT_EQ(wrongInside, 0u);
  EXPECT_EQ(litOutside, 0u);
}

TEST_P(PresenterBackend, TheSameFrameSizeKeepsTheTextureAndANewOneIsDrawnWhole) {
  const BackendCase& c = GetParam();
  QV_TEST_OPEN_VIDEO(video, c.display);
  // The window is 544 wide from the start while the frame is still 256, so the wide frame set
  // later is drawn one to one.
  QvVideoConfig cfg = Config(c, 544, 224);
  QV_CREATE(p, c, cfg);
  const uint32_t built = QvPresenterTextureBuildsForTest(p);
  EXPECT_EQ(built, 1u);
  // None of these three may build a texture: the first repeats the current size, the others have a
  // zero or negative side and are ignored whole, so the width stays 256 even where 544 was passed.
  QvPresenterSetFrameSize(p, 256, 224);
  QvPresenterSetFrameSize(p, 0, 224);
  QvPresenterSetFrameSize(p, 544, -1);
  EXPECT_EQ(QvPresenterTextureBuildsForTest(p), built);
  EXPECT_EQ(QvPresenterFrameWidth(p), 256);
  QvPresenterSetFrameSize(p, 544, 224);
  EXPECT_EQ(QvPresenterTextureBuildsForTest(p), built + 1);
  QvPresenterSetFrameSize(p, 544, 224);
  EXPECT_EQ(QvPresenterTextureBuildsForTest(p), built + 1);
  EXPECT_EQ(QvPresenterFrameWidth(p), 544);
  EXPECT_EQ(QvPresenterFrameHeight(p), 224);
  std::vector<uint8_t> px = QvTestFramePattern(544, 224);
  QvTestDir dir;
  QvTestShot s = QvTestDrawAndShoot(p, px, nullptr, dir.File("wide.bmp"));
  ASSERT_EQ(s.written, 1);
  QvPresenterDestroy(p);
  ASSERT_EQ(s.w, 544);
  ASSERT_EQ(s.h, 224);
  EXPECT_TRUE(s.rgb == px);
}

TEST_P(PresenterBackend, AReadIntoNoBufferOrAShortRowFails) {
  const BackendCase& c = GetParam();
  QV_TEST_OPEN_VIDEO(video, c.display);
  QvVideoConfig cfg = Config(c, 64, 32);
  QV_CREATE(p, c, cfg);
  QvPresenterDraw(p, nullptr, 0);
  // Calls the backend's own read directly. Choosing by wantBackend is sound because QV_CREATE has
  // already asserted that the presenter runs on it.
  auto read = [&](void* px, int pitch) {
    return c.wantBackend == kQvBackendOpenGl ? QvGlReadPixels(p, 64, 32, px, pitch)
                                             : QvSdlRendererReadPixels(p, 64, 32, px, pitch);
  };
  // One row more than the picture needs, filled with a mark: a short pitch
  // would write the last rows past the end of a buffer of pitch x height.
  std::vector<uint8_t> rows((size_t)64 * 4 * 33, 0xEE);
  // The refused reads come before the good one, which overwrites the mark. A row needs 64 * 4 =
  // 256 bytes, so a pitch of 252 is too short, and the mark still in byte 0 shows that nothing was
  // written.
  EXPECT_EQ(read(nullptr, 64 * 4), 0);
  EXPECT_EQ(read(rows.data(), 63 * 4), 0);
  EXPECT_EQ(rows[0], 0xEE);
  EXPECT_EQ(read(rows.data(), 64 * 4), 1);
  // Byte 8192 is the first one after 32 rows of 256 bytes, so a read that ran one row too far
  // would change it.
  EXPECT_EQ(rows[(size_t)64 * 4 * 32], 0xEE);
  QvPresenterDestroy(p);
}

INSTANTIATE_TEST_SUITE_P(Backends, PresenterBackend, ::testing::ValuesIn(kBackends), CaseName);

TEST(Presenter, WithoutEntryPointsTheGlLoaderNamesTheFirstOneMissing) {
  // No video at all: SDL hands out no GL entry point.
  QvTestNotes notes;
  // The whole text is compared, not searched, so the loader has to stop at the first missing entry
  // point with a single line.
  EXPECT_EQ(QvGlLoad(), 0);
  EXPECT_EQ(notes.text, "[video] OpenGL: no glGenTextures\n");
}

TEST(Presenter, TheBackendsTakeANullPresenterAndNullBuffers) {
  QvPresenter* none = nullptr;
  QvVideoRect r{0, 0, 256, 224};
  // Four bytes hold a complete 1 by 1 picture at pitch 4, so the reads below have a valid buffer
  // and fail for the null presenter alone.
  uint8_t px[4] = {};
  QvSdlRendererDraw(none, &r, 1);
  QvSdlRendererSwap(none);
  QvSdlRendererSetVsync(none, 1);
  EXPECT_EQ(QvSdlRendererSetFrameSize(none, 256, 224), 0);
  QvSdlRendererUpload(none, px);
  EXPECT_EQ(QvSdlRendererReadPixels(none, 1, 1, px, 4), 0);
  QvSdlRendererDestroy(none);
  EXPECT_EQ(QvSdlRendererCreate(none, nullptr), 0);
  QvGlDraw(none, &r, 1);
  QvGlSwap(none);
  QvGlSetVsync(none, 1);
  EXPECT_EQ(QvGlSetFrameSize(none, 256, 224), 0);
  QvGlUpload(none, px);
  EXPECT_EQ(QvGlReadPixels(none, 1, 1, px, 4), 0);
  QvGlDestroy(none);
  EXPECT_EQ(QvGlCreate(none, nullptr), 0);
}

// SDL's GL renderer states its texture size limit, so a size past it is
// refused cleanly.
TEST(Presenter, ATextureTheRendererCannotMakeKeepsTheOldSizeAndPicture) {
  const BackendCase& c = kBackends[2];
  ASSERT_STREQ(c.name, "SdlAcceleratedXvfb");
  QV_TEST_OPEN_VIDEO(video, c.display);
  QvVideoConfig cfg = Config(c, 256, 224);
  QV_CREATE(p, c, cfg);
  SDL_RendererInfo info{};
  ASSERT_EQ(SDL_GetRendererInfo(QvPresenterRenderer(p), &info), 0);
  // SDL gives 0 when a renderer states no limit, and then no size is known to be refused. The name
  // is copied because info.name points to a string that SDL owns.
  if (info.max_texture_width <= 0) {
    std::string name = info.name;
    QvPresenterDestroy(p);
    GTEST_SKIP() << "the renderer " << name << " states no texture size limit";
  }
  const uint32_t built = QvPresenterTextureBuildsForTest(p);
  SDL_Texture* old = p->texture;
  QvPresenterSetFrameSize(p, info.max_texture_width + 1, 224);
  // The same pointer and build count show that the old texture is not given up for a size that
  // cannot be made.
  EXPECT_EQ(p->texture, old);
  EXPECT_EQ(QvPresenterTextureBuildsForTest(p), built);
  EXPECT_EQ(QvPresenterFrameWidth(p), 256);
  EXPECT_EQ(QvPresenterFrameHeight(p), 224);
  // The old texture still shows the frame.
  std::vector<uint8_t> px = QvTestFramePattern(256, 224);
  QvTestDir dir;
  QvTestShot s = QvTestDrawAndShoot(p, px, nullptr, dir.File("kept.bmp"));
  ASSERT_EQ(s.written, 1);
  QvPresenterDestroy(p);
  ASSERT_EQ(s.w, 256);
  EXPECT_TRUE(s.rgb == px);
}

TEST(Presenter, AnUnknownRenderDriverStillGivesARenderer) {
  QV_TEST_OPEN_VIDEO(video, QvTestDisplay::Dummy);
  QvVideoConfig cfg;
  QvVideoConfigDefaults(&cfg);
  snprintf(cfg.renderDriver, sizeof cfg.renderDriver, "%s", "no-such-driver");
  QvPresenter* p = QvPresenterCreate(&cfg);
  ASSERT_NE(p, nullptr) << SDL_GetError();
  EXPECT_EQ(QvPresenterBackend(p), kQvBackendSdlRenderer);
  // rfind from position 0 tests for a prefix; the driver name after it depends on the machine.
  EXPECT_EQ(std::string(QvPresenterName(p)).rfind("SDL_Renderer (", 0), 0u) << QvPresenterName(p);
  EXPECT_NE(QvPresenterRenderer(p), nullptr);
  EXPECT_EQ(QvPresenterGlContext(p), nullptr);
  QvPresenterDestroy(p);
  // SDL hints belong to the process and not to the presenter, so the render driver hint is put
  // back for the tests that follow.
  SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
}

TEST(Presenter, OpenGlWithoutAGlDriverFallsBackWithItsLine) {
  // The dummy video driver has no OpenGL.
  QV_TEST_OPEN_VIDEO(video, QvTestDisplay::Dummy);
  QvTestNotes notes;
  QvVideoConfig cfg;
  QvVideoConfigDefaults(&cfg);
  cfg.backend = kQvBackendOpenGl;
  QvPresenter* p = QvPresenterCreate(&cfg);
  ASSERT_NE(p, nullptr) << SDL_GetError();
  EXPECT_EQ(QvPresenterBackend(p), kQvBackendSdlRenderer);
  // Counted and not compared whole, because other notes may come with the fall-back line.
  EXPECT_EQ(notes.Count("[video] OpenGL unavailable -- SDL_Renderer instead\n"), 1) << notes.text;
  EXPECT_EQ(QvPresenterGlContext(p), nullptr);
  QvPresenterDestroy(p);
}

TEST(Presenter, TheSoftwareRendererRequestSkipsOpenGlSilently) {
  QV_TEST_OPEN_VIDEO(video, QvTestDisplay::Dummy);
  QvTestNotes notes;
  QvVideoConfig cfg;
  QvVideoConfigDefaults(&cfg);
  cfg.backend = kQvBackendOpenGl;
  cfg.softwareRenderer = 1;
  QvPresenter* p = QvPresenterCreate(&cfg);
  ASSERT_NE(p, nullptr) << SDL_GetError();
  EXPECT_EQ(QvPresenterBackend(p), kQvBackendSdlRenderer);
  // Asking for the software renderer is a choice and not a failure, so unlike the fall-back above
  // it must leave no note.
  EXPECT_EQ(notes.text, "");
  QvPresenterDestroy(p);
}

TEST(Presenter, HeadlessWithLogicalSizeTellsTheDrawableSdlReports) {
  QV_TEST_OPEN_VIDEO(video, QvTestDisplay::Dummy);
  QvVideoConfig cfg;
  QvVideoConfigDefaults(&cfg);
  cfg.softwareRenderer = 1;
  cfg.logicalSize = 1;
  cfg.hidden = 1;
  QvPresenter* p = QvPresenterCreate(&cfg);
  ASSERT_NE(p, nullptr) << SDL_GetError();
  EXPECT_STREQ(QvPresenterName(p), "SDL_Renderer (software)");
  int sw = 0, sh = 0;
  ASSERT_EQ(SDL_GetRendererOutputSize(QvPresenterRenderer(p), &sw, &sh), 0);
  // Starts at -1 so that a size that was never filled in cannot pass for a real one.
  int32_t w = -1, h = -1;
  QvPresenterDrawableSize(p, &w, &h);
  EXPECT_EQ(w, sw);
  EXPECT_EQ(h, sh);
  // The drawable is the window's 512 by 448 and not the logical 256 by 224, although drawing is
  // scaled from the logical size.
  EXPECT_EQ(w, 512);
  EXPECT_EQ(h, 448);
  int lw = 0, lh = 0;
  SDL_RenderGetLogicalSize(QvPresenterRenderer(p), &lw, &lh);
  EXPECT_EQ(lw, 256);
  EXPECT_EQ(lh, 224);
  // The logical size follows a new frame size.
  QvPresenterSetFrameSize(p, 320, 224);
  SDL_RenderGetLogicalSize(QvPresenterRenderer(p), &lw, &lh);
  EXPECT_EQ(lw, 320);
  QvPresenterDestroy(p);
}

TEST(Presenter, TheFilterChangesTheScaleModeOnlyWhenAskedAndSurvivesAResize) {
  QV_TEST_OPEN_VIDEO(video, QvTestDisplay::Dummy);
  QvVideoConfig cfg;
  QvVideoConfigDefaults(&cfg);
  cfg.softwareRenderer = 1;
  QvPresenter* p = QvPresenterCreate(&cfg);
  ASSERT_NE(p, nullptr) << SDL_GetError();
  // Starts at a mode that neither filter setting gives, so a value left unwritten cannot match.
  SDL_ScaleMode mode = SDL_ScaleModeBest;
  ASSERT_EQ(SDL_GetTextureScaleMode(p->texture, &mode), 0);
  EXPECT_EQ(mode, SDL_ScaleModeNearest);
  QvPresenterDraw(p, nullptr, 1);
  EXPECT_EQ(p->currentFilter, 1u);
  SDL_GetTextureScaleMode(p->texture, &mode);
  EXPECT_EQ(mode, SDL_ScaleModeLinear);
  // The new texture of a resize keeps the current filter.
  QvPresenterSetFrameSize(p, 400, 224);
  SDL_GetTextureScaleMode(p->texture, &mode);
  EXPECT_EQ(mode, SDL_ScaleModeLinear);
  QvPresenterDraw(p, nullptr, 0);
  SDL_GetTextureScaleMode(p->texture, &mode);
  EXPECT_EQ(mode, SDL_ScaleModeNearest);
  EXPECT_EQ(p->currentFilter, 0u);
  QvPresenterDestroy(p);
}

TEST(Presenter, WithoutAPresenterEveryOperationIsHarmless) {
  EXPECT_EQ(QvPresenterCreate(nullptr), nullptr);
  QvPresenter* p = nullptr;
  QvPresenterSetFrameSize(p, 256, 224);
  QvPresenterUpload(p, nullptr);
  QvPresenterDraw(p, nullptr, 1);
  QvPresenterSwap(p);
  QvPresenterSetVsync(p, 1);
  // Starts at 7 to show that the null case writes zeros and does not just leave the outputs alone.
  int32_t w = 7, h = 7;
  QvPresenterDrawableSize(p, &w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(QvPresenterScreenshot(p, "/nonexistent/x.bmp"), 0);
  EXPECT_STREQ(QvPresenterName(p), "");
  EXPECT_EQ(QvPresenterWindow(p), nullptr);
  EXPECT_EQ(QvPresenterRenderer(p), nullptr);
  EXPECT_EQ(QvPresenterFrameWidth(p), 0);
  QvPresenterDestroy(p);
}

TEST(Presenter, AScreenshotThatCannotBeWrittenReturnsZero) {
  QV_TEST_OPEN_VIDEO(video, QvTestDisplay::Dummy);
  QvVideoConfig cfg;
  QvVideoConfigDefaults(&cfg);
  cfg.softwareRenderer = 1;
  QvPresenter* p = QvPresenterCreate(&cfg);
  ASSERT_NE(p, nullptr);
  QvPresenterDraw(p, nullptr, 0);
  QvTestDir dir;
  // The temporary folder exists but the one inside it does not, so opening the file fails even
  // though a frame is ready.
  EXPECT_EQ(QvPresenterScreenshot(p, dir.File("no-such-folder/x.bmp").c_str()), 0);
  QvPresenterDestroy(p);
}

TEST(Presenter, AFrameSizeThatIsNotPositiveStartsAt256By224) {
  QV_TEST_OPEN_VIDEO(video, QvTestDisplay::Dummy);
  QvVideoConfig cfg;
  QvVideoConfigDefaults(&cfg);
  cfg.softwareRenderer = 1;
  // One side is zero and the other negative, to cover both kinds of unusable value; each is
  // replaced by its default.
  cfg.frameWidth = 0;
  cfg.frameHeight = -5;
  QvPresenter* p = QvPresenterCreate(&cfg);
  ASSERT_NE(p, nullptr) << SDL_GetError();
  EXPECT_EQ(QvPresenterFrameWidth(p), 256);
  EXPECT_EQ(QvPresenterFrameHeight(p), 224);
  QvPresenterDestroy(p);
}

// What the X-server cases say when they skip: no Xvfb at all, or one that
// ends at once (its exit code, not the raw wait status).
TEST(PresenterXvfb, AServerThatIsMissingOrEndsAtOnceIsNamedInTheSkipReason) {
  QvTestDir dir;
  {
    // PATH holds just the empty temporary folder, so no Xvfb is found even on a machine that has
    // one. The block ends this setting before the second part sets its own.
    QvTestEnv path("PATH", dir.path.c_str());
    QvTestXvfb xvfb;
    EXPECT_EQ(xvfb.Start(), kQvXvfbNoProgram);
    EXPECT_EQ(xvfb.Why(), "Xvfb is not installed (no Xvfb on PATH)");
  }
  // Written after the first part, whose search of the same folder would otherwise find it.
  std::string fake = dir.File("Xvfb");
  const char script[] = "#!/bin/sh\nexit 3\n";
  // The size less one leaves out the string's closing zero byte, which does not belong in the
  // script.
  QvTestWriteFile(fake, std::span<const uint8_t>((const uint8_t*)script, sizeof script - 1));
  ASSERT_EQ(chmod(fake.c_str(), 0755), 0);
  // The temporary folder comes first, so the script is found before an installed Xvfb.
  QvTestEnv path("PATH", (dir.path + ":/usr/bin:/bin").c_str());
  QvTestEnv display("DISPLAY", ":77");
  QvTestXvfb xvfb;
  EXPECT_EQ(xvfb.Start(), kQvXvfbNoStart);
  // The raw wait status for exit code 3 would be 3 * 256 = 768 on Linux, so the code has to be
  // extracted from it.
  EXPECT_EQ(xvfb.Why(), "Xvfb ended without naming a display (exit status 3)");
  // A failed start must leave DISPLAY as it was, or later code would look for a server that is not
  // there.
  EXPECT_STREQ(getenv("DISPLAY"), ":77");
}

TEST(Presenter, DefaultsAreStartUpsWindowAndFrame) {
  QvVideoConfig cfg;
  // Filled with a nonzero byte first, so a checked field that the defaults forget to set shows up
  // and does not pass as 0.
  memset(&cfg, 0xAB, sizeof cfg);
  QvVideoConfigDefaults(&cfg);
  EXPECT_STREQ(cfg.title, "Orrindale");
  EXPECT_EQ(cfg.windowWidth, 512);
  EXPECT_EQ(cfg.windowHeight, 448);
  EXPECT_EQ(cfg.frameWidth, 256);
  EXPECT_EQ(cfg.frameHeight, 224);
  EXPECT_EQ(cfg.backend, kQvBackendSdlRenderer);
  EXPECT_EQ(cfg.vsync, 1);
  EXPECT_EQ(cfg.renderDriver[0], 0);
  EXPECT_EQ(cfg.softwareRenderer, 0u);
  EXPECT_EQ(cfg.logicalSize, 0u);
  EXPECT_EQ(cfg.hidden, 0u);
  EXPECT_EQ(cfg.fullscreen, 0);
}

}  // namespace
