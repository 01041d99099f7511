// The menu shell's heavy steps over its record: the entry once the field
// picture is dark (the field stashed, the opening's hold priced, the open
// frame chosen, the menu prelude posted), the opening frames up to the open
// frame, and the closing fade that gives the field back and reloads it.
//
// The run driver lends each step what it holds of the field (QvMenuShellEnv):
// the field state and work RAM, the frame being made, the lead, and the slots
// of what needs the run's other families (the opening's cost, the screens'
// set-up programs, the reload and its cost). An empty slot answers neutrally.
#pragma once

#include <cstdint>

#include "menu/menu_shell.h"

struct QvFieldScene;
struct QvFieldState;
struct QvWram;

// The menu opening's frame on the master-cycle scale.
inline constexpr int64_t kQvMenuOpenFrameCycles = 346886;

struct QvMenuShellEnv {
  QvFieldState* field;   // null: no field state
  QvFieldScene* scene;   // the location's record the field belongs to (null: none)
  QvWram* wram;          // the work RAM the menus act on (null: none)
  uint8_t* frame;        // the 256 x 224 RGB frame being made (null: none)
  int64_t frameNumber;
  int32_t overworld;     // the menu was opened over the world
  int32_t menuTest;      // a --menutest run
  // The lead as the run holds it; the close writes the stashed one back.
  double leadX, leadY;
  int32_t leadFacing, leadStepFacing;
  int32_t leadLocation;
  // The close's reload of the location: the lead's function 1 as it ran
  // there (its cycles, -1 without a ROM, and note), for the reload's cost.
  int64_t slot1Cycles;
  const char* slot1Note;

  void* user;  // handed to every slot
  // Master cycles of the opening's NMI-off stretch. Empty: 0, so the stretch
  // takes the game's 16 frames.
  int64_t (*openCharge)(void* user);
  // The screens' set-up programs on opening frame n, after the shell's own.
  void (*openSetup)(void* user, int32_t n);
  // The naming screen's set-up (its edit and first page), from the end of
  // the opening's stretch and again after the battle-mode page. Empty: none.
  void (*namingSetUp)(void* user);
  // Reloads the location or the world after the close; the black frames it
  // costs. Empty: 1 black frame for a location, 7 for the world.
  int32_t (*reload)(void* user);
  // Redraws the exchange screen into the saved menu picture on a frame of its
  // closing fade. Empty: the picture stays as saved.
  void (*exchangeRedraw)(void* user, uint8_t* picture);
};

// A picture at a fade level: each byte of from as value x level / 15 (integer
// division; level clamped to 0-15) into to; to may be from itself. Null
// pictures change nothing.
void QvMenuPictureScale(uint8_t* to, const uint8_t* from, int32_t level);

// The reload's estimate without its cost: the world's return (2,105,982
// master cycles) or a location's fixed passes (259,160), over frames of
// 346,888 cycles, rounded up: 7 and 1.
int32_t QvMenuReloadEstimate(int overworld);

// The world stash's ranges of the work RAM, in stash order (24,824 bytes).
struct QvMenuStashRange {
  uint32_t first;   // work-RAM address ($7E0000-based)
  int32_t bytes;
};
inline constexpr int kQvMenuWorldStashRanges = 6;
inline constexpr QvMenuStashRange kQvMenuWorldStash[kQvMenuWorldStashRanges] = {
    {0x7E0000, 0x00F0}, {0x7E0700, 0x1700}, {0x7EB000, 0x0508},
    {0x7E4000, 0x3000}, {0x7E7200, 0x0C00}, {0x7E7E00, 0x0800},
};

// Takes the stash of the kind (field or world) from the work RAM into the
// record; another kind, or no work RAM, takes nothing (kind none).
void QvMenuStashTake(QvMenuShellState* m, const QvWram* w, int32_t kind);
// Gives the stash of the record's kind back to the work RAM; the kind is then
// none. 1 when a stash was restored.
int QvMenuStashRestore(QvMenuShellState* m, QvWram* w);

// The party-object stash of the entry: for each party slot word at $0197,
// $0199, $019B with bit 7 clear, the object's x, y and priority words into
// $7F:1D09, $7F:1D0F, $7F:1D15 (+ slot offset), and $01AB-$01AD, the four
// words at $7F:3728/$7F:3748/$7F:3768/$7F:3781 and $1DF9 after them.
void QvMenuPartyObjectStashWrite(QvWram* w);
// The reload's side of it: the slots' object words back from the stash and
// $1DF9 from $7F:1D26; after a party change $01AB-$01AD too.
void QvMenuPartyObjectStashRead(QvWram* w, int partyChanged);

void QvMenuShellEnter(QvMenuShellState* m, QvMenuShellEnv* env);
void QvMenuShellOpenStep(QvMenuShellState* m, QvMenuShellEnv* env);
void QvMenuShellCloseStep(QvMenuShellState* m, QvMenuShellEnv* env);
