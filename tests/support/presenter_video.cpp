/*
 * Starts SDL video on a chosen display, makes a test frame, and turns a presenter's screenshot
 * back into RGB rows to compare. Open must succeed before a presenter is used. QvTestDrawAndShoot
 * then uploads, draws, saves and reloads, and QvTestShotDiffer counts the pixels that changed.
 */
#include "tests/support/presenter_video.h"

#include <SDL.h>

#include <climits>
#include <cstring>

bool QvTestVideo::Open(QvTestDisplay d) {
  if (d == QvTestDisplay::Xvfb && xvfb.Start() != kQvXvfbOk) {
    why = "no private X server for this test: " + xvfb.Why();
    return false;
  }
  // SDL reads this variable when its video starts, so it has to be set before SDL_Init.
  driver = new QvTestEnv("SDL_VIDEODRIVER", d == QvTestDisplay::Xvfb ? "x11" : "dummy");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    why = std::string("SDL video does not start: ") + SDL_GetError();
    return false;
  }
  sdl = true;
  return true;
}

QvTestVideo::~QvTestVideo() {
  // SDL goes down while its driver setting and the X server still exist; the xvfb member is
  // destroyed after this body.
  if (sdl) SDL_Quit();
  delete driver;
}

std::vector<uint8_t> QvTestFramePattern(int32_t w, int32_t h) {
  std::vector<uint8_t> px((size_t)w * (size_t)h * 3);
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++) {
      uint8_t* o = &px[((size_t)y * (size_t)w + (size_t)x) * 3];
      o[0] = (uint8_t)x;
      o[1] = (uint8_t)y;
      // Red repeats every 256 columns, so blue carries the difference. At y = 10, x = 44 gives $26
      // and x = 300 gives $26 + $55 = $7B. Rows repeat past 255.
      o[2] = (uint8_t)((x ^ y) + (x >> 8) * 0x55);
    }
  return px;
}

QvTestShot QvTestShotLoad(const std::string& path) {
  QvTestShot s;
  SDL_Surface* bmp = SDL_LoadBMP(path.c_str());
  if (!bmp) return s;
  // Taken before the conversion, so it is the depth of the loaded bitmap and not the 24 bits of
  // rgb.
  s.bits = bmp->format->BitsPerPixel;
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(bmp, SDL_PIXELFORMAT_RGB24, 0);
  SDL_FreeSurface(bmp);
  if (!rgb) return s;
  s.w = rgb->w;
  s.h = rgb->h;
  s.rgb.resize((size_t)s.w * (size_t)s.h * 3);
  // Copied row by row because SDL's pitch may include padding, while s.rgb is packed.
  for (int32_t y = 0; y < s.h; y++)
    memcpy(&s.rgb[(size_t)y * (size_t)s.w * 3], (const uint8_t*)rgb->pixels + (size_t)y * (size_t)rgb->pitch,
           (size_t)s.w * 3);
  SDL_FreeSurface(rgb);
  return s;
}

QvTestShot QvTestDrawAndShoot(QvPresenter* p, const std::vector<uint8_t>& px, const QvVideoRect* rect,
                              const std::string& path) {
  QvPresenterUpload(p, px.data());
  QvPresenterDraw(p, rect, 0);
  const int written = QvPresenterScreenshot(p, path.c_str());
  QvTestShot s = written == 1 ? QvTestShotLoad(path) : QvTestShot{};
  s.written = written;
  return s;
}

size_t QvTestShotDiffer(const QvTestShot& s, const std::vector<uint8_t>& px) {
  if (s.rgb.size() != px.size()) return SIZE_MAX;
  size_t n = 0;
  // A pixel counts once, however many of its channels differ.
  for (size_t i = 0; i < px.size(); i += 3) n += memcmp(&px[i], &s.rgb[i], 3) != 0;
  return n;
}
