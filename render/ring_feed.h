// The ring feed of the field picture: each field frame the scene's ring
// layers (ring_layers.h) are rebuilt from the video-memory image, its marks,
// the tilemap bases $1D7C/$1D7E/$1D80 and the layers' scroll as the console
// shows it, so that what the game streamed into its tilemaps is drawn where
// the scene's maps differ.
//
// The ring is on only with a field state, no overworld, no menu holding the
// field, no battle being staged and a frame 256 columns wide. While the
// overworld runs it owns the video memory: every call clears the map marks,
// the loaded-map marks and the tile marks, and asks the next location
// set-up to clear the map marks again.
//
// QV_RINGDBG (read once): above 3 "ringin:" with the inputs of each call;
// set, "ringov:" after each change, above 1 with 8 cells of each layer, above
// 2 with all of them.
#pragma once

struct QvFieldPicture;
struct QvFieldPictureFrame;

// Rebuilds the ring layers of the frame's scene; 1 when they changed (the
// picture bakes again). 0 and nothing but the overworld's clearing done
// without a record, a frame, a scene, a field state or an image. The
// signature of the picture's ringUpdate step (user unused).
int QvWideRingUpdate(void* user, QvFieldPicture* p, const QvFieldPictureFrame* f);

// Clears the map marks when an overworld frame asked for it, once. The
// signature of the location set-up's mapMarksClearAsked slot (user unused).
void QvWideRingMapMarksClearAsked(void* user);

// Test-only: forgets the request and the cached switch.
void QvWideRingTestReset();
