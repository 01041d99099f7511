// The sound machine's S-DSP: the shared per-sample steps on the machine's own
// sound RAM, with its own voice mask and no ring, hook, count or trace.
#include "audio/snd_dsp.h"

#include <cstring>

#include "audio/dsp_steps.h"

// Runs an S-DSP whose state lives in a caller-owned record, with sound RAM that the record only
// points to. Reset comes first, since it clears the record, binds the RAM and enables all eight
// voice bits. The setters turn their arguments into register numbers and bytes and pass them
// through QvSndDspWrite, so a register change takes one path into the shared write step. Rendering
// then advances the same record, and the frame counter at the end tells how many samples a video
// frame is worth.
void QvSndDspReset(QvSndDsp* d, uint8_t* ram) {
  memset(static_cast<void*>(d), 0, sizeof *d);
  // Must follow the memset, which would otherwise wipe the pointer.
  d->ram = ram;
  QvDspSetResetValues(d);
  d->voiceMask = 0xFF;
}

// Numbers from 0x80 up fold onto 0x00-0x7F, and the folded number is returned, so 0x8C writes and
// returns 0x0C.
uint8_t QvSndDspWrite(QvSndDsp* d, uint8_t reg, uint8_t value) {
  reg &= 0x7F;
  QvDspApplyWrite(d, reg, value);
  return reg;
}

uint8_t QvSndDspRead(const QvSndDsp* d, uint8_t reg) { return d->registers[reg & 0x7F]; }

void QvSndDspRender(QvSndDsp* d, int16_t* out, int n) {
  if (!d->ram) {  // never bound to a machine: nothing to play
    // Each sample is a left/right pair, hence two int16_t per n; a negative n clears nothing.
    if (out) memset(out, 0, sizeof(int16_t) * 2 * size_t(n > 0 ? n : 0));
    return;
  }
  // Nothing reads or writes the record between the call's samples.
  QvDspRenderRun(d, d->ram, d->voiceMask, out, n);
}

// Leaves ram and voiceMask alone, so the record keeps its own binding and must already have been
// reset.
void QvSndDspFromSnes(QvSndDsp* d, const QvSnesDsp* r) {
  memcpy(d->registers, r->registers, sizeof d->registers);
  memcpy(d->voices, r->voices, sizeof d->voices);
  d->counter = r->counter;
  d->even = r->even;
  d->mute = r->mute;
  d->reset = r->reset;
  d->echoWrites = r->echoWrites;
  d->noiseRate = r->noiseRate;
  d->directory = r->directory;
  d->mainVolumeL = r->mainVolumeL;
  d->mainVolumeR = r->mainVolumeR;
  d->outputL = r->outputL;
  d->outputR = r->outputR;
  d->echoInputL = r->echoInputL;
  d->echoInputR = r->echoInputR;
  d->noise = r->noise;
  d->echoVolumeL = r->echoVolumeL;
  d->echoVolumeR = r->echoVolumeR;
  d->feedback = r->feedback;
  d->echoBuffer = r->echoBuffer;
  d->echoDelay = r->echoDelay;
  d->echoLength = r->echoLength;
  d->echoPosition = r->echoPosition;
  d->firPosition = r->firPosition;
  memcpy(d->firCoefficients, r->firCoefficients, sizeof d->firCoefficients);
  memcpy(d->firRingL, r->firRingL, sizeof d->firRingL);
  memcpy(d->firRingR, r->firRingR, sizeof d->firRingR);
}

void QvSndDspSetVolume(QvSndDsp* d, int x, int8_t left, int8_t right) {
  QvSndDspWrite(d, uint8_t(x * 16 + 0), uint8_t(left));
  QvSndDspWrite(d, uint8_t(x * 16 + 1), uint8_t(right));
}

// Pitch is 14 bits: 0x1234 goes out as 0x34 then 0x12, and the top two bits are dropped.
void QvSndDspSetPitch(QvSndDsp* d, int x, uint16_t pitch) {
  QvSndDspWrite(d, uint8_t(x * 16 + 2), uint8_t(pitch));
  QvSndDspWrite(d, uint8_t(x * 16 + 3), uint8_t((pitch >> 8) & 0x3F));
}

void QvSndDspSetSource(QvSndDsp* d, int x, uint8_t source) { QvSndDspWrite(d, uint8_t(x * 16 + 4), source); }

void QvSndDspSetAdsr(QvSndDsp* d, int x, uint8_t adsr1, uint8_t adsr2) {
  QvSndDspWrite(d, uint8_t(x * 16 + 5), adsr1);
  QvSndDspWrite(d, uint8_t(x * 16 + 6), adsr2);
}

void QvSndDspSetGain(QvSndDsp* d, int x, uint8_t gain) { QvSndDspWrite(d, uint8_t(x * 16 + 7), gain); }

// Key-on goes last so the voice starts with its new settings. Volume is not touched and must be
// set separately.
void QvSndDspVoiceStart(QvSndDsp* d, int x, uint8_t source, uint16_t pitch, uint8_t adsr1, uint8_t adsr2,
                        uint8_t gain) {
  QvSndDspSetSource(d, x, source);
  QvSndDspSetPitch(d, x, pitch);
  QvSndDspSetAdsr(d, x, adsr1, adsr2);
  QvSndDspSetGain(d, x, gain);
  QvSndDspKeyOn(d, uint8_t(1 << (x & 7)));
}

void QvSndDspKeyOn(QvSndDsp* d, uint8_t bits) { QvSndDspWrite(d, 0x4C, bits); }
void QvSndDspKeyOff(QvSndDsp* d, uint8_t bits) { QvSndDspWrite(d, 0x5C, bits); }

void QvSndDspSetMainVolume(QvSndDsp* d, int8_t left, int8_t right) {
  QvSndDspWrite(d, 0x0C, uint8_t(left));
  QvSndDspWrite(d, 0x1C, uint8_t(right));
}

void QvSndDspSetNoise(QvSndDsp* d, uint8_t bits) { QvSndDspWrite(d, 0x3D, bits); }
void QvSndDspSetPitchMod(QvSndDsp* d, uint8_t bits) { QvSndDspWrite(d, 0x2D, bits); }
void QvSndDspSetDir(QvSndDsp* d, uint8_t page) { QvSndDspWrite(d, 0x5D, page); }
void QvSndDspSetFlags(QvSndDsp* d, uint8_t flags) { QvSndDspWrite(d, 0x6C, flags); }

// Null coefficients keep the current filter. Otherwise tap k goes to register k * 16 + 0x0F, so
// tap 2 lands in 0x2F. The voice enable bits are written after the rest is in place.
void QvSndDspSetEcho(QvSndDsp* d, uint8_t bufferPage, uint8_t delay, int8_t volumeL, int8_t volumeR,
                     int8_t feedback, const int8_t* coefficients, uint8_t enableBits) {
  QvSndDspWrite(d, 0x6D, bufferPage);
  QvSndDspWrite(d, 0x7D, delay);
  QvSndDspWrite(d, 0x2C, uint8_t(volumeL));
  QvSndDspWrite(d, 0x3C, uint8_t(volumeR));
  QvSndDspWrite(d, 0x0D, uint8_t(feedback));
  if (coefficients) {
    for (int k = 0; k < 8; k++) QvSndDspWrite(d, uint8_t(k * 16 + 0x0F), uint8_t(coefficients[k]));
  }
  QvSndDspWrite(d, 0x4D, enableBits);
}

// floor(total x 267 / 178,684) without forming total x 267, which passes
// 64 bits for a large running total.
static uint64_t Stretches(uint64_t total) { return total / 178684 * 267 + total % 178684 * 267 / 178684; }

// 357,368 master cycles a frame (357,364 for a short one); 178,684 master
// cycles make 267 samples.
int QvSndDspFrameSamples(uint64_t* total, int shortFrame) {
  uint64_t old = *total;
  *total = old + (shortFrame ? 357364u : 357368u);
  // Subtracting two floored running totals carries the fraction forward, so frame counts never
  // drift. From zero, a normal frame gives 534; a short one gives 533, and a second short one 534.
  return int(Stretches(*total) - Stretches(old));
}
