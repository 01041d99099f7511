// What the world module asks of its host: the far routines of the object
// script, the world pass's sound post, the leader's walk, the window routine
// of the script's op $4E and the ROM image. The run driver installs them
// before the overworld runs; every slot starts empty and each caller says
// what an empty slot does. Also the host functions installed in them: the
// leader's walk over the overworld frame's context and the pass post.
#pragma once

#include <cstdint>

#include "world/world_services.h"

struct QvWorld;
struct QvWram;

// (work RAM, variant, argument, pointer): a far routine the object script
// calls (C2's iris-window builder, which reads the variant only).
typedef void (*QvWorldFarFn)(QvWram* w, int32_t variant, int32_t argument, void* pointer);
// (work RAM): posts the mailbox the world pass staged; the NMIs crossed.
typedef int32_t (*QvWorldPassFn)(QvWram* w);
// (context): one frame of the leader's walk.
typedef void (*QvWorldInputFn)(void* context);
// (work RAM, 24-bit routine address): the window routine's result.
typedef int32_t (*QvWorldWindowFn)(QvWram* w, uint32_t address);

struct QvWorldHooks {
  QvWorldFarFn far;
  QvWorldPassFn pass;
  QvWorldInputFn input;
  void* inputContext;
  QvWorldWindowFn window;
  const uint8_t* rom;
  int32_t romSize;
};

// Each setter replaces the slot's previous value (null empties it).
void QvWorldSetFarHook(QvWorldFarFn fn);
void QvWorldSetPassHook(QvWorldPassFn fn);
void QvWorldSetInputHook(QvWorldInputFn fn, void* context);
void QvWorldSetWindowHook(QvWorldWindowFn fn);
void QvWorldSetRom(const uint8_t* rom, int32_t size);
const QvWorldHooks* QvWorldHooksGet();
// The ROM every world read goes to (null: none), its size to *len.
const uint8_t* QvWorldRom(int32_t* len);
QvWorldFarFn QvWorldFarHook();
// Test-only: every slot empty again.
void QvWorldHooksReset();

// The field's iris-window builder in the far slot's shape.
void QvWorldFarIris(QvWram* w, int32_t variant, int32_t argument, void* pointer);

// What the overworld frame hands the leader's walk each unfrozen frame, and
// what the walk says back.
struct QvWorldHookContext {
  QvWorld* world;
  int32_t up, down, left, right;  // 0 or 1
  int32_t transition;             // a transition runs
  int32_t menu;                   // the menu is open
  int32_t entryCountdown;         // an entry countdown runs
  int32_t* restart;               // the plain camera restart request
  int32_t* restartLeader;         // the restart that also moves the leader object
  int32_t hold;                   // set: the walk does nothing this frame
  int32_t exitLooked;             // out: an action press looked for an exit under the leader
  int32_t entryAllowed;           // entries are allowed (no exit hold)
  int32_t leaderControl;          // out: the leader was under control
};

// The module-wide context the overworld frame fills.
QvWorldHookContext* QvWorldHookContextGet();

// One frame of the leader's walk for the context (a QvWorldHookContext).
void QvWorldHookLeader(void* context);
// The walk's steps 2-9 with the directions given; a frame that runs the walk
// itself (no leader object) takes the action press over an exit into
// *exitAllowed instead of the context's out flag and leaves $027C alone.
void QvWorldLeaderStep(QvWorldHookContext* c, int32_t* exitAllowed);

// C2/2F0F: posts the world pass's mailbox; the NMIs crossed, 0 when sound
// uploads take no time or without an audio host or a work RAM.
int32_t QvWorldHookPassPost(QvWram* w);
