#include "field/walk_script.h"

#include <cstdio>
#include <string>

// Numbers in a script stay below this, so that distances and frame counts
// keep well inside their integers.
static constexpr int32_t kNumberMax = 999999999;
// A goto gives up after this many frames without getting closer.
static constexpr int32_t kStuckLimit = 90;
// Frames a stuck goto keeps to one axis before trying the other.
static constexpr int32_t kAxisPeriod = 12;
// Frames from one press of an "a" step to the next.
static constexpr int32_t kPressPeriod = 8;

namespace {
struct Player {
  bool taken;  // the text has been taken from the driver
  std::string text;
  int32_t pos;
  bool finished;
  bool active;
  QvFieldPlayStep step;
  int64_t n;      // frames spent on the step
  int64_t best;   // best distance of a goto
  int32_t stuck;  // goto frames without a new best distance
};
}  // namespace
static Player g{};

void QvFieldPlayTestReset() { g = Player{}; }
int QvFieldPlayFinished() { return g.finished ? 1 : 0; }

static bool Separator(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == ',' || c == ';';
}

static void SkipSpaces(const char* t, int32_t len, int32_t* at) {
  while (*at < len && (t[*at] == ' ' || t[*at] == '\t')) (*at)++;
}

// A decimal number at *at: 1 and the value (saturated), or 0 without a digit.
static int Digits(const char* t, int32_t len, int32_t* at, int32_t* out) {
  int32_t i = *at;
  int64_t v = 0;
  while (i < len && t[i] >= '0' && t[i] <= '9') {
    v = v * 10 + (t[i] - '0');
    if (v > kNumberMax) v = kNumberMax;
    i++;
  }
  if (i == *at) return 0;
  *out = int32_t(v);
  *at = i;
  return 1;
}

int QvFieldPlayStepRead(const char* text, int32_t len, int32_t* pos, QvFieldPlayStep* step) {
  if (!pos) return 0;
  if (!text || len <= 0) {
    *pos = 0;
    return 0;
  }
  int32_t i = *pos < 0 ? 0 : (*pos > len ? len : *pos);
  while (i < len && Separator(text[i])) i++;
  if (i >= len) {
    *pos = len;
    return 0;
  }
  QvFieldPlayStep st{};
  st.letter = text[i++];
  st.count = 1;
  st.wellFormed = 1;
  if (st.letter == 'g') {
    // g:X,Y; anything short of that is not a goto.
    int32_t j = i, tx = 0, ty = 0;
    bool ok = j < len && text[j] == ':';
    if (ok) {
      j++;
      SkipSpaces(text, len, &j);
      ok = Digits(text, len, &j, &tx);
    }
    if (ok) {
      SkipSpaces(text, len, &j);
      ok = j < len && text[j] == ',';
    }
    if (ok) {
      j++;
      SkipSpaces(text, len, &j);
      ok = Digits(text, len, &j, &ty);
    }
    if (ok) {
      st.targetX = tx;
      st.targetY = ty;
      i = j;
    } else {
      st.wellFormed = 0;
    }
  } else {
    if (i < len && text[i] == ':') i++;
    int32_t c;
    if (Digits(text, len, &i, &c)) st.count = c;
  }
  *pos = i;
  if (step) *step = st;
  return 1;
}

static int32_t Clamp32(int64_t v) { return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : int32_t(v)); }
static int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

// One frame of a goto; false when the script stops on it.
static bool GotoFrame(QvFieldPlayRun* run) {
  const QvFieldPlayStep& st = g.step;
  const int32_t lx = run->leadX, ly = run->leadY;
  const int64_t d = Abs64(int64_t(st.targetX) - lx) + Abs64(int64_t(st.targetY) - ly);
  if (d == 0) {
    printf("play: f%d goto (%d,%d) OK in %df\n", run->frame, st.targetX, st.targetY, Clamp32(g.n));
    g.active = false;
    return true;
  }
  if (d < g.best) {
    g.best = d;
    g.stuck = 0;
  } else {
    g.stuck++;
  }
  if (g.stuck > kStuckLimit) {
    printf(
        "play: f%d goto (%d,%d) FAILED -- stuck at (%d,%d), %d tiles away, %df with no progress. Run with "
        "QV_DRIVEDBG=1 to see whether the move is refused by the gate or by collision.\n",
        run->frame, st.targetX, st.targetY, lx, ly, Clamp32(d), g.stuck);
    return false;
  }
  // Columns first; while stuck, every other twelve frames try the rows.
  bool vertical = lx == st.targetX;
  if ((g.stuck / kAxisPeriod) % 2 == 1 && ly != st.targetY) vertical = true;
  if (vertical) run->dy = st.targetY > ly ? 1 : -1;
  else run->dx = st.targetX > lx ? 1 : -1;
  return true;
}

int QvFieldPlayScript(QvFieldPlayRun* run) {
  if (!run) return 0;
  if (!g.taken) {
    g.taken = true;
    if (run->text) g.text = run->text;
    else g.finished = true;  // no script given
  }
  if (g.finished) return 0;

  if (!g.active) {
    QvFieldPlayStep st;
    if (!QvFieldPlayStepRead(g.text.data(), int32_t(g.text.size()), &g.pos, &st)) {
      printf("play: script complete at f%d\n", run->frame);
      g.finished = true;
      return 0;
    }
    g.step = st;
    g.active = true;
    g.n = 0;
    g.stuck = 0;
    g.best = int64_t(1) << 30;
    if (st.letter == 'g' && st.wellFormed)
      printf("play: f%d goto (%d,%d) from (%d,%d)%s\n", run->frame, st.targetX, st.targetY, run->leadX, run->leadY,
             run->overworld ? " [ow 8px cells]" : "");
  }

  g.n++;
  const QvFieldPlayStep& st = g.step;
  const int64_t count = st.count;
  bool goesOn = true;
  switch (st.letter) {
    case 'g':
      if (st.wellFormed) goesOn = GotoFrame(run);
      else goesOn = false;
      break;
    case 'a':
      if ((g.n - 1) % kPressPeriod == 0) run->pressA = 1;
      if (g.n >= count * kPressPeriod) {
        printf("play: f%d a x%d done\n", run->frame, st.count);
        g.active = false;
      }
      break;
    case 'u':
    case 'd':
    case 'l':
    case 'r':
      if (st.letter == 'u') run->dy = -1;
      if (st.letter == 'd') run->dy = 1;
      if (st.letter == 'l') run->dx = -1;
      if (st.letter == 'r') run->dx = 1;
      if (g.n >= count) g.active = false;
      break;
    case 'w':
      if (g.n >= count) g.active = false;
      break;
    case 'b':
    case 's':
    case 'm':
      if (g.n == 1) {
        if (st.letter == 'b') run->pressB = 1;
        if (st.letter == 's') run->pressStart = 1;
        if (st.letter == 'm') run->pressX = 1;
      }
      if (g.n >= count) g.active = false;
      break;
    default:
      goesOn = false;
      break;
  }
  if (!goesOn) {
    // A goto that failed has said so; anything else is not a step.
    if (st.letter != 'g' || !st.wellFormed)
      printf("play: f%d UNKNOWN step '%c' -- script stopped\n", run->frame, st.letter);
    g.finished = true;
    g.active = false;
    return 0;
  }
  return 1;
}
