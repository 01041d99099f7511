// The end of a field frame: a running gate warp or cut-scene stage may
// replace the picture, the shot tools see it, the presented canvas is built
// (the 256 frame, the wide field canvas through the renderer's finish, a
// wide cut-scene or battle canvas), the motion record is checked against it,
// it is presented through the run's frame sink, the stages and gate warps
// that ended in this frame reboot into a location, and the frame is paced
// and counted (with the headless run's limit and summary).
//
// The cut-scene and title family, the gate warp's native program, the shot
// tools and the wide battle canvas are reached through QvFieldFinishHooks;
// an empty slot takes the built family (the sequence frame) or says "NOT
// PORTED" once and takes the neutral fallback named beside it. Those slots are called only while a
// sequence or a warp program runs. Pacing, the oracle's lock frame, the byte
// watch, the frame counter's copies and the summary go through the frame
// loop's own slots (QvFrameLoopHooks), as the loop's frame end does.
#pragma once

#include <cstdint>

struct QvFieldPicture;
struct QvFrameLoop;
struct QvMotionRecord;
struct QvRun;
struct QvWram;

inline constexpr int32_t kQvFinishLines = 224;
inline constexpr int32_t kQvFinishMaxWidth = 544;
inline constexpr int32_t kQvFinishFrameBytes = 256 * kQvFinishLines * 3;  // 172,032

// The field picture of this frame as the finish takes it over.
struct QvFieldFinishPicture {
  uint8_t* frame;             // the 256 x 224 game frame
  int32_t width;              // the frame width, 256-544, even
  const uint8_t* wideCanvas;  // the wide field canvas (width x 224 RGB), or null
  int32_t margin, centre;     // the 256 view's margin and the centred margin
  int32_t brightness;         // present brightness, 0-15
  int32_t blankBottom;        // lines 211-223 are blank
  QvMotionRecord* motion;     // or null
  const uint8_t* motionSource;  // the picture before the overlays (motion check)
  int32_t motionValid;
  // The wide canvas the renderer has already finished and checked against
  // the motion record (or null): presented as it is, since finishing it a
  // second time would read the ids that the first finish cleared.
  const uint8_t* finished;
};

// Fills out from the renderer's field picture of this frame.
void QvFieldFinishPictureFrom(const QvFieldPicture* p, QvFieldFinishPicture* out);

// The sequence words the cut-scene dispatch leaves for the finish (kept
// here, process-wide, until the run record carries them).
struct QvRunSequence {
  int32_t frames;       // above 0 while a sequence runs
  int32_t entry = -1;   // the sequence-table entry, -1 none
  int32_t race;         // the race stage runs
  int32_t raceEnd;      // its end code
  int32_t kind;         // stage kind: 0 the title or a stage without native closers
  int32_t kindEnd;      // its end code (2: soft reset)
  uint32_t startFrame;  // the frame the stage started
  int32_t wideWidth;    // the stage's wide width (256 or less: none)
  const uint8_t* wideLines;  // the stage's wide picture, wideWidth x 224 RGB
  int32_t titleDone;    // the title scene's done byte
  int32_t titleFrames;  // the title scene's frame count
  int32_t fadeStart;    // entry 2: the fade's start value ($038D)
  int32_t fadeFrames;   // entry 2: frames since the fade began
  int32_t titlePosts, titleWaitFrames;
};

// What the finish leaves for the families after it.
struct QvRunFinishState {
  int32_t warpDone;       // the gate warp's program has ended
  int32_t warpFrames;     // frames it ran
  int32_t loadSoundKind;  // the value left for the next location load: 1, 2 (stage), 3 (gate warp)
  int32_t pictureReload;  // the field picture reloads the video memory
  int32_t canvasWidth;    // the last presented canvas's width (0 none)
  uint8_t warpPicture[kQvFinishFrameBytes];      // the warp program's picture
  uint8_t canvas[kQvFinishMaxWidth * kQvFinishLines * 3];  // the output canvas
};

QvRunSequence* QvRunSequenceGet();
QvRunFinishState* QvRunFinishStateGet();

struct QvFieldFinishHooks {
  void* user;
  // This frame's field picture (null: the run's 256 frame, brightness 15, no
  // motion record; said once).
  int (*picture)(void* user, QvRun* run, QvFieldFinishPicture* out);
  // ---- The gate warp's native program (called while run->gate.host is set) ----
  // QvGateWarpStep: one frame into picture (256 x 224); nonzero when it has
  // ended (null: it ends at once).
  int (*gateWarpStep)(void* user, QvRun* run, uint8_t* picture);
  // Its own work-RAM copy (null slot: the copy the gate warp started the
  // program on; null result or no program: none, the shots then see the
  // work-RAM image and the image is not restored at its end).
  QvWram* (*gateWarpWram)(void* user, QvRun* run);
  // ---- Cut-scenes and title ----
  // The stage's or the title's picture into the frame (null: QvSeqFrame over
  // the sequence words).
  void (*seqFrame)(void* user, QvRun* run, uint8_t* frame);
  // QvTitleSongStop (entry's low byte) (null: no song-stop commands).
  void (*titleSongStop)(void* user, int32_t entry);
  // QvSeqHostInit and the stage's closer: race, else by kind (null: the
  // engine's close, QvSeqStageClose).
  void (*stageClose)(void* user, QvRun* run, QvWram* w, int32_t race, int32_t kind);
  // QvEndingPicHandles (entry byte) (null: 0).
  int (*endingPicHandles)(void* user, int32_t entry);
  // The picture state's 64 KB of video memory (null slot: at a stage's end
  // the sequences' picture state, at the gate warp's end the picture state
  // its native program ran on; null result or none held: the video-memory
  // image keeps its own).
  const uint8_t* (*picStateVram)(void* user);
  // The save-start flags of a sequence's or warp's end (null: the sequence
  // dispatch's, QvRunSeqSaveStartFlags).
  void (*saveStartFlags)(void* user, QvRun* run);
  // ---- Shots and the wide battle ----
  // QvDebugShots (null: none). memory: the work RAM the shots read.
  void (*debugShots)(void* user, const uint8_t* frame, int32_t width, int32_t height, uint32_t frameNumber,
                     int32_t location, const char* tag, const QvWram* memory);
  // The wide battle canvas into out (544 columns at most); its width, or 0
  // for none (null: the battle composition's wide frame, QvBattleWideFrame).
  int32_t (*wideBattle)(void* user, QvRun* run, const QvFieldFinishPicture* pic, uint8_t* out);
};
void QvFieldFinishHooksSet(const QvFieldFinishHooks* hooks);

// The shots of a frame through the debugShots slot (said once when empty):
// the menu frame's present takes them with its own tag.
void QvRunDebugShots(const uint8_t* frame, int32_t width, int32_t height, uint32_t frameNumber, int32_t location,
                     const char* tag, const QvWram* memory);

// The field frame's end up to its present and the sequence ends (the frame
// loop's frame end paces and counts after it). loop may be null.
void QvRunFieldFinish(QvRun* run, QvFrameLoop* loop);

// Test-only: clears the slots, the sequence words and the finish state and
// lets every fallback speak again.
void QvRunFieldFinishTestReset();
