// The reference S-DSP: one stereo sample every 32 SPC700 cycles from its 128
// registers and the 64 KB sound RAM, a whole sample at a time in a fixed order
// of steps (the sound machine's copy runs the same steps bit for bit).
#pragma once

#include <cstdint>

struct QvSnesApu;
struct QvStateBuf;

// One voice. The sound machine's copy stores this record byte for byte in its
// snapshot, so the layout is fixed (flags are bytes, 0 or 1).
struct QvSnesDspVoice {
  uint16_t pitch;         // 14 bits, from P(L) and P(H)
  uint16_t pitchCounter;  // bits 12-14 the sample in the ring, 4-11 the fraction
  uint8_t pitchMod;       // PMON bit
  uint8_t pad5;
  int16_t decodeRing[12];  // decoded samples, each stored doubled
  uint8_t ringOffset;      // 0, 4 or 8: where the next four samples go
  uint8_t source;          // SRCN
  uint16_t blockAddress;   // the current BRR block
  uint8_t blockOffset;     // 1, 3, 5 or 7: the byte pair to decode next
  uint8_t brrHeader;
  uint8_t noise;       // NON bit
  uint8_t startDelay;  // 5 after a key-on, counts down to 0
  uint8_t rates[4];    // attack, decay, sustain, gain (0-31)
  uint8_t envState;    // 0 attack, 1 decay, 2 sustain, 3 release
  uint8_t sustainLevel;      // ADSR2 bits 5-7
  uint8_t gainSustainLevel;  // GAIN bits 5-7
  uint8_t gainInUse;         // ADSR1 bit 7 clear
  uint8_t gainMode;          // GAIN bits 5-6
  uint8_t directGain;        // GAIN bit 7 clear
  uint16_t directGainValue;  // (GAIN AND $7F) x 16
  uint16_t unclampedEnvelope;
  uint16_t envelope;  // 0-$7FF
  uint8_t keyOn;      // KON bit, cleared when taken
  uint8_t keyOff;     // KOF bit
  int16_t output;     // the last sample after the envelope
  int8_t volumeL, volumeR;
  uint8_t echo;  // EON bit
  uint8_t pad61;
};
static_assert(sizeof(QvSnesDspVoice) == 62);
static_assert(__builtin_offsetof(QvSnesDspVoice, decodeRing) == 6);
static_assert(__builtin_offsetof(QvSnesDspVoice, ringOffset) == 30);
static_assert(__builtin_offsetof(QvSnesDspVoice, rates) == 38);
static_assert(__builtin_offsetof(QvSnesDspVoice, directGainValue) == 48);
static_assert(__builtin_offsetof(QvSnesDspVoice, output) == 56);
static_assert(__builtin_offsetof(QvSnesDspVoice, echo) == 60);

struct QvSnesDsp {
  QvSnesApu* apu;  // its RAM holds the samples, the directory and the echo buffer
  uint8_t registers[128];
  QvSnesDspVoice voices[8];
  uint16_t counter;    // global rate counter, counts down from 30,719 and wraps (30,720 samples)
  uint16_t directory;  // DIR x 256
  uint8_t even;        // key-on and key-off are taken on samples where it is set
  uint8_t mute;        // FLG bit 6
  uint8_t reset;       // FLG bit 7
  int8_t mainVolumeL, mainVolumeR;
  int16_t outputL, outputR;
  int16_t echoInputL, echoInputR;
  int16_t noise;  // 15 bits
  uint8_t noiseRate;
  uint8_t echoWrites;  // FLG bit 5 clear
  int8_t echoVolumeL, echoVolumeR;
  int8_t feedback;
  uint16_t echoBuffer;    // ESA x 256
  uint16_t echoDelay;     // EDL x 512
  uint16_t echoLength;    // taken as echoDelay x 4 whenever echoPosition is 0
  uint16_t echoPosition;  // byte offset in the echo buffer
  uint8_t firPosition;    // 0-7
  int8_t firCoefficients[8];
  int16_t firRingL[8], firRingR[8];  // the last eight echo samples, halved
  int16_t ring[1024][2];  // the last 1,024 samples made (left, right)
  uint16_t ringPosition;  // samples made since the reset, modulo 65,536
};

QvSnesDsp* QvSnesDspCreate(QvSnesApu* apu);
void QvSnesDspFree(QvSnesDsp* dsp);
void QvSnesDspReset(QvSnesDsp* dsp);
void QvSnesDspStep(QvSnesDsp* dsp);
// The same for a DSP in a module while no sample hook is installed (the
// module's unwatched run, where none can be).
void QvSnesDspStepUnhooked(QvSnesDsp* dsp);
// A sample for a module's unwatched run, on the voices' state held between
// its samples (audio/dsp_steps.h), taken from the record at the first; the
// run puts it back with QvSnesDspRelease before the processor reaches the
// DSP's registers, and at its end.
struct QvDspHeld;
void QvSnesDspStepHeld(QvSnesDsp* dsp, QvDspHeld* held);
void QvSnesDspRelease(QvSnesDsp* dsp, QvDspHeld* held);
uint8_t QvSnesDspRead(QvSnesDsp* dsp, uint8_t reg);
void QvSnesDspWrite(QvSnesDsp* dsp, uint8_t reg, uint8_t value);
// 681 bytes; the sample ring and its position are not saved.
void QvSnesDspState(QvSnesDsp* dsp, QvStateBuf* b);
// count stereo frames (left, right) resampled from the ring's last frame.
void QvSnesDspSamples(QvSnesDsp* dsp, int16_t* out, int count);
void QvSnesDspRawPcm(int16_t left, int16_t right);
// The key-on trace line (QV_DSP_KONTRACE) of a KON write: the sample count,
// the value and the source of each voice keyed on.
void QvSnesDspKeyOnTrace(const QvSnesDspVoice voices[8], uint8_t value);

// Samples made in this process (this model's and the sound machine's audible
// ones); read by the key-on trace.
uint64_t QvSnesDspSampleCount();
void QvSnesDspSampleCountAdd(uint64_t n);
void QvSnesDspTestReset();  // the cached switches, the raw-PCM file and the count
