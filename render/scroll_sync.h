// The scroll sync of the field picture: each field frame the layer offsets
// relative to the camera layer BG1 and the per-line scroll tables that the
// game's HDMA would feed are handed to the scene.
//
// The game's words read ($7E unless said): $0128 (bit 2 BG2, bit 3 BG3
// per-line scroll table on), $0153 (bit 0 the layer-parity buffer, low
// nibble the HDMA buffer, bit 7 no parity correction), $1D35 (per layer, bit
// 1 BG2 and bit 2 BG3: the layer follows its own scroll), $1D87/$1D89 and
// $1D8F/$1D91 (BG1 and BG3 scroll x/y), $7F:1508 + 4n (BG1's buffered scroll
// x, y of parity buffer n), $7F:14F1 (BG2SC), the per-line tables $7F:102E /
// $7F:12E6 (BG2) and $7F:1085 / $7F:133D (BG3), and in a battle with its own
// image the words $2C74-$2C7A of that image.
#pragma once

#include <cstdint>

#include "render/scene.h"

struct QvFieldPicture;
struct QvFieldPictureFrame;
struct QvFieldState;
struct QvWram;

// What a battle that runs over the field tells the scroll sync. Either slot
// may be null: then a battle's offsets come from the field's image (said
// once) or the last battle offsets stay in force.
struct QvScrollSyncBattleHooks {
  void* user;
  // The battle's state when it carries its own work-RAM image, else null.
  const QvFieldState* (*state)(void* user);
  // The battle's base scroll record: BG2 x, BG2 y, BG3 x, BG3 y; 0 when the
  // battle has none this frame.
  int (*scrollBase)(void* user, uint16_t out[4]);
};
// Copies the slots (null clears them).
void QvScrollSyncBattleHooksSet(const QvScrollSyncBattleHooks* hooks);

// The BG3 per-line deltas of the last sync, for the wide BG3 blend and the
// motion engine: line i's x shift against the table's first entry, with the
// flag that they are in force and the table's first row.
struct QvBg3LineDeltas {
  int16_t delta[kQvSceneScreenLines];
  int32_t on;
  int32_t firstRow;
};
const QvBg3LineDeltas* QvRenderBg3LineDeltas();

// The battle offsets of the last sync (BG2 x, BG2 y, BG3 x, BG3 y): the
// base record less $2C74-$2C7A; 0 outside battles.
void QvRenderBattleScrollOffsets(int32_t out[4]);

// The extra BG2 y offset of the scene adjustments: 5 in an interactive run
// with a frame wider than 256 columns, scene_adjustments on and the location
// ($0100-$0101) $0A5; else 0 (and 0 for a null image).
int32_t QvRenderSceneAdjustDy(const QvWram* w);

// Hands the frame's layer offsets, ($1D35 AND 6), the BG3 line deltas and
// the BG2 per-line scroll to the frame's scene; 1 when any of them changed
// (also left in p->scrollChanged). 0 and nothing done without a record, a
// frame, a scene, a field state or an image, but that the battle offsets are
// cleared outside a battle. The signature of the picture's scrollSync step
// (user unused).
int QvRenderScrollSync(void* user, QvFieldPicture* p, const QvFieldPictureFrame* f);

// Test-only: forgets the hooks, the battle offsets, the deltas and which
// messages were said.
void QvScrollSyncTestReset();
