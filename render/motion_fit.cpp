/*
 * Estimates sub-pixel positions from whole-pixel camera, layer, caption and object positions, and
 * turns pairs of fitted records into shifts for moments between two frames. QvMotionFit extends
 * the histories, fits the camera, then the layers and objects, which both build on the camera's
 * fit. Its state lives in g_fit and g_objects across calls, so records must arrive once each and
 * in frame order. The shift functions read only the two records and the off switch, and fall back
 * to linear steps when a fit is absent or disagrees.
 */
#include "render/motion_fit.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/env_switch.h"
#include "render/motion_record.h"

namespace {

// Channels of the history, in the order of the record's fitted values.
enum : int { kBg2X, kBg2Y, kBg3X, kBg3Y, kCaptionX, kCaptionY, kCameraX, kCameraY, kChannels };

// q is the last smoothed position. While started is 0 the next sample is taken as it is, so an
// all-zero estimator is a valid fresh one. moving tells whether the last call found a velocity
// that was not discounted as whole.
struct Estimator {
  double q;
  int started;
  int moving;
};

// All channels share the count n and run from oldest to newest, so the same index means the same
// frame in each of them.
struct FitState {
  int hasScene;
  uint32_t scene;
  int32_t n;
  double history[kChannels][kQvMotionFitFrames];
  Estimator est[kChannels];
  Estimator relative[4];  // the BG2/BG3 offsets fitted on their own
  double lastAbs[4];     // last fitted absolute position of each layer channel
  int hasLastAbs[4];
  int prevAttached;
  int32_t prevAttachCamera[2];
  int32_t prevAttachSub[2];
  uint32_t generation;
};

// Kept by object id and not by slot, so an object that changes slots keeps its history. generation
// is the fit that last saw the id, and the offsets are that fit's result minus the integer
// position.
struct ObjectHistory {
  int used;
  uint32_t scene;
  uint32_t generation;
  int32_t n;
  double x[kQvMotionFitFrames];
  double y[kQvMotionFitFrames];
  Estimator ex, ey;
  uint32_t wordX, wordY;
  double offsetX, offsetY;
};

}  // namespace

static FitState g_fit;
static ObjectHistory g_objects[kQvMotionFitObjectIds];
static int g_fit_off = 0;
static QvEnvSwitch g_fittrace{"QV_MOTFITTRACE"};

static bool NearWhole(double v) { return std::fabs(v - std::round(v)) <= 0.02; }

// The least-squares slope of v[0..n-1], or 0 when it is not to be trusted.
static double Slope(const double* v, int32_t n, bool reject_whole) {
  // At least six samples are needed, which also keeps sxx above zero.
  if (n <= 5) return 0;
  int changes = 0;
  for (int32_t i = 1; i < n; i++)
    if (v[i] != v[i - 1]) changes++;
  // A single change gives no rate: 0,0,0,1,1,1 is refused, while 0,0,1,1,2,2 passes and gives a
  // slope of about 0.457.
  if (changes < 2) return 0;
  double mi = (n - 1) / 2.0, mv = 0;
  for (int32_t i = 0; i < n; i++) mv += v[i];
  mv /= n;
  double sxy = 0, sxx = 0;
  for (int32_t i = 0; i < n; i++) {
    sxy += (i - mi) * (v[i] - mv);
    sxx += (i - mi) * (i - mi);
  }
  double slope = sxy / sxx;
  if (slope == 0 || slope > 2 || slope < -2) return 0;
  if (reject_whole && NearWhole(slope)) return 0;
  double base = mv - slope * mi;
  // One sample too far from the line refuses the whole slope, so a start, stop or turn inside the
  // history is not averaged into a false speed.
  for (int32_t i = 0; i < n; i++)
    if (std::fabs(v[i] - (base + slope * i)) > 0.75) return 0;
  return slope;
}

static double Clamp(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }

// One channel's smoothed position from its history (v[n-1] the newest) and
// an optional velocity hint; whole-number hints count as 0 when asked.
static double Estimate(Estimator* e, const double* v, int32_t n, const double* hint, bool whole_hint_zero) {
  if (n < 1) return e->q;
  double r = v[n - 1];
  double c;
  if (hint) {
    // A whole speed needs no smoothing, so it is treated as still here and moving stays 0; the
    // real hint comes back below if the position did not simply follow its last step.
    c = *hint;
    if (whole_hint_zero && NearWhole(c)) c = 0;
  } else {
    c = Slope(v, n, true);
  }
  e->moving = c != 0;
  double d = n >= 2 ? v[n - 1] - v[n - 2] : 0;
  if (!e->started) {
    e->q = r;
    e->started = 1;
    return r;
  }
  if (c == 0) {
    // Still, and the last step was whole pixels from where it sat: it jumped.
    if (n >= 2 && std::fabs(e->q - v[n - 2]) <= 1e-9 && d != 0 && d == std::round(d)) {
      e->q = r;
      return r;
    }
    // Second choice of velocity: the full hint, or a slope that may now be whole. Failing both,
    // the mean step over at most the last five samples is used; n > 1 keeps the divisor above
    // zero.
    c = hint ? *hint : Slope(v, n, false);
    if (c == 0 && n > 1) {
      int32_t k = n < 5 ? n : 5;
      c = (v[n - 1] - v[n - k]) / (k - 1);
    }
  }
  double q = e->q + c;
  // The result may trail the reading by less than a pixel but not run ahead of it in the direction
  // of travel. From q 10 at a rate of 0.4, the readings 11, 11, 12 give 10.4, 10.8 and 11.2.
  if (c > 1e-9) q = Clamp(q, r - 0.999, r);
  else if (c < -1e-9) q = Clamp(q, r, r + 0.999);
  else if (d > 0) q = Clamp(q, r - 0.999, r);
  else if (d < 0) q = Clamp(q, r, r + 0.999);
  else q = Clamp(q, r - 0.999, r + 0.999);
  // At a whole speed, or at rest, a leftover fraction is worked off by an eighth of a pixel per
  // call instead of in one visible jump. A lag of 0.6 becomes 0.475, 0.35, 0.225, 0.1 and then 0.
  if (NearWhole(c)) {
    if (q > r + 0.125) q -= 0.125;
    else if (q < r - 0.125) q += 0.125;
    else q = r;
  }
  e->q = q;
  return q;
}

// lastAbs keeps its old values; the cleared flags stop them from being used.
static void ClearEstimators() {
  memset(g_fit.est, 0, sizeof g_fit.est);
  memset(g_fit.relative, 0, sizeof g_fit.relative);
  memset(g_fit.hasLastAbs, 0, sizeof g_fit.hasLastAbs);
}

// The sub-pixel step of an object's position word: a the newest, b the last
// frame's word (sixteenths of a pixel), s the integer step.
static bool WordStep(uint32_t a, uint32_t b, int32_t s, double* hint) {
  int32_t na = int32_t(a), nb = int32_t(b);
  if (na < 0 || nb < 0) return false;
  // Taking the difference in 16 bits lets a word wrap: from 0xFFF8 to 0x0008 is a step of 16, one
  // pixel.
  int32_t delta = int16_t(uint16_t(uint32_t(na - nb)));
  if (delta < -512 || delta > 512) return false;
  // The word must cross as many pixel borders as the integer position did. From 24 to 36 goes from
  // pixel 1 to pixel 2, so with s = 1 the hint is 0.75, and with any other s the word is ignored.
  if (((nb + delta) >> 4) - (nb >> 4) != s) return false;
  *hint = delta / 16.0;
  return true;
}

static void Append(double* v, int32_t* n, double value) {
  // A full history drops its oldest value, so the newest stays at v[n-1].
  if (*n >= kQvMotionFitFrames) {
    memmove(v, v + 1, sizeof(double) * (kQvMotionFitFrames - 1));
    *n = kQvMotionFitFrames - 1;
  }
  v[(*n)++] = value;
}

static void FitObjects(QvMotionRecord* m, int trace, const double* camera_fit) {
  FitState& f = g_fit;
  int32_t count = m->objectCount < 0 ? 0 : m->objectCount > kQvMotionObjects ? kQvMotionObjects : m->objectCount;
  for (int32_t slot = 0; slot < count; slot++) {
    int32_t id = m->objectIds[slot];
    if (id < 0 || id >= kQvMotionFitObjectIds) continue;
    ObjectHistory& o = g_objects[id];
    int32_t x = m->objectX[slot], y = m->objectY[slot];
    double fx, fy;
    // An id listed twice in one record reuses the first slot's offset; appending again would count
    // one frame as two.
    if (o.used && o.generation == f.generation) {
      fx = x + o.offsetX;
      fy = y + o.offsetY;
    } else {
      // The history goes on only if the preceding fit saw this id. Invalid records advance the
      // generation too, so they also end every object's history.
      bool goes_on = o.used && o.scene == m->sceneId && o.generation == f.generation - 1 && o.n > 0 &&
                     std::fabs(x - o.x[o.n - 1]) <= 32 && std::fabs(y - o.y[o.n - 1]) <= 32;
      if (!goes_on) {
        o.n = 0;
        o.ex = o.ey = Estimator{};
      }
      // x and y share o.n, so y is appended with a copy taken before x raises the count.
      int32_t ny = o.n;
      Append(o.x, &o.n, x);
      Append(o.y, &ny, y);
      // Moved exactly as the camera on every step the two histories share.
      int32_t span = o.n < f.n ? o.n : f.n;
      // camera_moved is needed because an object at rest under a camera at rest also matches on
      // every step.
      bool with_camera = span >= 2, camera_moved = false;
      for (int32_t k = 1; k < span && with_camera; k++) {
        // The histories are lined up at their newest ends: with 3 object and 5 camera samples,
        // object entry 1 is compared with camera entry 3.
        int32_t oi = o.n - span + k, ci = f.n - span + k;
        double cdx = f.history[kCameraX][ci] - f.history[kCameraX][ci - 1];
        double cdy = f.history[kCameraY][ci] - f.history[kCameraY][ci - 1];
        if (o.x[oi] - o.x[oi - 1] != cdx || o.y[oi] - o.y[oi - 1] != cdy) with_camera = false;
        if (cdx != 0 || cdy != 0) camera_moved = true;
      }
      if (with_camera && camera_moved) {
        // The object takes the camera's own fraction, so the two cannot drift against each other
        // by parts of a pixel.
        fx = x + (camera_fit[0] - m->cameraX);
        fy = y + (camera_fit[1] - m->cameraY);
      } else {
        double hx, hy;
        // Two samples mean the history went on, so the stored words are from the preceding fit.
        bool has_x = o.n >= 2 && WordStep(m->objectSubX[slot], o.wordX, x - int32_t(o.x[o.n - 2]), &hx);
        bool has_y = o.n >= 2 && WordStep(m->objectSubY[slot], o.wordY, y - int32_t(o.y[o.n - 2]), &hy);
        fx = Estimate(&o.ex, o.x, o.n, has_x ? &hx : nullptr, true);
        fy = Estimate(&o.ey, o.y, o.n, has_y ? &hy : nullptr, true);
      }
      o.offsetX = fx - x;
      o.offsetY = fy - y;
      o.wordX = m->objectSubX[slot];
      o.wordY = m->objectSubY[slot];
      o.scene = m->sceneId;
      o.generation = f.generation;
      o.used = 1;
    }
    m->fitObjectX[slot] = fx;
    m->fitObjectY[slot] = fy;
    if (trace >= 2)
      printf("motobj: g%d k%d at %d,%d q %.4f,%.4f w %d,%d\n", int(f.generation), int(id), int(x), int(y), fx, fy,
             int(int32_t(m->objectSubX[slot])), int(int32_t(m->objectSubY[slot])));
  }
}

void QvMotionFitIntegers(QvMotionRecord* m) {
  if (!m) return;
  // With fitted at 0 the shift functions use their linear fallback.
  m->fitted = 0;
  m->fitCameraX = m->cameraX;
  m->fitCameraY = m->cameraY;
  m->fitBg2X = m->bg2X;
  m->fitBg2Y = m->bg2Y;
  m->fitBg3X = m->bg3X;
  m->fitBg3Y = m->bg3Y;
  m->fitCaptionX = m->captionX;
  m->fitCaptionY = m->captionY;
  int32_t count = m->objectCount < 0 ? 0 : m->objectCount > kQvMotionObjects ? kQvMotionObjects : m->objectCount;
  for (int32_t i = 0; i < count; i++) {
    m->fitObjectX[i] = m->objectX[i];
    m->fitObjectY[i] = m->objectY[i];
  }
}

void QvMotionFit(QvMotionRecord* m) {
  if (!m) return;
  FitState& f = g_fit;
  // 1. Integer positions first: what an unfitted record keeps.
  f.generation++;
  QvMotionFitIntegers(m);
  // 2. An invalid frame breaks the history.
  if (!m->valid) {
    f.n = 0;
    f.hasScene = 0;
    ClearEstimators();
    f.prevAttached = 0;
    return;
  }
  // 3. History. A new location starts the estimators anew as well: the last
  // location's smoothed positions have nothing to do with this one's.
  if (!f.hasScene || f.scene != m->sceneId) {
    f.n = 0;
    ClearEstimators();
  }
  f.hasScene = 1;
  f.scene = m->sceneId;
  const int32_t values[kChannels] = {m->bg2X,     m->bg2Y,     m->bg3X,    m->bg3Y,
                                     m->captionX, m->captionY, m->cameraX, m->cameraY};
  bool jump = false;
  for (int ch = 0; ch < kChannels; ch++) {
    int32_t n = f.n;
    // Each channel appends with its own copy of the count; f.n is raised only after the loop, or
    // later channels would skip an entry.
    Append(f.history[ch], &n, values[ch]);
    if (n >= 2 && std::fabs(f.history[ch][n - 1] - f.history[ch][n - 2]) > 32) jump = true;
  }
  f.n = f.n >= kQvMotionFitFrames ? kQvMotionFitFrames : f.n + 1;
  // A jump in one channel restarts all of them, since they share one count. Only the newest sample
  // is kept.
  if (jump) {
    for (int ch = 0; ch < kChannels; ch++) f.history[ch][0] = values[ch];
    f.n = 1;
    ClearEstimators();
  }
  const int32_t n = f.n;
  // 4. Camera, with the sixteenth-pixel camera as its hint when it agrees.
  const int32_t attach_camera[2] = {m->attachCameraX, m->attachCameraY};
  const int32_t attach_sub[2] = {m->attachSubX, m->attachSubY};
  double camera_fit[2];
  int moving[kChannels] = {};
  for (int axis = 0; axis < 2; axis++) {
    const double* v = f.history[kCameraX + axis];
    double hint = 0;
    bool has_hint = false;
    if (m->attached && f.prevAttached && n >= 2) {
      int32_t sub = attach_sub[axis] - f.prevAttachSub[axis];
      int32_t step = attach_camera[axis] - f.prevAttachCamera[axis];
      // The attached camera's step must equal the recorded one, or its fraction belongs to some
      // other movement. A sub change of 8 gives a hint of 0.5.
      if (sub >= -512 && sub <= 512 && v[n - 1] - v[n - 2] == step) {
        hint = sub / 16.0;
        has_hint = true;
      }
    }
    camera_fit[axis] = Estimate(&f.est[kCameraX + axis], v, n, has_hint ? &hint : nullptr, true);
    moving[kCameraX + axis] = f.est[kCameraX + axis].moving;
  }
  // Stored after both axes are done, because the loop above still needs the last frame's values.
  f.prevAttached = m->attached ? 1 : 0;
  for (int axis = 0; axis < 2; axis++) {
    f.prevAttachCamera[axis] = attach_camera[axis];
    f.prevAttachSub[axis] = attach_sub[axis];
  }
  // 5. Layers.
  double layer_fit[6];
  for (int ch = kBg2X; ch <= kCaptionY; ch++) {
    // The channel order puts x on even and y on odd numbers, so the low bit picks the matching
    // camera axis.
    int axis = ch & 1;
    const double* off = f.history[ch];
    const double* cam = f.history[kCameraX + axis];
    double fc = camera_fit[axis], ic = cam[n - 1];
    if (ch >= kCaptionX) {
      layer_fit[ch] = Estimate(&f.est[ch], off, n, nullptr, false);
      moving[ch] = f.est[ch].moving;
      continue;
    }
    double abs[kQvMotionFitFrames];
    bool abs_same = true, offset_same = true, offset_with_camera = true;
    for (int32_t i = 0; i < n; i++) {
      // Offset plus camera is the layer's absolute position. The cases below differ in which of
      // the two sums or parts is held steady.
      abs[i] = off[i] + cam[i];
      if (i == 0) continue;
      if (abs[i] != abs[0]) abs_same = false;
      if (off[i] != off[i - 1]) {
        offset_same = false;
        if (cam[i] == cam[i - 1]) offset_with_camera = false;
      }
    }
    bool camera_still = (n < 2 || cam[n - 1] == cam[n - 2]) && !f.est[kCameraX + axis].moving;
    Estimator* rel = &f.relative[ch];
    double fo;
    bool relative_used = false;
    // The fitted sum must then stay whole: with the camera at 100 fitted to 99.6 and an offset of
    // 20, fo is 20.4 and the sum is still 120.
    if (abs_same || (offset_with_camera && camera_still)) {
      // The layer keeps its place on the screen.
      fo = off[n - 1] + ic - fc;
    } else if (offset_same) {
      // A constant offset stays whole, so the layer shares the camera's fraction.
      fo = off[n - 1];
    } else {
      fo = 0;
      // The offset is fitted on its own only when it has a steady fractional slope and the
      // absolute position has none.
      if (Slope(abs, n, true) == 0 && Slope(off, n, true) != 0) {
        if (!rel->started) {
          // Starting from the last fitted absolute position avoids a jump when the method changes.
          rel->q = f.hasLastAbs[ch] ? f.lastAbs[ch] - fc : off[n - 1];
          rel->started = 1;
        }
        fo = Estimate(rel, off, n, nullptr, false);
        // The own fit counts only while its sum is within a pixel of the integer sum; otherwise
        // the absolute position is fitted instead.
        relative_used = std::fabs(fo + fc - (off[n - 1] + ic)) <= 0.999;
        if (relative_used) moving[ch] = rel->moving;
      }
      if (!relative_used) {
        fo = Estimate(&f.est[ch], abs, n, nullptr, false) - fc;
        moving[ch] = f.est[ch].moving;
      }
    }
    // Ending the run here makes the next own fit start again from lastAbs.
    if (!relative_used) rel->started = 0;
    layer_fit[ch] = fo;
    f.lastAbs[ch] = fo + fc;
    f.hasLastAbs[ch] = 1;
  }
  // 6. Trace.
  int trace = QvEnvOn(&g_fittrace) ? int(QvEnvLong(&g_fittrace, 1)) : 0;
  if (QvEnvOn(&g_fittrace))
    printf("motfit: g%d n%d cam %d,%d q %.3f,%.3f st %d%d | bg3 %d,%d q3 %.3f,%.3f st %d%d | e %d %d,%d\n",
           int(f.generation), int(n), int(m->cameraX), int(m->cameraY), camera_fit[0], camera_fit[1],
           moving[kCameraX], moving[kCameraY], int(m->bg3X + m->cameraX), int(m->bg3Y + m->cameraY),
           layer_fit[kBg3X] + camera_fit[0], layer_fit[kBg3Y] + camera_fit[1], moving[kBg3X], moving[kBg3Y],
           int(m->attached), int(m->attachSubX), int(m->attachSubY));
  // 7. Objects.
  FitObjects(m, trace, camera_fit);
  // 8. Store.
  m->fitBg2X = layer_fit[kBg2X];
  m->fitBg2Y = layer_fit[kBg2Y];
  m->fitBg3X = layer_fit[kBg3X];
  m->fitBg3Y = layer_fit[kBg3Y];
  m->fitCaptionX = layer_fit[kCaptionX];
  m->fitCaptionY = layer_fit[kCaptionY];
  m->fitCameraX = camera_fit[0];
  m->fitCameraY = camera_fit[1];
  m->fitted = 1;
}

// One axis: the fitted displacement when it agrees with the integer change.
static double Shift(double p, double n, double i, double t, int32_t d) {
  // The linear fallback runs from -d at t = 0 to 0 at t = 1.
  double plain = -d * (1 - t);
  if (std::fabs(n - p - d) > 2) return plain;
  // The result is relative to the integer position i. With p 9.6, n 10.4, i 11, d 1 and t 0.5 it
  // is -1.0, and at t = 1 the fit's own -0.6 remains.
  double s = (n - p) * t + p - i;
  return std::fabs(s) <= 32 ? s : plain;
}

// A t that is not a number fails both tests and gives 0.
static double FractionOf(double t) { return t >= 0 && t <= 1 ? t : t > 1 ? 1 : 0; }

void QvMotionCameraShift(const QvMotionRecord* m, const QvMotionRecord* previous, double t, int32_t camera_dx,
                         int32_t camera_dy, double* out_x, double* out_y) {
  t = FractionOf(t);
  double x = -camera_dx * (1 - t), y = -camera_dy * (1 - t);
  if (m && previous && m->fitted && previous->fitted && !g_fit_off) {
    x = Shift(previous->fitCameraX, m->fitCameraX, m->cameraX, t, camera_dx);
    y = Shift(previous->fitCameraY, m->fitCameraY, m->cameraY, t, camera_dy);
  }
  if (out_x) *out_x = x;
  if (out_y) *out_y = y;
}

void QvMotionObjectShift(const QvMotionRecord* m, int32_t slot, const QvMotionRecord* previous,
                         int32_t previous_slot, double t, int32_t dx, int32_t dy, double* out_x, double* out_y) {
  t = FractionOf(t);
  double x = -dx * (1 - t), y = -dy * (1 - t);
  // An object may sit in different slots in the two records, so each slot is checked against its
  // own record's count and the array size.
  if (m && previous && m->fitted && previous->fitted && !g_fit_off && slot >= 0 && slot < m->objectCount &&
      slot < kQvMotionObjects && previous_slot >= 0 && previous_slot < previous->objectCount &&
      previous_slot < kQvMotionObjects) {
    x = Shift(previous->fitObjectX[previous_slot], m->fitObjectX[slot], m->objectX[slot], t, dx);
    y = Shift(previous->fitObjectY[previous_slot], m->fitObjectY[slot], m->objectY[slot], t, dy);
  }
  if (out_x) *out_x = x;
  if (out_y) *out_y = y;
}

// This only stops the shifts from using the fits; QvMotionFit still runs and keeps its histories
// current.
void QvMotionFitOffSet(int off) { g_fit_off = off ? 1 : 0; }
int QvMotionFitOff() { return g_fit_off; }
int32_t QvMotionFitHistoryLength() { return g_fit.n; }
uint32_t QvMotionFitGeneration() { return g_fit.generation; }

void QvMotionFitTestReset() {
  // Both are cleared together because the objects' stored generations are compared with the
  // counter in g_fit, which restarts at 0.
  memset(&g_fit, 0, sizeof g_fit);
  memset(g_objects, 0, sizeof g_objects);
  g_fit_off = 0;
  QvEnvForget(&g_fittrace);
}
