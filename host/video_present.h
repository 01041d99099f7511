// Presenting a finished game frame: the submit at the render scale (with the
// redraws of the pictures between two game frames), the upload, the draw
// into the destination rectangle with the touch pad over it, and, when
// frames-between is on, the presents between two game frames until the next
// one is due. The picture unit's between records alternate here too.
// Process-wide state, main thread only; the scratch buffers grow on demand
// and live for the run.
#pragma once

#include <cstdint>

#include "host/frame_sink.h"
#include "host/video_redraw.h"

struct QvPresenter;

// The present count starts at the frame bias (0, or -91 for the fresh start).
void QvVideoFrameBiasSet(int32_t bias);
// The number the next present takes.
int32_t QvVideoPresentNumber();

// Presents a finished game frame (width x 224 RGB); the motion flag says the
// current motion record belongs to it.
void QvVideoFramePresent(QvPresenter* p, const uint8_t* frame, int32_t width, int motion);
// Prepares and uploads one picture at the render scale: phase 256 the game
// frame itself, below it a picture that far between the previous game frame
// and this one.
void QvVideoFrameSubmit(QvPresenter* p, const uint8_t* frame, int32_t width, int32_t phase, int between);
void QvVideoFrameSubmit256(QvPresenter* p, const uint8_t* frame);
// A picture narrower than frame_width is centred between black columns into
// out (frame_width x 224); 1 when it did, 0 (out untouched) otherwise.
int QvVideoCentreFrame(const uint8_t* picture, int32_t width, int32_t frame_width, uint8_t* out);
// The "display" mode's black bands: a picture of width x (224 e) rows goes
// into out (width x lines e rows) starting ((lines - 224) / 2) e rows down.
// The padded height, or 0 when it stays as it is (lines 224 or less, or a
// height that is not a whole multiple of 224).
int32_t QvVideoPadLines(const uint8_t* picture, int32_t width, int32_t height, int32_t lines, uint8_t* out);
// Pads for the display mode, sizes the presenter's texture and uploads; the
// picture and its size are kept for the dumps.
void QvVideoUpload(QvPresenter* p, const uint8_t* picture, int32_t width, int32_t height);
// The last uploaded picture (valid until the next submit) and its size.
void QvVideoUploaded(const uint8_t** picture, int32_t* width, int32_t* height);
// Draws the uploaded texture into the window's back buffer, the touch pad
// over it.
void QvVideoPresent(QvPresenter* p);
// 1 when frames-between runs now.
int QvVideoBetweenOn(QvPresenter* p);
// Fullscreen, window size and vsync from the options.
void QvVideoOptionsApply(QvPresenter* p);

// The picture unit's between records: whether its in-between pictures are
// usable for this frame (the result, also kept for the submits), the flip
// after every present, the records, and the check's summary.
int QvVideoSeqBetweenCheck(const uint8_t* frame, int32_t width, int between, int32_t present);
void QvVideoBetweenFlip(int between);
QvPicBetweenRecord* QvVideoBetweenCurrent();
QvPicBetweenRecord* QvVideoBetweenPrev();
void QvVideoSeqBetweenSummary();

// The frame sink over a presenter: its frames go to QvVideoFramePresent.
QvFrameSink QvVideoFrameSink(QvPresenter* p);

// What the present has done, for tests and the traces.
struct QvVideoPresentStats {
  long gameFrames;       // QvVideoFramePresent calls
  long presents;         // pictures drawn and swapped
  long betweenPictures;  // of them, pictures between game frames
  long skipped;          // game frames not shown (the pacing asked to skip)
  int32_t lastPhase;     // phase of the last submit
  int32_t lastScale;     // render scale of the last submit
};
void QvVideoPresentStatsGet(QvVideoPresentStats* out);

// Test-only: counts, records, options' memory, buffers and switches forgotten.
void QvVideoPresentTestReset();
