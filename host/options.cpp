/*
 * Holds the single options record, the interactive flag and an optional display-fill function, and
 * derives the game frame's width and the sync answers from them. The record is filled on the first
 * QvOptionsGet, and callers share that one pointer and edit it in place. The width is computed
 * afresh at each call, so an edit to the record shows at the next one. Nothing here locks.
 */
#include "host/options.h"

#include <cstring>

#include "host/video_geometry.h"

// SDL scancodes and game-controller buttons of the default bindings, in the
// buttons' order (Up, Down, Left, Right, A, B, X, Y, L, R, Select, Start).
static constexpr int32_t kKeyDefaults[kQvButtons][2] = {{82, 0}, {81, 0}, {80, 0}, {79, 0}, {29, 0}, {27, 0},
                                                        {4, 0},  {22, 0}, {7, 0},  {6, 0},  {42, 0}, {40, 88}};
static constexpr int32_t kPadDefaults[kQvButtons] = {11, 12, 13, 14, 1, 0, 3, 2, 9, 10, 4, 6};

const char* const qvButtonIniNames[kQvButtons] = {"up", "down", "left", "right", "a",      "b",
                                                  "x",  "y",    "l",    "r",     "select", "start"};
const char* const qvButtonNames[kQvButtons] = {"Up", "Down", "Left", "Right", "A",      "B",
                                               "X",  "Y",    "L",    "R",     "Select", "Start"};

static QvOptions g_options;
// While false, the next QvOptionsGet writes the defaults over the record; pointers handed out
// earlier stay valid, since the record is static.
static bool g_made = false;
static int g_interactive = 0;
static QvHostDisplayFillFn g_display_fill = nullptr;
static void* g_display_user = nullptr;

void QvOptionsDefaults(QvOptions* o) {
  if (!o) return;
  // Zero is the default of the fields not set below, and it leaves render_driver an empty string.
  memset(o, 0, sizeof *o);
  o->window_scale = 2;
  o->render_scale = 1;
  o->vsync = 1;
  o->volume = 100;
  for (int i = 0; i < kQvButtons; i++) {
    o->keys[i][0] = kKeyDefaults[i][0];
    o->keys[i][1] = kKeyDefaults[i][1];
    o->pad[i] = kPadDefaults[i];
  }
  o->pad_stick = 1;
  o->opacity = 45;
  o->size = 100;
}

const char* QvOptionsButtonName(int i) { return i >= 0 && i < kQvButtons ? qvButtonNames[i] : "?"; }

int32_t QvOptionsClamp(int32_t value, int32_t low, int32_t high) {
  if (value < low) return low;
  return value > high ? high : value;
}

QvOptions* QvOptionsGet() {
  if (!g_made) {
    QvOptionsDefaults(&g_options);
    g_made = true;
  }
  return &g_options;
}

int QvHostInteractive() { return g_interactive; }
void QvHostInteractiveSet(int on) { g_interactive = on ? 1 : 0; }

int QvOptionsSyncFree() { return g_interactive && QvOptionsGet()->sync == 1 ? 1 : 0; }
int QvOptionsSoundInstant() {
  const QvOptions* o = QvOptionsGet();
  return g_interactive && (o->sync == 1 || o->instant_sound_uploads != 0) ? 1 : 0;
}

void QvHostDisplayFillSet(QvHostDisplayFillFn fn, void* user) {
  g_display_fill = fn;
  g_display_user = user;
}

int32_t QvHostFrameWidthFor(const QvOptions* o, int interactive) {
  if (!o || !interactive) return 256;
  double ratio;
  switch (o->widescreen) {
    case 1: ratio = 16.0 / 9.0; break;
    case 2: ratio = 16.0 / 10.0; break;
    case 3: ratio = 21.0 / 9.0; break;
    default: return 256;
  }
  double a = o->aspect == 1 ? 7.0 / 6.0 : 1.0;
  // 16:9 with 4:3 pixels: 224 x 1.778 / 1.167 = 341.3, rounded to 341, made even as 340; with
  // square pixels it is 398.
  int32_t w = int32_t(224.0 * ratio / a + 0.5) & ~1;
  // The ratios above give 306 to 522, so both bounds matter only when a ratio or pixel shape is
  // added.
  if (w <= 254) return 256;
  return w > 544 ? 544 : w;
}

int32_t QvHostFrameWidth() {
  int32_t width = 0, lines = 0;
  int32_t n = g_display_fill ? g_display_fill(g_display_user, &width, &lines) : QvHostDisplayFill(&width, &lines);
  // A count of 0 or a width under 256 falls back to the widescreen rule, where mode 4 gives 256.
  if (n > 0 && width >= 256) return width > 544 ? 544 : width & ~1;
  return QvHostFrameWidthFor(QvOptionsGet(), g_interactive);
}

void QvOptionsTestReset() {
  g_made = false;
  g_interactive = 0;
  g_display_fill = nullptr;
  g_display_user = nullptr;
  QvVideoGeometryTestReset();
}
