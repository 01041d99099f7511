// The title screen and the credit pages: a machine of their own over one
// record that holds a compact copy of what the game keeps for them (two
// script threads, 16 task and 8 vblank hook slots by the game's routine
// addresses, the sprite table, the palette shadow and its faders, the
// picture registers and 64 KB of video memory), seeded from the table pack.
// Its sound goes out through four hooks the run fills; its picture is what
// the display block holds after each update.
#pragma once

#include <cstddef>
#include <cstdint>

// The sound hooks, with the audio host as context.
struct QvTitleHooks {
  void* context;
  void (*mailbox)(void* context, int32_t n, uint8_t value);  // byte $1E00 + n, n 0-3
  void (*post)(void* context);
  void (*wait)(void* context);  // for the driver's answer
};

// A script thread: 16 variables, 16 loop counters, the script pointer and
// the return address of the one-level call.
struct QvTitleThread {
  uint16_t var[16];
  uint16_t counter[16];
  uint16_t ip;
  uint16_t ret;
};
static_assert(sizeof(QvTitleThread) == 68);

struct QvTitleFader {
  uint8_t active;  // the high nibble is the kind
  uint8_t first, count, step, tick, period, level, target;
};
static_assert(sizeof(QvTitleFader) == 8);

struct QvTitleHdmaChannel {
  uint8_t control, reg, bank, indirectBank;
  uint16_t table;
};
static_assert(sizeof(QvTitleHdmaChannel) == 6);

// The window settings of one layer.
struct QvTitleWindow {
  uint8_t enable1, invert1, enable2, invert2, logic;
};

// What the renderer reads.
struct QvTitleDisplay {
  int16_t m7[4];  // matrix A-D
  uint16_t bg1h, bg1v;
  uint16_t bg3h;
  uint8_t inidisp;
  uint8_t oam[544];
  uint16_t palette[256];
  uint8_t offsets[256];
  uint8_t spriteWindow[2];
};

// The cell words: the game's direct-page words $50 + 2k.
enum QvTitleCell : int32_t {
  kQvTitleCellFrame = 0,
  kQvTitleCellLowPos = 1,   // the sprite writer's low-table position (bytes)
  kQvTitleCellHighPos = 2,  // its high-table position ($0900 + byte index)
  kQvTitleCellOffX = 3,
  kQvTitleCellOffY = 4,
  kQvTitleCellBg3H = 5,
  kQvTitleCellM7 = 6,  // 6-9: matrix A-D
  kQvTitleCellOrbitX = 10,
  kQvTitleCellOrbitY = 11,
  kQvTitleCellPhase = 12,
  kQvTitleCellOrbitAngle = 13,
  kQvTitleCellAmplitude = 14,
  kQvTitleCellStartWait = 15,  // $6E
  kQvTitleCellStartDone = 16,
  kQvTitleCellCountdown = 17,  // $72
  kQvTitleCellSwingAngle = 18,
  kQvTitleCellCount = 19
};

struct QvTitleScene {
  int32_t frameCount;  // -1 after init and start, +1 per update
  QvTitleThread thread[2];
  uint16_t task[16];
  uint16_t vbl[8];
  uint16_t cell[kQvTitleCellCount];
  uint16_t slidePos[5];  // 12.4 fixed point
  uint16_t slideTarget[5];
  uint8_t wave[256];
  // BG1's slide as script thread 0 records it for wide pictures.
  int16_t slideStart, slideEnd;
  uint8_t slideActive;
  uint8_t spriteWindow[2];  // first, one past the last sprite of the logo
  uint8_t oam[544];         // the work sprite table
  uint8_t scratch[10];
  uint16_t palShadow[256];
  QvTitleFader fader[12];
  // ---- The picture registers ----
  uint8_t bgMode, tm, ts, bg1sc, bg2sc, bg12nba, obsel, cgadsub;
  uint8_t wh[4];
  uint8_t tmw, tsw, clipMode, preventMode, useSub, subtract, half;
  QvTitleWindow window[6];  // BG1-BG4, OBJ, colour
  QvTitleHdmaChannel hdma[8];
  uint8_t hdmaEnable;
  uint8_t hdmaMemory[1024];  // the tables at $F000-$F3FF
  uint8_t scene;             // 2 for the title screen, else the entry
  uint8_t variant;           // credit page 1-5, kept across init and start
  uint8_t vram[65536];
  uint8_t brightness;  // 0-15
  uint8_t fadePeriod, fadeCount;
  uint8_t soundBusy, songCurrent, songRequested;
  uint16_t pad;        // console layout; Start $1000 and A $0080 are fed
  uint8_t startAsked;  // a button starts the game from the title screen
  uint8_t end;         // the scene has ended
  QvTitleHooks hooks;
  QvTitleDisplay display;
};

// The record the run plays its title and credits on.
QvTitleScene* QvTitleSceneGet();

// The title screen from the seed tables; the hooks and the variant stay.
void QvTitleInit(QvTitleScene* s);
// Starts entry flags AND $1F: 1, or 0 when the entry has no set-up (only
// entry 1, the credit pages, has one).
int QvTitleStart(QvTitleScene* s, int32_t flags);
// Copies the hooks, or clears them for null.
void QvTitleSetHooks(QvTitleScene* s, const QvTitleHooks* hooks);
// The title song ($30) posted and its answer waited for.
void QvTitleSongStart(QvTitleScene* s);
// The five song-stop posts, skipped under flag $20.
void QvTitleSongStop(QvTitleScene* s, int32_t flags);
void QvTitleSetPad(QvTitleScene* s, uint16_t pad);
// The master cycles of an entry's set-up: 267,940 for entry 1, else 0.
int64_t QvTitleCost(int32_t flags);
// One frame: 1 while running, 0 once the end byte is set.
int QvTitleUpdate(QvTitleScene* s);
// The frame the headless traces take as the intro's last.
int32_t QvTitleIntroFrames();
// Runs script thread n (0 or 1) until it yields, ends or has run 4,096 ops.
void QvTitleScriptRun(QvTitleScene* s, int32_t n);
