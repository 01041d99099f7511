// What the field picture asks of the battle and of the cut-scene code while
// they run over the field. The battle presentation and the sequence code fill
// these tables; until they do every slot is empty and the picture takes the
// plain field path.
#pragma once

#include <cstdint>

struct QvScene;
struct QvWram;
struct QvFieldScene;

struct QvBattleFrameHooks {
  void* user;
  // The battle's own tile service in a battle frame with a scene; 1 when the
  // scene must bake again.
  int (*tileService)(void* user, QvScene* scene, uint32_t frame);
  // The battle's per-line BG1 and BG2 displacements (dx, dy, dx, dy) and a
  // line kind (1-3) for each of the lines.
  void (*hdmaLines)(void* user, const QvWram* w, int32_t lines, int16_t (*offsets)[4], uint8_t* kinds);
  // Swaps in the line tables captured before a reload (flag 1) and back (0).
  void (*lineStateSwap)(void* user, int flag);
  // The lowest tile priority that counts as a translucent layer's main
  // priority for the sprite planes.
  int32_t (*planesThreshold)(void* user);
  // Composes the battle and its HUD over the finished field frame.
  void (*compose)(void* user, QvFieldScene* fs, uint8_t* frame, int32_t width, int32_t lines);
};

struct QvSequenceFrameHooks {
  void* user;
  // A gate-warp or sequence picture shown from the field replaces the game
  // frame (256 x 224) after the brightness step: 1 when it did.
  int (*replace)(void* user, uint8_t* frame, int32_t width);
};

// The tables in force (empty until filled).
const QvBattleFrameHooks* QvBattleFrameHooksGet();
void QvBattleFrameHooksSet(const QvBattleFrameHooks* hooks);
const QvSequenceFrameHooks* QvSequenceFrameHooksGet();
void QvSequenceFrameHooksSet(const QvSequenceFrameHooks* hooks);
