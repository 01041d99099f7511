// The sound machine's S-DSP: the reference model's per-sample steps on the
// machine's own sound RAM. Its 712-byte image is stored byte for byte in the
// machine's snapshot, so the record's layout is fixed; padding stays 0.
#pragma once

#include <cstdint>

#include "audio/snes_dsp.h"

struct QvSndDsp {
  uint8_t* ram;  // the machine's sound RAM; meaningless in a stored image
  uint8_t registers[128];
  QvSnesDspVoice voices[8];
  uint16_t counter;
  uint8_t even;
  uint8_t mute;
  uint8_t reset;
  uint8_t echoWrites;
  uint8_t noiseRate;
  uint8_t pad639;
  uint16_t directory;
  int8_t mainVolumeL, mainVolumeR;
  int16_t outputL, outputR;
  int16_t echoInputL, echoInputR;
  int16_t noise;
  int8_t echoVolumeL, echoVolumeR;
  int8_t feedback;
  uint8_t pad657;
  uint16_t echoBuffer;
  uint16_t echoDelay;
  uint16_t echoLength;
  uint16_t echoPosition;
  uint8_t firPosition;
  int8_t firCoefficients[8];
  uint8_t pad675;
  int16_t firRingL[8], firRingR[8];
  uint8_t voiceMask;  // bit v set: voice v is mixed
  uint8_t pad709[3];
};
static_assert(sizeof(void*) == 8, "the snapshot's S-DSP image begins with an 8-byte RAM link");
static_assert(sizeof(QvSndDsp) == 712);
static_assert(__builtin_offsetof(QvSndDsp, voices) == 136);
static_assert(__builtin_offsetof(QvSndDsp, counter) == 632);
static_assert(__builtin_offsetof(QvSndDsp, directory) == 640);
static_assert(__builtin_offsetof(QvSndDsp, noise) == 652);
static_assert(__builtin_offsetof(QvSndDsp, echoBuffer) == 658);
static_assert(__builtin_offsetof(QvSndDsp, firPosition) == 666);
static_assert(__builtin_offsetof(QvSndDsp, firRingL) == 676);
static_assert(__builtin_offsetof(QvSndDsp, firRingR) == 692);
static_assert(__builtin_offsetof(QvSndDsp, voiceMask) == 708);

// Clears the record, binds it to ram and sets the reset values (ENDX $FF,
// even, mute and reset, noise $4000, voice mask $FF).
void QvSndDspReset(QvSndDsp* d, uint8_t* ram);
// The register number is taken AND $7F; gives the number used.
uint8_t QvSndDspWrite(QvSndDsp* d, uint8_t reg, uint8_t value);
uint8_t QvSndDspRead(const QvSndDsp* d, uint8_t reg);
// n samples; sample i to out[2i], out[2i + 1] (left, right) when out is given.
void QvSndDspRender(QvSndDsp* d, int16_t* out, int n);
// The reference's whole state in the copy's terms; the RAM link and the voice
// mask stay.
void QvSndDspFromSnes(QvSndDsp* d, const QvSnesDsp* ref);

void QvSndDspSetVolume(QvSndDsp* d, int x, int8_t left, int8_t right);
void QvSndDspSetPitch(QvSndDsp* d, int x, uint16_t pitch);
void QvSndDspSetSource(QvSndDsp* d, int x, uint8_t source);
void QvSndDspSetAdsr(QvSndDsp* d, int x, uint8_t adsr1, uint8_t adsr2);
void QvSndDspSetGain(QvSndDsp* d, int x, uint8_t gain);
void QvSndDspVoiceStart(QvSndDsp* d, int x, uint8_t source, uint16_t pitch, uint8_t adsr1, uint8_t adsr2,
                        uint8_t gain);
void QvSndDspKeyOn(QvSndDsp* d, uint8_t bits);
void QvSndDspKeyOff(QvSndDsp* d, uint8_t bits);
void QvSndDspSetMainVolume(QvSndDsp* d, int8_t left, int8_t right);
void QvSndDspSetNoise(QvSndDsp* d, uint8_t bits);
void QvSndDspSetPitchMod(QvSndDsp* d, uint8_t bits);
void QvSndDspSetDir(QvSndDsp* d, uint8_t page);
void QvSndDspSetFlags(QvSndDsp* d, uint8_t flags);
// coefficients may be null (left as they are).
void QvSndDspSetEcho(QvSndDsp* d, uint8_t bufferPage, uint8_t delay, int8_t volumeL, int8_t volumeR,
                     int8_t feedback, const int8_t* coefficients, uint8_t enableBits);
// The S-DSP samples due in one video frame: adds 357,364 master cycles for a
// short frame, else 357,368, to *total.
int QvSndDspFrameSamples(uint64_t* total, int shortFrame);
