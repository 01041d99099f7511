#include "run/scripted_input.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "audio/sound_states.h"
#include "base/env_switch.h"
#include "base/note.h"
#include "field/field_state.h"
#include "field/pad_word.h"
#include "field/walk_script.h"
#include "field/wram.h"
#include "run/debug_keys.h"
#include "run/frame_loop.h"
#include "run/run_record.h"

static QvScriptedInputHooks g_hooks{};
static QvEnvSwitch g_wsdbgSw{"QV_WSDBG"};
static int32_t g_walkEnd = -1;

// The wait-and-hold form's cursor and its running hold.
struct HoldWalk {
  const char* text;  // the text the cursor belongs to
  const char* cursor;
  int32_t ranFrame, ran;
  uint16_t mask;
  int32_t isH;
  int32_t count;  // frames left
  int32_t first;  // the next frame is the hold's first
  uint16_t prevMask;
};
static HoldWalk g_hold;
// Whether the walk text holds a 'W', looked up once per text.
static const char* g_wText;
static int32_t g_wHas;

// The step form's cached position.
struct StepCache {
  const char* text;
  int32_t pos;     // offset of the cached step
  int64_t start;   // its first frame
  uint16_t prevMask;  // the previous step's mask (0 when it was not 'H')
};
static StepCache g_steps;

// The walk pipe's last answer.
struct PipeAnswer {
  int32_t frame, have;
  uint16_t mask;
  int32_t press;
};
static PipeAnswer g_pipe;

void QvScriptedInputHooksSet(const QvScriptedInputHooks* hooks) {
  g_hooks = hooks ? *hooks : QvScriptedInputHooks{};
}

int32_t QvRunWalkEndFrame() { return g_walkEnd; }

void QvScriptedInputTestReset() {
  QvScriptedInputHooksSet(nullptr);
  g_hold = HoldWalk{};
  g_wText = nullptr;
  g_wHas = 0;
  g_steps = StepCache{};
  g_pipe = PipeAnswer{};
  g_walkEnd = -1;
  QvEnvForget(&g_wsdbgSw);
}

static FILE* OutStream() { return g_hooks.out ? g_hooks.out : stdout; }
static FILE* InStream() { return g_hooks.in ? g_hooks.in : stdin; }

// Right before Left, Down before Up.
static void DirectionFromMask(QvFrameLoop* loop, uint16_t mask) {
  loop->walkDx = (mask & kQvPadRight) ? 1 : (mask & kQvPadLeft) ? -1 : 0;
  loop->walkDy = (mask & kQvPadDown) ? 1 : (mask & kQvPadUp) ? -1 : 0;
}

static void EdgesFromMask(QvFrameLoop* loop, uint16_t pressed) {
  if (pressed & kQvPadUp) loop->edges.up = 1;
  if (pressed & kQvPadDown) loop->edges.down = 1;
  if (pressed & kQvPadLeft) loop->edges.left = 1;
  if (pressed & kQvPadRight) loop->edges.right = 1;
  if (pressed & kQvPadA) loop->edges.a = 1;
  if (pressed & kQvPadB) loop->walkB = 1;
  if (pressed & kQvPadStart) loop->walkStart = 1;
  if (pressed & kQvPadX) loop->walkX = 1;
}

// Past the next comma, or at the end.
static const char* NextItem(const char* p) {
  while (*p && *p != ',') ++p;
  return *p ? p + 1 : p;
}

// A count after ':' (0 when absent); *end moves past it.
static int32_t CountAfter(const char* p, const char** end) {
  if (*p != ':') {
    *end = p;
    return 0;
  }
  char* e = nullptr;
  long n = strtol(p + 1, &e, 10);
  *end = e;
  if (n > 0x7FFFFFFFL) n = 0x7FFFFFFFL;
  return n > 0 ? int32_t(n) : 0;
}

// The byte a wait reads: the battle's own image while a battle runs and has
// one, else the field state's work RAM; -1 out of range or without memory.
static int32_t WaitByte(const QvRun* run, const QvFrameLoop* loop, unsigned long addr) {
  if (loop->battle && g_hooks.battleMemory) {
    const uint8_t* mem = g_hooks.battleMemory(g_hooks.user, run);
    if (mem) return addr < 0x10000 ? mem[addr] : -1;
  }
  if (!run->field || !run->field->wram || addr >= 0x20000) return -1;
  return QvWramRead8(run->field->wram, kQvWramBase + uint32_t(addr));
}

// The wait at p (on its 'W'): 1 when met.
static int WaitMet(const QvRun* run, const QvFrameLoop* loop, const char* p, int32_t frame) {
  char* e = nullptr;
  // Kept whole: an address past 32 bits stays out of range, not wrapped.
  const unsigned long addr = strtoul(p + 1, &e, 16);
  const char op = *e;
  const uint32_t value = op ? uint32_t(strtoul(e + 1, nullptr, 16)) : 0;
  int met;
  if (addr == 0xFFFFF) {
    met = (op == '=') ^ (value != 0) ^ (loop->battle != 0);
  } else {
    const int32_t byte = WaitByte(run, loop, addr);
    met = byte >= 0 && (op == '=' ? uint32_t(byte) == value : uint32_t(byte) != value);
  }
  if (met && QvEnvOn(&g_wsdbgSw))
    fprintf(OutStream(), "wsdbg f%d met W%05X%c%02X (fight %d)\n", frame, unsigned(addr), op, value, loop->battle);
  return met;
}

// The walk text's wait-and-hold form, at most once per frame number.
static void WaitAndHold(QvRun* run, QvFrameLoop* loop, const char* text) {
  const int32_t frame = int32_t(run->frame);
  if (g_hold.ran && g_hold.ranFrame == frame) return;
  g_hold.ran = 1;
  g_hold.ranFrame = frame;
  if (g_hold.text != text) {
    g_hold = HoldWalk{};
    g_hold.text = g_hold.cursor = text;
    g_hold.ran = 1;
    g_hold.ranFrame = frame;
  }
  for (int items = 0; g_hold.count <= 0 && *g_hold.cursor && items < 64; ++items) {
    const char* p = g_hold.cursor;
    if (*p == 'W') {
      if (!WaitMet(run, loop, p, frame)) break;
      g_hold.cursor = NextItem(p);
    } else if (isalpha(uint8_t(*p))) {
      const char* e = p + 1;
      uint16_t mask = 0;
      if (*p == 'H') {
        char* m = nullptr;
        mask = uint16_t(strtoul(p + 1, &m, 16));
        e = m;
      }
      g_hold.isH = *p == 'H';
      g_hold.mask = mask;
      g_hold.count = CountAfter(e, &e);
      g_hold.first = 1;
      g_hold.cursor = NextItem(e);
    } else {
      g_hold.cursor = NextItem(p);
    }
  }
  if (!*g_hold.cursor && g_hold.count <= 0 && g_walkEnd < 0) {
    g_walkEnd = frame;
    fprintf(OutStream(), "walkscript-end f%d\n", frame);
  }
  uint16_t mask = 0;
  if (g_hold.count > 0) {
    if (g_hold.isH) {
      mask = g_hold.mask;
      loop->walkHeld = mask;
      DirectionFromMask(loop, mask);
      if (g_hold.first) EdgesFromMask(loop, uint16_t(mask & ~g_hold.prevMask));
      if (mask & kQvPadA) loop->walkHeldA = 1;
    }
    g_hold.first = 0;
    --g_hold.count;
  }
  g_hold.prevMask = mask;
}

// One step of the step form at text + pos (leading commas skipped): 0 at
// the end of the text.
struct WalkStep {
  char letter;
  uint16_t mask;
  int32_t count;
  int32_t next;
};
static int StepAt(const char* text, int32_t pos, WalkStep* step) {
  const char* p = text + pos;
  while (*p == ',') ++p;
  if (!*p) return 0;
  *step = WalkStep{};
  step->letter = *p;
  const char* e = p + 1;
  if (*p == 'H') {
    char* m = nullptr;
    step->mask = uint16_t(strtoul(p + 1, &m, 16));
    e = m;
  }
  step->count = CountAfter(e, &e);
  step->next = int32_t(NextItem(e) - text);
  return 1;
}

static void StepAct(QvFrameLoop* loop, const WalkStep& s, uint16_t prevMask, int first) {
  switch (s.letter) {
    case 'A':
      loop->walkHeldA = 1;
      if (first) loop->edges.a = 1;
      break;
    case 'a':
      if (first) loop->edges.a = 1;
      break;
    case 'H':
      loop->walkHeld = s.mask;
      DirectionFromMask(loop, s.mask);
      if (s.mask & kQvPadA) loop->walkHeldA = 1;
      if (first) EdgesFromMask(loop, uint16_t(s.mask & ~prevMask));
      break;
    case 'b':
      if (first) loop->walkB = 1;
      break;
    case 'd':
      loop->walkDy = 1;
      if (first) loop->edges.down = 1;
      break;
    case 'u':
      loop->walkDy = -1;
      if (first) loop->edges.up = 1;
      break;
    case 'l':
      loop->walkDx = -1;
      if (first) loop->edges.left = 1;
      break;
    case 'r':
      loop->walkDx = 1;
      if (first) loop->edges.right = 1;
      break;
    case 'e': loop->walkDx = 1, loop->walkDy = -1; break;
    case 'q': loop->walkDx = -1, loop->walkDy = -1; break;
    case 'x': loop->walkDx = 1, loop->walkDy = 1; break;
    case 'z': loop->walkDx = -1, loop->walkDy = 1; break;
    case 's':
      if (first) loop->walkStart = 1;
      break;
    case 'm':
      if (first) loop->walkX = 1;
      break;
    default: break;  // a wait
  }
}

void QvRunWalkSteps(QvRun* run, QvFrameLoop* loop) {
  const char* text = run->cl.walkScript;
  if (!text) return;
  const int64_t frame = int32_t(run->frame);
  if (g_steps.text != text || frame < g_steps.start) g_steps = StepCache{text, 0, 0, 0};
  if (frame < g_steps.start) return;
  WalkStep s;
  while (StepAt(text, g_steps.pos, &s)) {
    if (frame < g_steps.start + s.count) {
      StepAct(loop, s, g_steps.prevMask, frame == g_steps.start);
      return;
    }
    g_steps.prevMask = s.letter == 'H' ? s.mask : 0;
    g_steps.start += s.count;
    g_steps.pos = s.next;
  }
}

// One answer line of at most 63 characters, without its line end. The rest
// of a longer line is dropped, so that it cannot stand as the next answer.
static int PipeLine(FILE* in, char* line, int size) {
  if (!fgets(line, size, in)) return 0;
  const size_t n = strlen(line);
  if (n > 0 && line[n - 1] != '\n') {
    int c;
    while ((c = fgetc(in)) != EOF && c != '\n') {
    }
  }
  line[strcspn(line, "\r\n")] = 0;
  return 1;
}

static int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "P<address> <pairs>": byte pairs into the work RAM from the address on.
static void PipePoke(QvRun* run, const char* line) {
  // The address is read whole, so that one past 32 bits pokes nothing
  // instead of wrapping into the image.
  char* e = nullptr;
  unsigned long addr = strtoul(line + 1, &e, 16);
  char word[48];
  if (e == line + 1 || sscanf(e, " %47s", word) != 1) return;
  if (!run->field || !run->field->wram) return;
  for (const char* p = word; p[0] && p[1] && addr < 0x20000; p += 2, ++addr) {
    const int hi = HexDigit(p[0]), lo = HexDigit(p[1]);
    if (hi < 0 || lo < 0) break;
    QvWramWrite8(run->field->wram, kQvWramBase + uint32_t(addr), uint32_t(hi << 4 | lo));
  }
}

// "S <path>": a debug state there, and the sound state beside it.
static void PipeSnapshot(QvRun* run, const char* line) {
  char path[48];
  if (sscanf(line, "S %47s", path) != 1) return;
  if (!run->field) return;
  int ok;
  if (g_hooks.debugStateWrite) {
    ok = g_hooks.debugStateWrite(g_hooks.user, run, path);
  } else {
    const QvDebugCallerBlock block = QvDebugCallerOf(run);
    ok = QvDebugStateWrite(run->field, path, &block);
  }
  if (ok && run->audioHost) {
    char apu[64];
    snprintf(apu, sizeof apu, "%s.apu", path);
    QvAudioSaveState(static_cast<QvAudioHost*>(run->audioHost), apu);
  }
  QvNote("[walkpipe] f%d snapshot %s: %s\n", int32_t(run->frame), path, ok ? "ok" : "FAIL");
}

// The end mark: "E" alone (or before a blank), not a mask that starts with E.
static int EndMark(const char* line) { return line[0] == 'E' && (line[1] == 0 || isspace(uint8_t(line[1]))); }

static void PipeApply(QvFrameLoop* loop) {
  const uint16_t mask = g_pipe.mask;
  if (!mask) return;
  loop->walkHeld = mask;
  DirectionFromMask(loop, mask);
  if (g_pipe.press) EdgesFromMask(loop, mask);
  if (mask & kQvPadA) loop->walkHeldA = 1;
}

void QvRunWalkPipe(QvRun* run, QvFrameLoop* loop) {
  const int32_t frame = int32_t(run->frame);
  if (g_pipe.have && g_pipe.frame == frame) {
    PipeApply(loop);
    return;
  }
  g_pipe = PipeAnswer{frame, 1, 0, 0};
  FILE* out = OutStream();
  fprintf(out, "wk %d\n", frame);
  fflush(out);
  FILE* in = InStream();
  char line[64];
  for (;;) {
    if (!PipeLine(in, line, sizeof line)) return;  // closed: nothing pressed
    if (line[0] == 'P') {
      PipePoke(run, line);
    } else if (line[0] == 'S') {
      PipeSnapshot(run, line);
    } else {
      break;
    }
  }
  if (EndMark(line)) {
    if (g_walkEnd < 0) g_walkEnd = frame;
    return;
  }
  unsigned mask = 0;
  int press = 0;
  sscanf(line, "%x %d", &mask, &press);
  g_pipe.mask = uint16_t(mask);
  g_pipe.press = press;
  PipeApply(loop);
}

static void PlayScript(QvRun* run, QvFrameLoop* loop) {
  QvFieldPlayRun p{};
  p.text = run->cl.playPath;
  p.frame = int32_t(run->frame);
  p.leadX = loop->leadTileX;
  p.leadY = loop->leadTileY;
  p.overworld = run->overworld;
  QvFieldPlayScript(&p);
  loop->walkDx = p.dx;
  loop->walkDy = p.dy;
  if (p.pressA) loop->edges.a = 1;
  if (p.pressB) loop->walkB = 1;
  if (p.pressStart) loop->walkStart = 1;
  if (p.pressX) loop->walkX = 1;
}

void QvRunScriptedInput(QvRun* run, QvFrameLoop* loop) {
  if (!run || !loop) return;
  if (run->cl.playPath) PlayScript(run, loop);
  const char* text = run->cl.walkScript;
  if (text && g_wText != text) {
    g_wText = text;
    g_wHas = strchr(text, 'W') != nullptr;
  }
  if (text && g_wHas)
    WaitAndHold(run, loop, text);
  else if (run->cl.walkPipe)
    QvRunWalkPipe(run, loop);
  else if (text)
    QvRunWalkSteps(run, loop);
}
