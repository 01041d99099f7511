// The start-up test modes that run in place of the game and end the process:
// the sprite test ("--sprtest") and the description test ("--desctest") after
// the container records, the self-checks, the battle render test
// (QV_BATTLE_RENDERWRAM) before the start scene, the sprite probe
// (QV_SPRITEPROBE) and the location dump (QV_DUMPMAP) after it, and the dump
// of the program's writable image (QvDebugHostDump). Each prints its lines on
// standard output and gives the exit code.
//
// The routines of families not built yet plug in through QvTestModeServices.
// A test whose routine is missing says "[run] NOT PORTED: <what>" once and
// ends with 1, never as a pass; a menu routine that is missing only leaves
// its part out of the line (the menus' stand-ins answer "none").
#pragma once

#include <cstdint>

struct QvRun;
struct QvBattleContext;

inline constexpr int32_t kQvDescTestIds = 11;
// The items the description test shows, in its order.
extern const uint8_t kQvDescTestItems[kQvDescTestIds];
inline constexpr int32_t kQvDescTextMax = 159;  // characters of one shown description
inline constexpr int32_t kQvItemDescRoom = 40;  // bytes of one description

struct QvTestModeServices {
  void* user;
  // The item's description bytes (at most capacity); their number, 0 for none
  // (empty: the menus' QvMenuItemDesc, and QvMenuItemDescStats below).
  int32_t (*itemDesc)(void* user, const uint8_t* rom, int32_t romLen, int32_t id, uint8_t* out, int32_t capacity);
  // The description table's rows and its non-empty rows.
  void (*itemDescStats)(void* user, int32_t* rows, int32_t* nonEmpty);
  // QV_ANIMENG_SELFCHECK and QV_ENEMY_STAGE_SELFCHECK: the check's exit code.
  int (*animengCheck)(void* user);
  int (*enemyStageCheck)(void* user);
  // The battle render test's drawing and lines on the capture (131,072
  // bytes, already read and set up for QV_BATTLE_RENDER_SETACT) and the
  // battle context prepared over it, its sweeps run: the exit code.
  int (*battleRender)(void* user, QvRun* run, uint8_t* capture, QvBattleContext* ctx);
  // QV_BATTLE_RENDER_SETACT's HUD redraw in the capture.
  void (*hudRedraw)(void* user, uint8_t* capture);
};
// Copies the slots (null clears them all).
void QvTestModeServicesSet(const QvTestModeServices* services);

// "--sprtest": one line a party member; 0.
int QvRunSpriteTest(QvRun* run);
// "--desctest": one line an item and the count line; 0, or 1 without the
// description routine.
int QvRunDescTest(QvRun* run);
// The self-checks: the result of the services' slot when a test set one,
// else of the battle's own check.
int QvRunAnimengCheck();
int QvRunEnemyStageCheck();

// The description bytes as the test shows them: bytes below 128 as
// characters, others as "{%02X}", stopping at a zero byte or once 155
// characters are written, a last token that would pass 159 cut; the length.
int32_t QvDescTestText(const uint8_t* bytes, int32_t len, char out[kQvDescTextMax + 1]);

// QV_BATTLE_RENDERWRAM: 2 when the capture cannot be read (its FAIL line),
// else the renderer's code (1 while it is not built).
int QvRunBattleRenderTest(QvRun* run);
// QV_BATTLE_RENDER_SETACT: seat AND 3 made the active one in the capture.
void QvBattleRenderSetActive(uint8_t* capture, int32_t seat);

// QV_SPRITEPROBE "sheet,frame": the frame of the sheet decoded, its line
// printed and the palette and canvas written to outPath; 0.
int QvRunSpriteProbe(QvRun* run, const char* outPath);
// QV_DUMPMAP_COPY's regions: lists separated by ';', each of seven
// hexadecimal numbers (x0, y0, x1, y1, target x, target y, layers) split by
// any other character; an incomplete region is dropped. The complete regions
// stored (at most max); the count of them all.
int32_t QvDumpMapCopyParse(const char* text, int32_t (*regions)[7], int32_t max);
// QV_DUMPMAP (output path), with QV_DUMPMAP_COPY's region copies first; 0.
int QvRunMapDump(QvRun* run);
// The two modes after the start scene, as start-up calls them; 0.
int QvRunDumpProbe(QvRun* run);

// The program's writable image into the file, one record a writable region
// (u32 offset from the image base, u32 size, the bytes); the regions written,
// 0 when the file cannot be opened.
int32_t QvDebugHostDump(const char* path);

// Test-only: forgets the services, the once-only notes and the switches.
void QvTestModesTestReset();
