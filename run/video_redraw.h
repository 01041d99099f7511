// Fills the present's redraw table (host/video_redraw.h) with what the
// renderers have now: the motion record pair, the motion fit and the field's
// two redraws between frames. The overworld's and the title's redraws, the
// picture unit, the touch pad and the motion check stay empty.
#pragma once

void QvRunVideoRedrawInstall();
