// The wide frame's side columns and its finish: the columns beside the 256
// view of a wide field frame are filled past the location's edges (from the
// extension picture, the extension layers or black), the view goes back into
// the game frame, and after the game frame has had its overlays and
// brightness the presented frame is made from the wide canvas and the game
// frame.
#pragma once

#include <cstdint>

struct QvFieldPicture;
struct QvFieldPictureFrame;
struct QvMotionRecord;
struct QvSceneLayerSet;

// The side fill of a wide frame (p->width above 256): the wide canvas's
// columns outside the view whose world column lies outside the location's
// bounds, their motion ids, the record's extension bounds, then each line's
// view copied into the game frame. Camera x (which names the world column of
// frame column 0 here) is left as it is: the caller gives it the margin back.
void QvWideCompose(QvFieldPicture* p, const QvFieldPictureFrame* f);
// The picture's wideCompose slot: QvWideCompose.
void QvWideComposeStep(void* user, QvFieldPicture* p, const QvFieldPictureFrame* f);

// What the last side fill chose, for the frame's layer set: the side layers
// (left | right << 8), the mirrored layers, the limit bits (bit 0 left, bit 1
// right) and the limits (the no-limit values where none applies). The margin
// is the caller's.
void QvWideLayerSetFill(QvSceneLayerSet* set);

// The presented frame (width x 224 x 3) from the wide canvas (width x 224 x 3)
// and the game frame (256 x 224 x 3, brightness applied), with the view at
// the margin, overlays at the centre offset, the wipe's spans stretched to
// the frame and the blank bottom lines; the motion record's ids (when its
// width is the frame's) follow what moved. Nothing is written for a width
// outside 256-544 or a missing buffer.
void QvRenderFrameFinish(uint8_t* out, const uint8_t* canvas, const uint8_t* game, int32_t width, int32_t margin,
                         int32_t centre, int32_t brightness, int32_t blank_bottom, QvMotionRecord* m);
// The picture's frameFinish slot: QvRenderFrameFinish into out with the
// picture's width, margin, centre, brightness, blank-bottom flag and record.
void QvRenderFrameFinishStep(void* user, QvFieldPicture* p, uint8_t* out);

// Test-only: forgets what the last side fill chose.
void QvWideComposeTestReset();
