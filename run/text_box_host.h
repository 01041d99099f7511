// The text box host: every field frame it prepares the text of the box the
// script asked for (fetched, expanded, cleaned of inline controls, laid out
// into lines and pages), keeps the page state, turns pages with the game, the
// player and the test switches, feeds the box's own input and takes the
// host's one-box message (a chest's).
#pragma once

#include <cstdint>

struct QvRun;
struct QvRunTextBox;
struct QvFrameLoop;

// The game-over fade's pending flag; an empty slot reads the field frame's
// game-over flag.
struct QvRunTextBoxHooks {
  void* user;
  int (*gameOverPending)(void* user, const QvRun* run);
};
void QvRunTextBoxHooksSet(const QvRunTextBoxHooks* hooks);
int QvRunGameOverPending(const QvRun* run);

// The frame loop's textBox step: text preparation, the game's page turn, the
// A button, the further box input, the headless page advance, the trace and
// the final clamp, with the page state kept after each.
void QvRunTextBoxFrame(QvRun* run, QvFrameLoop* loop);

// The steps one by one (in QvRunTextBoxFrame's order).
void QvRunTextPrepare(QvRun* run);
void QvRunTextPageState(QvRun* run);
void QvRunTextPageTurn(QvRun* run);
void QvRunTextBoxInput(QvRun* run, QvFrameLoop* loop);
void QvRunTextHeadlessAdvance(QvRun* run);
void QvRunTextTrace(QvRun* run);

// One page on: the next segment of a choice box, else the page after the
// current page's last line; the typewriter counters restart and the
// page-turn latch is set.
void QvRunTextPageNext(QvRunTextBox* tb);

// Test-only: forgets the hooks and the said fallback.
void QvRunTextBoxTestReset();
