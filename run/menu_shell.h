// The run driver's side of the menus: the entry points of the menu families
// (the gates that open a menu, the menu frame, the shell's steps over the run
// record, each screen's input step). The shell's record is the menus' own
// (menu/menu_shell.h); the run record embeds it.
//
// The menus' own game logic and menu buffer are reached through
// menu/menu_services.h; the screens read and write the game's own menu
// variables in the work RAM so that the menus' drawing sees the same state.
#pragma once

#include <cstdint>

#include "menu/menu_shell.h"

struct QvRun;
struct QvFrameLoop;
struct QvWram;

// The work RAM the menus act on: the field state's, else the program's.
QvWram* QvRunMenuWram(QvRun* run);

// ---- Gates (frame loop, after the pad word) ----
void QvRunMenuGates(QvRun* run, QvFrameLoop* loop);
// The load screen's end (after the debug keys, every field and menu frame).
void QvRunLoadScreenEnd(QvRun* run, QvFrameLoop* loop);
// The menu fade holds (a field frame under a fading menu).
void QvRunMenuFadeHold(QvRun* run, QvFrameLoop* loop);

// ---- The menu frame ----
// One menu frame up to its present (0: the loop's frame end presents,
// paces, counts it and then asks QvRunMenuLimit).
int QvRunMenuFrame(QvRun* run, QvFrameLoop* loop);
// After a counted menu frame: at a headless run's limit, the menu's own
// last lines (the menu test's timeout, the raw picture, the sound counts)
// and the run's end instead of the field's summary; 1 when it ended the run.
int QvRunMenuLimit(QvRun* run, QvFrameLoop* loop);
// The QV_MENUSFX_COUNT lines: the row changes' posts, the naming screen's
// (and its name while it is still open), with menuLine the menu screens'.
void QvMenuSoundCountLines(const QvRun* run, int menuLine);
// The menu frame's present: the shots and the frame to the run's sink.
void QvRunMenuPresent(QvRun* run);
// Enters the pending screen (QvMenuScreenOpen).
void QvMenuScreenOpen(QvRun* run);
// The item screen's opening set-up: its list, scroll bar and modes, the
// cursors from $0415/$0416 (clamped to 9 and 232 when asked).
void QvMenuItemsOpen(QvRun* run, QvWram* w, int clampCursors);
// The end of state 3: closes the menu and lets the script resume.
void QvRunMenuClose(QvRun* run, QvFrameLoop* loop);
// The description reveal (menu/menu_desc.h) over the run's work RAM and
// its shell record: starts one when the id differs from $0D77 or $0D78
// bit 7 is set; advances one frame on the equipment, item and tech screens.
void QvMenuDescStart(QvRun* run, int32_t id, int32_t kind, int32_t width, int32_t speed);
void QvMenuDescAdvance(QvRun* run);

// The heal count-up's table at ROM 0x3FCEBB, shared by items and techs: 1
// while the byte at the index exists and is below $80. The zero-filled image
// of the ROM-free runtime holds only what the container's excerpts cover:
// its zeros, read as the table, would count on for thousands of frames.
int QvMenuHealStepGoes(int32_t index);

// One later frame of a list's scroll animation (the item list's, and the
// candidate list's that runs like it): for steps 1 and 2 the step grows, the
// offset is step x 3 in the direction and $0DAB, $0D24, $0D9E follow; 1 then.
// At step 3 the animation ends (step and offset 0, $0DAB = 12, $0D24, $0D9E,
// $0D22 = 0) and the answer is 0.
int QvMenuListScrollAnimate(QvWram* w, int32_t* step, int32_t* offset, int32_t direction);

// ---- The shell's heavy steps ----
void QvMenuShellEnter(QvRun* run);
void QvMenuShellOpenStep(QvRun* run);
void QvMenuShellCloseStep(QvRun* run);
void QvMenuShellTrace(QvRun* run);

// ---- Each screen's input step (the menu frame calls the current one) ----
void QvMenuRibbonStep(QvRun* run);
void QvMenuItemStep(QvRun* run);
// Screen 1 or 3 in sub-state 0.
void QvMenuMemberChoiceStep(QvRun* run);
void QvMenuTechStep(QvRun* run);
void QvMenuEquipStep(QvRun* run);
void QvMenuConfigStep(QvRun* run);
void QvMenuExchangeStep(QvRun* run);
void QvMenuFormStep(QvRun* run);
void QvMenuSaveStep(QvRun* run);
// Runs the step of the current screen (a screen without one: B back to the ribbon).
void QvMenuScreenStep(QvRun* run);
