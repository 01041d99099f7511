// The field frame's picture in the run driver: the run record and the frame
// loop's words turned into the picture's frame inputs, one field picture kept
// for the run, the dialogue box from the text box view, and the steps of the
// picture that belong to the run driver (the menu's return to the field, the
// headless no-player note). The picture is composed without being presented:
// the frame's finish presents what QvRunFieldPictureOut hands out.
#pragma once

#include <cstdint>

struct QvRun;
struct QvFrameLoop;
struct QvRunTextBox;
struct QvFieldPicture;
struct QvFieldPictureFrame;
struct QvFieldState;
struct QvTextBoxPage;
struct QvRunFieldFrameState;

// Steps of other families. An empty slot takes the routine named beside it.
struct QvRunFieldPictureHooks {
  void* user;
  // The battle over the field with its HUD and brightness, drawn into the
  // 256 x 224 frame after the field's brightness (fallback: the battle
  // composition, QvBattleHostCompose, the HUD panel in its lowered band and
  // the battle's brightness).
  void (*battleOverField)(void* user, QvRun* run, QvFrameLoop* loop, uint8_t* frame, int32_t width,
                          int32_t lines);
  // The menu's return to the field once the fade-in is past 14 (fallback:
  // the menu shell's close, QvRunMenuClose).
  void (*menuReturn)(void* user, QvRun* run, QvFrameLoop* loop);
  // The shot hooks over the finished 256 x 224 frame (fallback: the field
  // shot and the return probe of the debug tools, either of which may end
  // the run).
  void (*shots)(void* user, QvRun* run, const uint8_t* frame, int32_t width, int32_t height);
  // QV_DUMPMAP_AT: the location's canvas on the chosen frame (fallback:
  // QvRunMapDumpAt; only asked while the switch is set).
  void (*dumpMap)(void* user, QvRun* run);
};
void QvRunFieldPictureHooksSet(const QvRunFieldPictureHooks* hooks);

// The dialogue box the picture draws from the text box view: 1 when a box is
// drawn, with the page filled (a choice box whole, any other open or closing
// box as the window with its lines); 0 when no dialogue is open or closing.
// The field state (may be null) gives the choice's option lines and the
// cursor line ($0163). While the window prints ($0129 = 6) a plain box shows
// only what the typing record (may be null) has typed of its page.
int QvRunTextBoxPageFrom(const QvRunTextBox* tb, const QvFieldState* field, QvTextBoxPage* page,
                         const QvRunFieldFrameState* typing = nullptr);

// The field's suspension while the transition fades in after a load with
// the input frozen: the field is held still (1) unless a scene or op $FF
// special request, a running stage or the game's own brightness ($0119 at 15
// or more) needs its ticks (0); -1 when the fade-in does not apply and the
// suspension was left alone. The picture runs it before its run-ahead and
// sets the suspension back to the frozen input after it.
int QvRunFadeInSuspension(QvRun* run, const QvFrameLoop* loop);

// The picture's inputs of this frame from the run record and the loop (the
// loop may be null: no battle, no menu fade, no stage). The sink is left
// null: the finish presents.
void QvRunFieldPictureInputs(QvRun* run, const QvFrameLoop* loop, QvFieldPictureFrame* f);

// The bottom-line fill of the frame: sets the text drawing state's fill flag
// (an interactive run with fill_bottom_lines on, off the overworld, with
// $010F bit 7 of the field's work RAM clear or no field state) and its crop
// (the bottom lines the presenter's overscan hides), then marks the picture's
// band lines (the battle HUD bands; none outside a battle). The picture may
// be null: the flag and the crop only. The compose runs it each field frame.
void QvRunBottomFill(const QvFieldPictureFrame* f, QvFieldPicture* p);

// Composes the field frame's picture (the run's picture is allocated on
// first use); 1 when a picture was made, 0 without a run or when the
// picture's buffers cannot be made.
int QvRunFieldPicture(QvRun* run, QvFrameLoop* loop);

// The picture composed last (width 256-544 x 224, RGB) with its motion flag;
// 1 when there is one. The pixels stay valid until the next compose or
// QvRunFieldPictureFree.
int QvRunFieldPictureOut(const uint8_t** pixels, int32_t* width, int* motionValid);

// The run's picture record (null before the first compose).
QvFieldPicture* QvRunFieldPictureGet();

// Frees the run's picture and forgets the picture's steps.
void QvRunFieldPictureFree();

// Test-only: frees the picture, forgets the hooks, the once-only notes and
// the frame-before words.
void QvRunFieldPictureTestReset();
