// Sprite animation of the field's objects: the per-frame animation timer with
// its frame-upload queue step, the frame lookup in the animation tables of
// bank $24, the lead's facing-and-animation select from its velocity, and
// the objects' screen positions.
//
// Objects are given as the game's object offset 2n (0, 2, ..., 126); any
// other value does nothing (and a lookup gives -1). ROM reads go through the
// guarded readers, so a missing ROM reads 0.
#pragma once

#include <cstdint>

struct QvWram;

// Per object and frame: counts the frame timer $1601+2n down; when
// it runs out, queues the object for a frame upload and steps the animation
// by the duration table at word $1580+2n.
void QvFieldAnimTick(QvWram* w, const uint8_t* rom, int32_t romLen, int obj);

// The frame number of the object's current animation frame: $1301+2n in the
// one-frame mode 3, else from the facing block of the frame table at word
// $1500+2n; -1 when there is none (a counted animation ran past its table).
int QvFieldAnimFrame(QvWram* w, const uint8_t* rom, int32_t romLen, int obj);

// A new animation number: 1 when it differed from $1680+2n (then the frame
// index and the timer restart at 0), else 0.
int QvFieldAnimSet(QvWram* w, int obj, int anim);

// The lead's facing and animation from its step bytes $1D2C/$1D2D
// and its motion shape $1D34.
void QvFieldObjAnimStep(QvWram* w, const uint8_t* rom, int32_t romLen, int obj);

// The arm of C0/9F6F for a direction class (0-$7E, even), read from the
// ROM's arm table at C0/9FF7 instead of running the routine.
void QvFieldAnimArm(QvWram* w, const uint8_t* rom, int32_t romLen, int obj, int dirClass);

// The object's screen position from its world words $1800/$1880+2n
// and the camera ($1D0A/$1D0E and the fine scroll $1D87/$1D89), 9 bits each,
// into $0A00+2n and $0A80+2n.
void QvFieldScreenPos(QvWram* w, int obj);
