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

#include "base/le.h"
#include "field/wram.h"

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

// The camera the screen positions are worked out against: the fine scroll
// $1D87/$1D89 (its low three bits) and the tile camera $1D0A/$1D0E.
struct QvFieldScreenCam {
  uint16_t fineX, fineY, camX, camY;
};

inline QvFieldScreenCam QvFieldScreenCamOf(const QvWram* w) {
  const uint8_t* const b = w->bytes;
  const uint16_t fineX = b[0x1D87] & 7, fineY = b[0x1D89] & 7;
  return {fineX, fineY, uint16_t(b[0x1D0A] * 8 + fineX), uint16_t(b[0x1D0E] * 8 + fineY)};
}

// The census notes of QvFieldScreenPosAt, out of line: the position itself
// then runs without a call.
void QvFieldScreenPosCensus(uint32_t o);

// QvFieldScreenPosAt's bytes without its census notes, for a caller that
// notes them itself (QvFieldScreenPosCensus); the screen y stored.
inline uint16_t QvFieldScreenPosBytes(QvWram* w, uint32_t o, const QvFieldScreenCam& cam) {
  uint8_t* const b = w->bytes;
  const uint16_t sx = uint16_t((QvLe16(b + 0x1800 + o) >> 4) - cam.camX) & 0x1FF;
  const uint16_t sy = uint16_t((QvLe16(b + 0x1880 + o) >> 4) - cam.camY) & 0x1FF;
  QvPutLe16(b + 0x01D9, cam.fineX);
  QvPutLe16(b + 0x01DB, cam.fineY);
  QvPutLe16(b + 0x01DD, cam.camX);
  QvPutLe16(b + 0x01DF, cam.camY);
  QvPutLe16(b + 0x0A00 + o, sx);
  QvPutLe16(b + 0x0A80 + o, sy);
  return sy;
}

// QvFieldScreenPos against a camera worked out once for a run of objects
// while nothing moves it: the same bytes, the same census notes. Every
// address lies in bank $7E (o is an even offset below 128).
inline void QvFieldScreenPosAt(QvWram* w, uint32_t o, const QvFieldScreenCam& cam) {
  QvFieldScreenPosBytes(w, o, cam);
  if (qvCensusWriteMask.on) QvFieldScreenPosCensus(o);
}
