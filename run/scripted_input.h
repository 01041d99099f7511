// Scripted input of unattended runs: the "--play" script, the walk text
// (its wait-and-hold form when it holds a 'W', else its step form) and the
// walk pipe, through which another program answers each frame's "wk %d"
// line. They write the frame loop's walk words (direction, B, Start and X
// edges, held-A flag, held mask) and its host edge flags, before the pad
// word is built (QvFieldPadWord adds QV_RUN and QV_HOLDBTN there).
//
// Walk text, wait-and-hold form (comma-separated, a cursor kept between
// frames): "W<hex address><operator><hex value>" waits until the byte
// equals ('=') or differs (any other operator); address $FFFFF waits on the
// battle instead ("=1" for one, "=0" for none); "H<hex mask>[:<frames>]"
// holds buttons (pad-word layout), any other letter holds nothing.
// Step form: letters a, A, b, s, m, u, d, l, r, e, q, x, z and
// "H<hex mask>", each with ":<frames>", one after the other from frame 0.
// Walk pipe answers, one line each of at most 63 characters:
// "P<hex address> <hex bytes>" pokes the work RAM, "S <path>" writes a
// debug state there, "E" ends the walk, else "<hex mask> <press flag>".
#pragma once

#include <cstdint>
#include <cstdio>

struct QvRun;
struct QvFrameLoop;

struct QvScriptedInputHooks {
  void* user;
  // The walk pipe's streams (null: standard input and output); the walk
  // text's end line and the wait trace go to out too.
  FILE* in;
  FILE* out;
  // The battle's own 64 KB work-RAM image while a battle runs (null: the
  // battle has none; the waits then read the field state's work RAM).
  const uint8_t* (*battleMemory)(void* user, const QvRun* run);
  // A debug state file at path with the lead's caller block (1 written);
  // null: QvDebugStateWrite of the field state with QvDebugCallerOf (run).
  int (*debugStateWrite)(void* user, QvRun* run, const char* path);
};
// Copies the slots (null clears them).
void QvScriptedInputHooksSet(const QvScriptedInputHooks* hooks);

// One frame of scripted input (the frame loop's step 13, after it cleared
// the walk words): the "--play" script, then the walk text's wait-and-hold
// form, else the walk pipe, else the step form.
void QvRunScriptedInput(QvRun* run, QvFrameLoop* loop);

// One frame of the walk pipe; one frame of the walk text's step form.
void QvRunWalkPipe(QvRun* run, QvFrameLoop* loop);
void QvRunWalkSteps(QvRun* run, QvFrameLoop* loop);

// The frame at which the walk ran out (the end of the wait-and-hold text,
// or the pipe's "E"), -1 until known.
int32_t QvRunWalkEndFrame();

// Test-only: forgets the hooks, the cursors and caches, the pipe's last
// answer, the walk's end frame and the switches read.
void QvScriptedInputTestReset();
