// The host's own sprite animation: frames chosen from a sprite's animation
// blob (asset kind 13) where the program draws an object from its sprite
// sheet instead of the game's OAM (the host-driven lead, margin sprites, and
// the frame choice without frame-legs).
//
// Blob: byte 0 animation count; per animation one byte f (frame count) and f
// records of 5 bytes: the frame number for facings 0-3, then the duration in
// game frames.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int32_t kQvAnimRecordBytes = 5;

// One animated thing's step state.
struct QvFieldSpriteAnim {
  int32_t key;       // change key last seen
  int32_t anim;      // current animation, -1 none
  int32_t position;  // frame position inside the animation
  int32_t timer;     // frames left on this position, -1 restart
  int32_t loops;     // loop count of a counted animation
};

// A state that takes the first step as a change.
void QvFieldSpriteAnimReset(QvFieldSpriteAnim* st);

// The frame records of animation `anim` and their count; an animation outside
// 0 .. count - 1 gives animation 0. Null and a count of 0 when the blob is
// shorter than 2 bytes, holds no animation, or the records run past its end.
const uint8_t* QvFieldAnimBlobFind(const uint8_t* blob, size_t len, int32_t anim, int32_t* frames);

// Step modes.
enum : int32_t {
  kQvAnimModeWalk = 0,     // 0 standing, 1 moving, 6 running
  kQvAnimModeNumber = 1,   // the animation argument
  kQvAnimModeCounted = 2,  // the counted animation, loop count and start frame
  kQvAnimModeFrame = 3,    // the frame argument as it is
};

// One step; the frame number to draw for the facing (above 3 counts as 1).
// *done (may be null) is set when a counted animation has finished or has no
// frames.
int32_t QvFieldSpriteAnimStep(QvFieldSpriteAnim* st, const uint8_t* blob, size_t len, int32_t mode, int32_t anim,
                              int32_t counted, int32_t loops, int32_t frame, int32_t key, int moving, int running,
                              int32_t facing, int* done);
