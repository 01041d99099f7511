/*
 * Builds the picture that lies b/256 of the way from an earlier motion record to the newest one,
 * enlarged d times. One route moves the finished picture's pixels by a displacement for each id,
 * then patches sprites and holes; the other composes every output pixel afresh from layer
 * canvases, a sprite overlay and the windows. Both refuse record pairs that differ in scene or
 * width or whose camera jumped. They work in process-wide buffers, so two calls of the same route
 * must not overlap. The redraw fills its tables on the calling thread first, and its parallel rows
 * then only read them.
 */
#include "render/between_frames.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/motion_fit.h"
#include "render/motion_record.h"
#include "render/scene.h"
#include "render/window_bakes.h"

namespace {

// An id's low seven bits index the displacement tables; bit 7 is masked off first.
inline constexpr int32_t kIds = 128;
// In game pixels between the two records, on either axis. A larger step counts as a new placement
// and is not interpolated.
inline constexpr int32_t kMaxJump = 32;
inline constexpr int32_t kCanvases = 6;
// The canvases in their drawing order: BG3 low, BG2 low, BG1 low, BG2 high,
// BG1 high, BG3 high; their layer bits and which offset moves them.
inline constexpr int32_t kCanvasLayer[kCanvases] = {4, 2, 1, 2, 1, 4};
// Canvases with kOffsetNone follow the camera alone; the others add their layer's own offset to
// it.
enum : int { kOffsetNone, kOffsetBg2, kOffsetBg3 };
inline constexpr int kCanvasOffset[kCanvases] = {kOffsetBg3, kOffsetBg2, kOffsetNone,
                                                 kOffsetBg2, kOffsetNone, kOffsetBg3};

// The process-wide work buffers (grown, never shrunk).
struct ShiftBuffers {
  // For each output pixel, the full id that holds it so far, or kQvMotionEmptyId for a hole.
  std::vector<uint8_t> owner;
};

struct RedrawBuffers {
  // Colours and palettes are stale wherever overlayKind is 0, because only the kinds are cleared
  // for each picture.
  std::vector<uint8_t> overlayRgb;
  // 0 for no sprite, 1 for a sprite pixel whose id has bit 7 clear, 2 for one with it set.
  std::vector<uint8_t> overlayKind;
  std::vector<uint8_t> overlayPalette;
  // One entry an output column.
  std::vector<int32_t> gameCol;      // X / d
  std::vector<int32_t> insideExt;    // 1 within the extension limits
  std::vector<int32_t> pictureCol;   // camera-relative picture column P
  std::vector<int32_t> cameraCol;    // newest-picture column moving with the camera, -1 outside
  std::vector<int32_t> cameraRead;   // the same held inside the picture
  std::vector<int32_t> bg2Col;       // ... moving with BG2
  std::vector<int32_t> bg2Read;
  std::vector<int32_t> canvasCol[kCanvases];
  std::vector<int32_t> captionCol;
};

}  // namespace

static ShiftBuffers g_shift;
static RedrawBuffers g_redraw;

// Old contents stay in place, so a caller must clear what it needs cleared. A later growth of the
// same vector invalidates the pointer, which is why all growing happens before the rows start.
template <typename T>
static T* Grown(std::vector<T>& v, size_t n) {
  if (v.size() < n) v.resize(n);
  return v.data();
}

// C++ division truncates towards zero, which would make the block around the origin twice as wide.
// Here -1 / 4 gives -1, not 0, so positions left of or above the origin map evenly.
static int32_t FloorDiv(int32_t a, int32_t n) {
  int32_t q = a / n;
  return (a % n != 0 && ((a < 0) != (n < 0))) ? q - 1 : q;
}

static int32_t Abs(int32_t v) { return v < 0 ? -v : v; }

// D(v): v (b - 256) d / 256 rounded half away from zero, in integers.
static int32_t Displace(int32_t v, int32_t b, int32_t d) {
  // At b = 0 the result is -v d, the full way back to the previous place; at b = 256 it is 0. With
  // v = 1, b = 128 and d = 1, x is -128 and the result -1, while v = -1 gives 1. The 64-bit
  // product cannot overflow.
  int64_t x = int64_t(v) * (b - 256) * d;
  return int32_t(x >= 0 ? (x + 128) / 256 : -((128 - x) / 256));
}

static int32_t RoundAway(double v) { return int32_t(v >= 0 ? std::floor(v + 0.5) : -std::floor(-v + 0.5)); }

// The small addend keeps a product that floating point left just below a whole number from
// dropping one output pixel.
static int32_t FloorOut(double v) { return int32_t(std::floor(v + 1e-9)); }

// Brightness runs from 0 (black) to 15 (unchanged); a colour of 200 at 10 becomes 2000 / 15 = 133.
static uint8_t Bright(uint8_t c, int32_t brightness) {
  if (brightness >= 15) return c;
  if (brightness <= 0) return 0;
  return uint8_t(c * brightness / 15);
}

// Turns a five-bit channel into eight bits, repeating its top bits below so that 31 reaches 255;
// 16 becomes 132. The clamp comes first because colour maths can leave the range at both ends.
static uint8_t Widen(int32_t c) {
  c = c < 0 ? 0 : c > 31 ? 31 : c;
  return uint8_t(c << 3 | c >> 2);
}

// Fitted positions are interpolated from one record's fit to the other's, so a fit in only one of
// them is no use.
static bool FitAvailable(const QvMotionRecord* m, const QvMotionRecord* p) {
  return m->fitted && p->fitted && !QvMotionFitOff();
}

// The previous record's slot holding the same object id, or -1.
static int32_t PreviousSlot(const QvMotionRecord* m, int32_t slot, const QvMotionRecord* p) {
  // The count is held to the array size; a negative one simply finds nothing. Slots may differ
  // between records, hence the search by id, in which the first match wins.
  int32_t count = p->objectCount < kQvMotionObjects ? p->objectCount : kQvMotionObjects;
  for (int32_t i = 0; i < count; i++)
    if (p->objectIds[i] == m->objectIds[slot]) return i;
  return -1;
}

// Both widths must equal w because the records' per-pixel tables are indexed with it. The null
// tests come first, so callers may pass missing records.
static bool Belong(const QvMotionRecord* m, const QvMotionRecord* p, int32_t w) {
  return m && p && m->valid && p->valid && m->sceneId == p->sceneId && m->width == w && p->width == w &&
         Abs(m->cameraX - p->cameraX) <= kMaxJump && Abs(m->cameraY - p->cameraY) <= kMaxJump;
}

static int32_t ObjectCount(const QvMotionRecord* m) {
  return m->objectCount < 0 ? 0 : m->objectCount > kQvMotionObjects ? kQvMotionObjects : m->objectCount;
}

// Widens each picture line once into the first output row of its block, then copies that row to
// the other d - 1 rows. The output must hold w d by kQvMotionLines d pixels of three bytes.
void QvMotionScaleCopy(const uint8_t* picture, int32_t w, int32_t d, uint8_t* output) {
  if (!picture || !output || w < 1 || d < 1) return;
  const size_t out_w = size_t(w) * size_t(d);
  for (int32_t y = 0; y < kQvMotionLines; y++) {
    const uint8_t* src = picture + 3 * size_t(y) * size_t(w);
    uint8_t* row = output + 3 * size_t(y) * size_t(d) * out_w;
    if (d == 1) {
      memcpy(row, src, 3 * size_t(w));
      continue;
    }
    uint8_t* o = row;
    for (int32_t x = 0; x < w; x++)
      for (int32_t k = 0; k < d; k++, o += 3) memcpy(o, src + 3 * x, 3);
    for (int32_t k = 1; k < d; k++) memcpy(row + 3 * size_t(k) * out_w, row, 3 * out_w);
  }
}

// ---------------------------------------------------------------------------
// The pixel shift.

int QvMotionInterpolate(const QvMotionRecord* m, const QvMotionRecord* p, const uint8_t* picture, int32_t w,
                        int32_t b, int32_t d, uint8_t* output) {
  // These refusals write nothing, whereas the later returns of 0 leave a complete scaled picture
  // in output.
  if (!picture || !output || w < 1 || w > kQvMotionMaxWidth) return 0;
  // 1. Fall back to the scaled newest picture unless the records belong together.
  if (d < 1) d = 1;
  b = b < 0 ? 0 : b > 256 ? 256 : b;
  const bool belong = Belong(m, p, w);
  const bool fit = belong && FitAvailable(m, p);
  // Without a fit, b = 256 is exactly the newest picture. With one, the fitted end point may still
  // differ from the recorded position, so the work goes on.
  if (!belong || (b > 255 && !fit)) {
    QvMotionScaleCopy(picture, w, d, output);
    return 0;
  }
  const double t = b / 256.0;
  // Id 0 is never given a displacement, so its pixels stay where they were drawn.
  int32_t dx[kIds] = {}, dy[kIds] = {};
  const int32_t cdx = m->cameraX - p->cameraX, cdy = m->cameraY - p->cameraY;
  if (!fit) {
    // 2. Plain displacements: scrolled content moves against its scroll.
    int32_t bg2x = m->cameraX + m->bg2X - p->cameraX - p->bg2X;
    // A layer's place on screen depends on the camera plus its own offset, so both changes are
    // added before the jump test.
    int32_t bg2y = m->cameraY + m->bg2Y - p->cameraY - p->bg2Y;
    int32_t bg3x = m->cameraX + m->bg3X - p->cameraX - p->bg3X;
    int32_t bg3y = m->cameraY + m->bg3Y - p->cameraY - p->bg3Y;
    int32_t capx = m->captionX - p->captionX, capy = m->captionY - p->captionY;
    // A jump on one axis drops both, so a layer never slides along one axis only.
    if (Abs(bg2x) > kMaxJump || Abs(bg2y) > kMaxJump) bg2x = bg2y = 0;
    if (Abs(bg3x) > kMaxJump || Abs(bg3y) > kMaxJump) bg3x = bg3y = 0;
    if (Abs(capx) > kMaxJump || Abs(capy) > kMaxJump) capx = capy = 0;
    // Ids 2 and 3 follow the camera, 5 and 7 BG2, 6 BG3, and 1 and 4 the caption. When the camera
    // went 4 right, content was 4 further right before: at b = 0, d = 2 it is displaced by +8.
    dx[2] = dx[3] = Displace(-cdx, b, d);
    dy[2] = dy[3] = Displace(-cdy, b, d);
    dx[5] = dx[7] = Displace(-bg2x, b, d);
    dy[5] = dy[7] = Displace(-bg2y, b, d);
    dx[6] = Displace(-bg3x, b, d);
    dy[6] = Displace(-bg3y, b, d);
    dx[1] = dx[4] = Displace(-capx, b, d);
    dy[1] = dy[4] = Displace(-capy, b, d);
    for (int32_t slot = 0; slot < ObjectCount(m); slot++) {
      int32_t ps = PreviousSlot(m, slot, p);
      // An object that is new or has jumped keeps displacement 0 here and shows at its newest
      // place.
      if (ps < 0) continue;
      int32_t ox = m->objectX[slot] - p->objectX[ps], oy = m->objectY[slot] - p->objectY[ps];
      if (Abs(ox) > kMaxJump || Abs(oy) > kMaxJump) continue;
      // Movement on screen is the object's own less the camera's: one walking 2 while the camera
      // follows by 2 stays still.
      dx[kQvMotionFirstObjectId + slot] = Displace(ox - cdx, b, d);
      dy[kQvMotionFirstObjectId + slot] = Displace(oy - cdy, b, d);
    }
  } else {
    // 3. Fitted displacements.
    double hx, hy;
    // hx and hy are the camera's distance at t from its newest position, so screen content moves
    // by their negative.
    QvMotionCameraShift(m, p, t, cdx, cdy, &hx, &hy);
    dx[2] = dx[3] = RoundAway(-hx * d);
    dy[2] = dy[3] = RoundAway(-hy * d);
    // How far a layer's fitted position at t lies from its recorded newest one, in game pixels.
    auto layer = [&](double prev_fit, double new_fit, int32_t newest) { return prev_fit + (new_fit - prev_fit) * t - newest; };
    // If BG2's own offset jumps, it keeps this camera movement instead of standing still; BG3 is
    // treated alike below.
    dx[5] = dx[7] = dx[2];
    dy[5] = dy[7] = dy[2];
    if (Abs(m->bg2X - p->bg2X) <= kMaxJump && Abs(m->bg2Y - p->bg2Y) <= kMaxJump) {
      dx[5] = dx[7] = RoundAway((-hx - layer(p->fitBg2X, m->fitBg2X, m->bg2X)) * d);
      dy[5] = dy[7] = RoundAway((-hy - layer(p->fitBg2Y, m->fitBg2Y, m->bg2Y)) * d);
    }
    dx[6] = dx[2];
    dy[6] = dy[2];
    if (Abs(m->bg3X - p->bg3X) <= kMaxJump && Abs(m->bg3Y - p->bg3Y) <= kMaxJump) {
      dx[6] = RoundAway((-hx - layer(p->fitBg3X, m->fitBg3X, m->bg3X)) * d);
      dy[6] = RoundAway((-hy - layer(p->fitBg3Y, m->fitBg3Y, m->bg3Y)) * d);
    }
    // The caption's position does not depend on the camera, so hx and hy play no part.
    dx[1] = dx[4] = RoundAway(-layer(p->fitCaptionX, m->fitCaptionX, m->captionX) * d);
    dy[1] = dy[4] = RoundAway(-layer(p->fitCaptionY, m->fitCaptionY, m->captionY) * d);
    for (int32_t slot = 0; slot < ObjectCount(m); slot++) {
      int32_t id = kQvMotionFirstObjectId + slot;
      // Set before the search, so that an object without a match moves with the background.
      dx[id] = dx[2];
      dy[id] = dy[2];
      int32_t ps = PreviousSlot(m, slot, p);
      if (ps < 0) continue;
      int32_t ox = m->objectX[slot] - p->objectX[ps], oy = m->objectY[slot] - p->objectY[ps];
      // A jump is a new placement, not a movement: it moves with the camera.
      if (Abs(ox) > kMaxJump || Abs(oy) > kMaxJump) continue;
      double sx, sy;
      QvMotionObjectShift(m, slot, p, ps, t, ox, oy, &sx, &sy);
      // The object's distance from its newest place, less the camera's, is rounded once after
      // scaling, so steps can be as fine as one output pixel.
      dx[id] = RoundAway((sx - hx) * d);
      dy[id] = RoundAway((sy - hy) * d);
    }
  }
  // 4. Nothing moves: the scaled picture.
  bool moves = false;
  // All displacements are whole output pixels by now, so zero everywhere means the result would
  // equal the scaled copy.
  for (int32_t i = 0; i < kIds && !moves; i++) moves = dx[i] != 0 || dy[i] != 0;
  if (!moves) {
    QvMotionScaleCopy(picture, w, d, output);
    return 0;
  }
  // 5. Each game pixel's block to its moved place, by precedence.
  const int32_t out_w = w * d, out_h = kQvMotionLines * d;
  const size_t out_n = size_t(out_w) * size_t(out_h);
  uint8_t* owner = Grown(g_shift.owner, out_n);
  memset(owner, kQvMotionEmptyId, out_n);
  memset(output, 0, 3 * out_n);
  // Writes one d by d block, clipped to the output. QvMotionSourceWins settles each pixel between
  // the new id and its present owner. With differ set, pixels already owned by the same id are
  // kept, so the sprite pass does not replace colours the shift has just placed.
  auto place = [&](int32_t ox, int32_t oy, int32_t id, const uint8_t* rgb, bool differ) {
    for (int32_t yy = oy < 0 ? 0 : oy; yy < oy + d && yy < out_h; yy++) {
      for (int32_t xx = ox < 0 ? 0 : ox; xx < ox + d && xx < out_w; xx++) {
        size_t o = size_t(yy) * size_t(out_w) + size_t(xx);
        if (differ && owner[o] == id) continue;
        if (!QvMotionSourceWins(id, owner[o])) continue;
        owner[o] = uint8_t(id);
        memcpy(output + 3 * o, rgb, 3);
      }
    }
  };
  for (int32_t y = 0; y < kQvMotionLines; y++) {
    for (int32_t x = 0; x < w; x++) {
      size_t g = size_t(y) * size_t(w) + size_t(x);
      // The table index drops bit 7, but place gets the whole id, since precedence is decided on
      // it.
      int32_t id = m->ids[g], k = id & 0x7F;
      place(x * d + dx[k], y * d + dy[k], id, picture + 3 * g, false);
    }
  }
  // 6. The coloured sprite pixels again, over what the shift left.
  const int32_t bright = int32_t(m->brightness);
  const int32_t pixels = m->pixelCount < 0 ? 0 : m->pixelCount > kQvMotionPixelMax ? kQvMotionPixelMax : m->pixelCount;
  for (int32_t i = 0; i < pixels; i++) {
    const QvMotionPixel& e = m->pixels[i];
    // Only entries of kind 0 are painted; the others are passed over.
    if (e.kind != 0) continue;
    int32_t k = e.id & 0x7F;
    // Recorded sprite colours are dimmed here, while the picture's colours above are copied as
    // they stand.
    uint8_t rgb[3] = {Bright(e.r, bright), Bright(e.g, bright), Bright(e.b, bright)};
    place(e.x * d + dx[k], e.y * d + dy[k], e.id, rgb, true);
  }
  // 7. Holes from the location's background picture, else black.
  const uint8_t* bg = m->picture;
  const int32_t pw = m->pictureWidth, ph = m->pictureHeight;
  for (int32_t yy = 0; yy < out_h; yy++) {
    uint8_t* orow = owner + size_t(yy) * size_t(out_w);
    // Rows without a hole are skipped before any mapping is done.
    if (!memchr(orow, kQvMotionEmptyId, size_t(out_w))) continue;
    if (!bg || pw <= 0 || ph <= 0) continue;  // holes stay black
    // Runs the camera displacement backwards to find the source line. For columns with d = 2 and
    // dx[2] = 3, output 4 reads game column 0 and output 0 reads -2, before the picture's camera
    // is added.
    int32_t py = QvSceneWrap(FloorDiv(yy - dy[2], d) + m->pictureCameraY, ph);
    for (int32_t xx = 0; xx < out_w; xx++) {
      if (orow[xx] != kQvMotionEmptyId) continue;
      int32_t px = FloorDiv(xx - dx[2], d) + m->pictureCameraX;
      // The limits are tested on the unwrapped column; wrapping first would bring content from the
      // other end into what should stay black.
      if (px < m->extensionLow || px >= m->extensionHigh) continue;
      const uint8_t* c = bg + 3 * (size_t(py) * size_t(pw) + size_t(QvSceneWrap(px, pw)));
      uint8_t* o = output + 3 * (size_t(yy) * size_t(out_w) + size_t(xx));
      for (int k = 0; k < 3; k++) o[k] = Bright(c[k], bright);
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------
// The native redraw.

namespace {

// What the row loop reads; filled on the main thread before it.
struct Redraw {
  const QvMotionRecord* m;
  const QvSceneLayerSet* ls;
  const QvFrameWindows* fw;
  const uint8_t* picture;
  uint8_t* output;
  int32_t w, d, outW, outH;
  // The canvas position under output pixel (0, 0), counted in output pixels so that it keeps
  // fractions of a game pixel.
  int32_t originX[kCanvases], originY[kCanvases];
  int32_t cameraShiftY, bg2ShiftY;  // output pixels the content moved by
  int32_t wide;
  int32_t caption;
  int32_t captionOriginX, captionOriginY;
  int32_t brightness;
  int32_t bg3OnTop;  // the layer set carries no BG3-priority flag yet: never
};

}  // namespace

// From 100 to 108 at t = 0.25 without a fit, this is 108 - 8 x 0.75 = 102. A result more than
// kMaxJump from the newest position gives way to the newest.
static double PositionAt(bool fit, double prev_fit, double new_fit, int32_t prev, int32_t newest, double t) {
  double v = fit ? prev_fit + (new_fit - prev_fit) * t : newest - (newest - prev) * (1 - t);
  return std::fabs(v - newest) > kMaxJump ? double(newest) : v;
}

static const uint8_t* PictureAt(const Redraw& r, int32_t row, int32_t col) {
  return r.picture + 3 * (size_t(row) * size_t(r.w) + size_t(col));
}

// Works on five-bit channels and clamps only after halving. With 200 and 80, 25 + 10 = 35 clamps
// to 255, but halved it is 17, which widens to 140. Clamping earlier would darken the halved sums.
static void Maths(uint8_t* c, const uint8_t* sub, int32_t subtract, int32_t half) {
  for (int k = 0; k < 3; k++) {
    int32_t v = subtract ? (c[k] >> 3) - (sub[k] >> 3) : (c[k] >> 3) + (sub[k] >> 3);
    if (half) v /= 2;
    c[k] = Widen(v);
  }
}

// Composes one output row. It writes nothing but that row and reads only tables finished
// beforehand, so rows can run in any order on any thread.
static void ComposeRow(const Redraw& r, int32_t Y) {
  const QvMotionRecord* m = r.m;
  const QvSceneLayerSet* ls = r.ls;
  const QvFrameWindows* fw = r.fw;
  const RedrawBuffers& B = g_redraw;
  const int32_t d = r.d, w = r.w;
  const int32_t gy = Y / d;
  uint8_t* orow = r.output + 3 * size_t(Y) * size_t(r.outW);
  const size_t ov_row = size_t(Y) * size_t(r.outW);
  // The rows the moved content comes from, -1 outside the picture.
  int32_t cam_row = FloorDiv(Y + r.cameraShiftY, d);
  int32_t bg2_row = FloorDiv(Y + r.bg2ShiftY, d);
  if (cam_row < 0 || cam_row >= kQvMotionLines) cam_row = -1;
  if (bg2_row < 0 || bg2_row >= kQvMotionLines) bg2_row = -1;
  // Each canvas's row this output row reads, and its column map.
  const uint8_t* rgb_row[kCanvases];
  const uint8_t* cov_row[kCanvases];
  const int32_t* col_map[kCanvases];
  for (int i = 0; i < kCanvases; i++) {
    // A canvas that lacks its pixels, coverage or size gets null rows, and covers() then reports
    // it as empty.
    const bool on = ls->canvas[i] && ls->coverage[i] && ls->width[i] > 0 && ls->height[i] > 0;
    const size_t row = on ? size_t(QvSceneWrap(FloorDiv(Y + r.originY[i], d), ls->height[i])) * size_t(ls->width[i]) : 0;
    rgb_row[i] = on ? ls->canvas[i] + 3 * row : nullptr;
    cov_row[i] = on ? ls->coverage[i] + row : nullptr;
    col_map[i] = B.canvasCol[i].data();
  }
  const int32_t* game_col = B.gameCol.data();
  const int32_t* camera_col = B.cameraCol.data();
  const int32_t* bg2_col = B.bg2Col.data();
  const uint8_t* overlay_kind = B.overlayKind.data() + ov_row;
  int32_t caption_row = 0;
  if (r.caption) caption_row = QvSceneWrap(FloorDiv(Y + r.captionOriginY, d), fw->captionHeight);
  const int32_t main = ls->mainLayers, sub = ls->subLayers;
  const uint8_t* ids = m->ids + size_t(gy) * size_t(w);
  const uint8_t* kinds = m->kinds;

  for (int32_t X = 0; X < r.outW; X++) {
    uint8_t* o = orow + 3 * X;
    // The newest picture's column under this output column, without any movement.
    const int32_t gx = game_col[X];
    // Margin pixels: the picture's margin moved with the camera or with BG2.
    const int32_t cc = camera_col[X], bc = bg2_col[X];
    // The kind is looked up at the place the pixel came from, not where it lands, so the margin's
    // edge travels with its content. These copies are finished colours and skip all the steps
    // below.
    if (cam_row >= 0 && cc >= 0 && kinds[size_t(cam_row) * size_t(w) + size_t(cc)] == 1) {
      memcpy(o, PictureAt(r, cam_row, cc), 3);
      continue;
    }
    if (bg2_row >= 0 && bc >= 0 && kinds[size_t(bg2_row) * size_t(w) + size_t(bc)] == 2) {
      memcpy(o, PictureAt(r, bg2_row, bc), 3);
      continue;
    }
    // Fixed pixels: the never-moving id stays where it was drawn.
    const uint8_t kind_here = kinds[size_t(gy) * size_t(w) + size_t(gx)];
    if (ids[gx] == 0 && kind_here == 0) {
      memcpy(o, PictureAt(r, gy, gx), 3);
      continue;
    }
    auto covers = [&](int i) { return cov_row[i] && cov_row[i][col_map[i][X]] != 0; };
    // Valid only after covers(i) has returned true, since the row pointer may be null.
    auto colour_of = [&](int i) { return rgb_row[i] + 3 * size_t(col_map[i][X]); };
    uint8_t c[3];
    // Columns beyond the extension limits of a wide frame.
    if (r.wide && !B.insideExt[X]) {
      // The held columns repeat the picture's edge column where the moved content has run out, so
      // no gap opens at the frame's sides.
      if (cam_row >= 0 && kinds[size_t(cam_row) * size_t(w) + size_t(B.cameraRead[X])] == 1) {
        memcpy(o, PictureAt(r, cam_row, B.cameraRead[X]), 3);
        continue;
      }
      if (bg2_row >= 0 && kinds[size_t(bg2_row) * size_t(w) + size_t(B.bg2Read[X])] == 2) {
        memcpy(o, PictureAt(r, bg2_row, B.bg2Read[X]), 3);
        continue;
      }
      if (kind_here != 0) {
        memcpy(o, PictureAt(r, gy, gx), 3);
        continue;
      }
      const int32_t P = B.pictureCol[X];
      // The column is outside the extension here, so not being left of it means being right of it.
      const bool left = P < m->extensionLow;
      // The low byte designates the layers for the left side, the next byte those for the right.
      const int32_t designation = left ? ls->sideLayers & 0xFF : (ls->sideLayers >> 8) & 0xFF;
      const bool beyond = left ? (ls->limitBits & 1) && P < ls->leftLimit
                               : (ls->limitBits & 2) && P >= ls->rightLimit;
      if (beyond || designation == 0) {
        memset(o, 0, 3);
        continue;
      }
      memcpy(c, ls->backdropRgb, 3);
      // Canvases are numbered from back to front, so the search goes down from the front and stops
      // at the first covered one.
      for (int i = kCanvases - 1; i >= 0; i--) {
        if ((kCanvasLayer[i] & designation & main) && covers(i)) {
          memcpy(c, colour_of(i), 3);
          break;
        }
      }
      for (int k = 0; k < 3; k++) o[k] = Bright(c[k], r.brightness);
      continue;
    }
    // Composed pixels.
    // 1. Coverage of the canvases whose layer is designated at all.
    bool cov[kCanvases];
    for (int i = 0; i < kCanvases; i++) cov[i] = (kCanvasLayer[i] & (main | sub)) && covers(i);
    // 2. The BG window masks BG1 and BG2.
    const int32_t xv = fw ? gx - fw->margin : -1;
    bool inside = fw && xv >= 0 && xv < 256 && fw->bgOn && gy < kQvFrameLines && fw->bgLeft[gy] <= xv &&
                  xv <= fw->bgRight[gy];
    // Clearing the two lowest bits removes BG1 and BG2 from both screens and leaves BG3.
    const int32_t main_m = inside ? main & ~3 : main, sub_m = inside ? sub & ~3 : sub;
    // 3. The top canvas, the main one and the sub one.
    int T = -1, M = -1, S = -1;
    for (int i = kCanvases - 1; i >= 0; i--) {
      if (!cov[i]) continue;
      if (T < 0 && (kCanvasLayer[i] & main)) T = i;
      if (M < 0 && (kCanvasLayer[i] & main_m)) M = i;
      if (S < 0 && (kCanvasLayer[i] & sub_m)) S = i;
    }
    // 4. Colour with colour maths.
    if (M >= 0) memcpy(c, colour_of(M), 3);
    else memcpy(c, ls->backdropRgb, 3);
    if (sub != 0) {
      // Both cases need a covered sub-screen canvas, as there is no other second colour. A canvas
      // takes part through mathsLayers, the bare backdrop through its own flag.
      if (M >= 0 && (kCanvasLayer[M] & ls->mathsLayers) && S >= 0) Maths(c, colour_of(S), ls->subtract, ls->half);
      else if (M < 0 && S >= 0 && ls->backdrop) Maths(c, colour_of(S), ls->subtract, ls->half);
    }
    // 5. The caption's low canvas where no layer is on top.
    const bool caption_here = r.caption && xv >= 0 && xv < 256;
    size_t cap = 0;
    if (caption_here) cap = size_t(caption_row) * size_t(fw->captionWidth) + size_t(B.captionCol[X]);
    if (caption_here && !inside && T < 0 && fw->captionMask[0][cap]) memcpy(c, fw->captionCanvas[0] + 3 * cap, 3);
    // 6. Sprites.
    int32_t palette = 255;
    const size_t ov = ov_row + size_t(X);
    const uint8_t sk = overlay_kind[X];
    bool shown = sk != 0;
    if (shown && r.bg3OnTop && (main_m & 4) && cov[5]) shown = false;
    // A sprite of kind 1 goes behind the high canvases of BG1 and BG2, except inside the window,
    // where those are masked away.
    if (shown && sk == 1 && !inside && (cov[4] || cov[3])) shown = false;
    if (shown) {
      memcpy(c, &B.overlayRgb[3 * ov], 3);
      palette = B.overlayPalette[ov];
    }
    // 7. The caption's high canvas.
    if (caption_here && fw->captionMask[1][cap]) memcpy(c, fw->captionCanvas[1] + 3 * cap, 3);
    // 8. The colour window.
    if (fw && fw->colourOn && gy < kQvFrameLines) {
      // The clamp to 0 and 255 keeps the window off the margins and off the -1 column.
      int32_t lo = fw->colourLeft[gy] < 0 ? 0 : fw->colourLeft[gy];
      int32_t hi = fw->colourRight[gy] > 255 ? 255 : fw->colourRight[gy];
      if (xv >= lo && xv <= hi) {
        const int32_t flags = fw->designation;
        // Without a sprite, bit 0x20 selects the backdrop and the low bits the top layer. A sprite
        // needs bit 0x10 and a palette above 3, so palettes 0 to 3 keep their colour.
        bool apply = palette == 255 ? (T < 0 && (flags & 0x20)) || (T >= 0 && (kCanvasLayer[T] & flags))
                                    : (flags & 0x10) && palette > 3;
        if (apply) {
          for (int k = 0; k < 3; k++) {
            // The fixed colour is in five-bit units, so the pixel is reduced to them before the
            // two are combined.
            int32_t v = (flags & 0x80) ? (c[k] >> 3) - fw->fixed[k] : (c[k] >> 3) + fw->fixed[k];
            if (fw->half) v /= 2;
            c[k] = Widen(v);
          }
        }
      }
    }
    // 9. Brightness.
    for (int k = 0; k < 3; k++) o[k] = Bright(c[k], r.brightness);
  }
}

// Returns 0 before touching output, so a caller can still fill it another way; 1 means that every
// row was composed.
int QvMotionInterpolateParallel(const QvMotionRecord* m, const QvMotionRecord* p, const uint8_t* picture,
                                int32_t w, int32_t b, int32_t d, uint8_t* output) {
  // 1. Refuse what cannot be redrawn.
  if (!picture || !output || !m || !m->layerSet || w < 1 || w > kQvMotionMaxWidth || d < 1) return 0;
  if (!Belong(m, p, w)) return 0;
  b = b < 0 ? 0 : b > 256 ? 256 : b;
  const double t = b / 256.0;
  const bool fit = FitAvailable(m, p);
  const QvSceneLayerSet* ls = m->layerSet;
  // May be null; each use below tests it.
  const QvFrameWindows* fw = m->frameWindows;
  Redraw r{};
  r.m = m;
  r.ls = ls;
  r.fw = fw;
  r.picture = picture;
  r.output = output;
  r.w = w;
  r.d = d;
  r.outW = w * d;
  r.outH = kQvMotionLines * d;
  r.brightness = int32_t(m->brightness);
  r.wide = w > 256;
  // 2. Positions at t and the canvas origins in output space.
  const int32_t cdx = m->cameraX - p->cameraX, cdy = m->cameraY - p->cameraY;
  double hx, hy;
  QvMotionCameraShift(m, p, t, cdx, cdy, &hx, &hy);
  const double cam_x = m->cameraX + hx, cam_y = m->cameraY + hy;
  const double bg2_x = PositionAt(fit, p->fitBg2X, m->fitBg2X, p->bg2X, m->bg2X, t);
  const double bg2_y = PositionAt(fit, p->fitBg2Y, m->fitBg2Y, p->bg2Y, m->bg2Y, t);
  const double bg3_x = PositionAt(fit, p->fitBg3X, m->fitBg3X, p->bg3X, m->bg3X, t);
  const double bg3_y = PositionAt(fit, p->fitBg3Y, m->fitBg3Y, p->bg3Y, m->bg3Y, t);
  for (int i = 0; i < kCanvases; i++) {
    double ox = kCanvasOffset[i] == kOffsetBg2 ? bg2_x : kCanvasOffset[i] == kOffsetBg3 ? bg3_x : 0;
    double oy = kCanvasOffset[i] == kOffsetBg2 ? bg2_y : kCanvasOffset[i] == kOffsetBg3 ? bg3_y : 0;
    // With d = 4 and a position of 10.3, the origin is 41: output columns 0 to 2 read canvas
    // column 10 and column 3 already reads 11.
    r.originX[i] = FloorOut(d * (cam_x + ox));
    r.originY[i] = FloorOut(d * (cam_y + oy));
  }
  const int32_t camera_out_x = FloorOut(d * hx), camera_out_y = FloorOut(d * hy);
  // BG2 content moves by the camera's shift plus its own, joined before flooring so that only one
  // rounding occurs.
  const int32_t bg2_out_x = FloorOut(d * (hx + bg2_x - m->bg2X));
  r.cameraShiftY = camera_out_y;
  r.bg2ShiftY = FloorOut(d * (hy + bg2_y - m->bg2Y));
  // 3. Object displacements in output pixels.
  int32_t dx[kIds], dy[kIds];
  for (int32_t i = 0; i < kIds; i++) {
    // Every id starts with the camera's movement, which objects without a match or after a jump
    // then keep.
    dx[i] = -camera_out_x;
    dy[i] = -camera_out_y;
  }
  for (int32_t slot = 0; slot < ObjectCount(m); slot++) {
    int32_t ps = PreviousSlot(m, slot, p);
    if (ps < 0) continue;
    int32_t ox = m->objectX[slot] - p->objectX[ps], oy = m->objectY[slot] - p->objectY[ps];
    if (Abs(ox) > kMaxJump || Abs(oy) > kMaxJump) continue;
    double sx, sy;
    QvMotionObjectShift(m, slot, p, ps, t, ox, oy, &sx, &sy);
    // The two parts are floored separately so that an object at rest in the scene, with sx = 0,
    // gets exactly the background's displacement and does not tremble against it.
    dx[kQvMotionFirstObjectId + slot] = FloorOut(d * sx) - camera_out_x;
    dy[kQvMotionFirstObjectId + slot] = FloorOut(d * sy) - camera_out_y;
  }
  // 4. The sprite overlay.
  const size_t out_n = size_t(r.outW) * size_t(r.outH);
  RedrawBuffers& B = g_redraw;
  uint8_t* ov_rgb = Grown(B.overlayRgb, 3 * out_n);
  uint8_t* ov_kind = Grown(B.overlayKind, out_n);
  uint8_t* ov_pal = Grown(B.overlayPalette, out_n);
  memset(ov_kind, 0, out_n);
  const int32_t pixels =
      m->pixelCount < 0 ? 0 : m->pixelCount > kQvMotionPixelMax ? kQvMotionPixelMax : m->pixelCount;
  for (int32_t i = 0; i < pixels; i++) {
    const QvMotionPixel& e = m->pixels[i];
    const int32_t k = e.id & 0x7F;
    // An entry of another kind writes 0 and so erases sprite pixels placed there before it. Later
    // entries overwrite earlier ones, which makes the list's order matter.
    const uint8_t kind = e.kind != 0 ? 0 : (e.id & 0x80) ? 2 : 1;
    const int32_t x0 = e.x * d + dx[k], y0 = e.y * d + dy[k];
    for (int32_t yy = y0 < 0 ? 0 : y0; yy < y0 + d && yy < r.outH; yy++) {
      for (int32_t xx = x0 < 0 ? 0 : x0; xx < x0 + d && xx < r.outW; xx++) {
        size_t o = size_t(yy) * size_t(r.outW) + size_t(xx);
        ov_kind[o] = kind;
        if (kind == 0) continue;
        ov_rgb[3 * o] = e.r;
        ov_rgb[3 * o + 1] = e.g;
        ov_rgb[3 * o + 2] = e.b;
        ov_pal[o] = e.palette;
      }
    }
  }
  // 5. Column maps.
  const size_t cols = size_t(r.outW);
  // The tables are grown here, outside the parallel loop, because growing may move their memory.
  int32_t* game_col = Grown(B.gameCol, cols);
  int32_t* inside_ext = Grown(B.insideExt, cols);
  int32_t* picture_col = Grown(B.pictureCol, cols);
  int32_t* camera_col = Grown(B.cameraCol, cols);
  int32_t* camera_read = Grown(B.cameraRead, cols);
  int32_t* bg2_col = Grown(B.bg2Col, cols);
  int32_t* bg2_read = Grown(B.bg2Read, cols);
  int32_t* canvas_col[kCanvases];
  for (int i = 0; i < kCanvases; i++) canvas_col[i] = Grown(B.canvasCol[i], cols);
  int32_t* caption_col = Grown(B.captionCol, cols);
  const int32_t strip = 512 * d;
  for (int32_t X = 0; X < r.outW; X++) {
    game_col[X] = X / d;
    // Canvas 2 is BG1, whose origin is the camera alone, so P is a scene column rather than a
    // screen column.
    const int32_t P = FloorDiv(X + r.originX[2], d);
    picture_col[X] = P;
    inside_ext[X] = !r.wide || (P >= m->extensionLow && P < m->extensionHigh);
    // Adding the shift turns an output column back into a column of the newest picture; -1 marks
    // one that picture never held.
    int32_t c = FloorDiv(X + camera_out_x, d);
    camera_col[X] = c >= 0 && c < w ? c : -1;
    camera_read[X] = c < 0 ? 0 : c >= w ? w - 1 : c;
    c = FloorDiv(X + bg2_out_x, d);
    bg2_col[X] = c >= 0 && c < w ? c : -1;
    bg2_read[X] = c < 0 ? 0 : c >= w ? w - 1 : c;
    for (int i = 0; i < kCanvases; i++) {
      const int32_t cw = ls->width[i];
      // Wrapping by a width of zero has no meaning, and the rows skip such a canvas anyway.
      if (cw <= 0) {
        canvas_col[i][X] = 0;
        continue;
      }
      int32_t pos = X + r.originX[i];
      // A mirrored layer repeats every 512 columns, the second half reading the first backwards.
      // At d = 1, position 300 becomes 511 - 300 = 211. Folding in output pixels, before the
      // division, keeps the fraction right at the turn.
      if (ls->mirroredLayers & kCanvasLayer[i]) {
        pos = QvSceneWrap(pos, strip);
        if (pos >= 256 * d) pos = strip - 1 - pos;
      }
      canvas_col[i][X] = QvSceneWrap(FloorDiv(pos, d), cw);
    }
    // A defined column for frames that have no caption; the caption step below replaces it.
    caption_col[X] = 0;
  }
  // 6. The caption's place at t.
  r.caption = fw && fw->captionOn && fw->captionWidth > 0 && fw->captionHeight > 0 && fw->captionCanvas[0] &&
              fw->captionCanvas[1] && fw->captionMask[0] && fw->captionMask[1];
  if (r.caption) {
    const double cap_x = PositionAt(fit, p->fitCaptionX, m->fitCaptionX, p->captionX, m->captionX, t);
    const double cap_y = PositionAt(fit, p->fitCaptionY, m->fitCaptionY, p->captionY, m->captionY, t);
    r.captionOriginX = FloorOut(d * cap_x);
    r.captionOriginY = FloorOut(d * cap_y);
    // The caption spans the 256 view's columns, from the margin on.
    const int32_t view0 = fw->margin * d;
    // Margin columns get wrapped values too, but the rows use the map only inside the 256-wide
    // view.
    for (int32_t X = 0; X < r.outW; X++)
      caption_col[X] = QvSceneWrap(FloorDiv(X - view0 + r.captionOriginX, d), fw->captionWidth);
  }
  // 7. The rows, one a chunk, on the worker threads.
#pragma omp parallel for schedule(dynamic, 1)
  for (int32_t Y = 0; Y < r.outH; Y++) ComposeRow(r, Y);
  return 1;
}
