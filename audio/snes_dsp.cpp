// The reference S-DSP: the shared per-sample steps over its APU's sound RAM,
// with the sample ring, the sample hook, the raw-PCM file and the key-on trace.
#include "audio/snes_dsp.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "audio/dsp_steps.h"
#include "audio/snes_apu.h"
#include "audio/state_buf.h"
#include "base/env_switch.h"
#include "base/note.h"
#include "oracle/snes.h"

static uint64_t g_sampleCount = 0;
// Each switch is looked up at its first use and the answer is kept in the variables below until
// QvSnesDspTestReset, so a change of the environment during a run has no effect.
static QvEnvSwitch g_voiceMaskSwitch{"QV_DSP_VOICEMASK"};
static QvEnvSwitch g_konTraceSwitch{"QV_DSP_KONTRACE"};
static QvEnvSwitch g_rawPcmSwitch{"QV_DSP_RAWPCM"};
static int g_mixMask = -1;  // -1 not read yet
static int g_rawPcmState = -1;  // -1 not looked up, 0 none, 1 open
static FILE* g_rawPcmFile = nullptr;
static int g_plainSamples = 0;  // 1: every voice mixed and no raw-PCM file, both looked up

uint64_t QvSnesDspSampleCount() { return g_sampleCount; }
void QvSnesDspSampleCountAdd(uint64_t n) { g_sampleCount += n; }

void QvSnesDspTestReset() {
  g_sampleCount = 0;
  QvEnvForget(&g_voiceMaskSwitch);
  QvEnvForget(&g_konTraceSwitch);
  QvEnvForget(&g_rawPcmSwitch);
  // The next sample takes the long path in ExtrasSample, which looks both switches up again. The
  // file is closed before its pointer is dropped, and a path that is still set is opened anew with
  // "wb", which empties it.
  g_mixMask = -1;
  if (g_rawPcmFile) fclose(g_rawPcmFile);
  g_rawPcmFile = nullptr;
  g_rawPcmState = -1;
  g_plainSamples = 0;
}

// The voices mixed: a hexadecimal mask, every voice when unset, empty or
// negative.
static uint8_t MixMask() {
  if (g_mixMask < 0) {
    g_mixMask = 0xFF;
    if (QvEnvOn(&g_voiceMaskSwitch)) {
      long m = strtol(QvEnvValue(&g_voiceMaskSwitch), nullptr, 16);
      // Only the low eight bits count: "103" gives 0x03. A negative number leaves the 0xFF set
      // above.
      if (m >= 0) g_mixMask = int(m & 0xFF);
    }
  }
  return uint8_t(g_mixMask);
}

QvSnesDsp* QvSnesDspCreate(QvSnesApu* apu) {
  QvSnesDsp* dsp = new (std::nothrow) QvSnesDsp{};
  if (!dsp) return nullptr;
  dsp->apu = apu;
  QvSnesDspReset(dsp);
  return dsp;
}

void QvSnesDspFree(QvSnesDsp* dsp) { delete dsp; }

void QvSnesDspReset(QvSnesDsp* dsp) {
  // The module pointer is the one field that must outlive the memset. The ring and its position
  // are cleared too, so QvSnesDspSamples gives silence until new samples are made.
  QvSnesApu* apu = dsp->apu;
  memset(static_cast<void*>(dsp), 0, sizeof *dsp);
  dsp->apu = apu;
  QvDspSetResetValues(dsp);
}

// The sample's steps, its count and its place in the ring.
static inline __attribute__((always_inline)) void MakeSample(QvSnesDsp* dsp, uint8_t* ram, uint8_t mixMask) {
  g_sampleCount++;
  QvDspStepSampleLanes(dsp, ram, mixMask);
  // The position runs freely through 16 bits and is masked only here. 65,536 is a multiple of
  // 1,024, so its wrap from 65,535 to 0 moves from slot 1,023 to slot 0 like any other step.
  dsp->ring[dsp->ringPosition & 0x3FF][0] = dsp->outputL;
  dsp->ring[dsp->ringPosition & 0x3FF][1] = dsp->outputR;
  dsp->ringPosition++;
}

// A sample with what the switches and the hook ask for: the voice mask, the
// sample hook and the raw-PCM file, each looked up as before. Once both
// switches are looked up and neither is set, plain samples take the short
// path; only a test reset looks them up again.
__attribute__((noinline)) static void ExtrasSample(QvSnesDsp* dsp, uint8_t* ram,
                                                   void (*hook)(QvSnesDsp*, int16_t, int16_t)) {
  MakeSample(dsp, ram, MixMask());
  // Copied before the hook runs, so the raw-PCM file gets the sample as made even if the hook
  // changes the record.
  const int16_t left = dsp->outputL, right = dsp->outputR;
  if (hook) hook(dsp, left, right);
  QvSnesDspRawPcm(left, right);
  // Tested last because MixMask and QvSnesDspRawPcm have filled both caches by now. A mask of 0x0F
  // or an open file keeps this at 0, and every later sample comes back here.
  g_plainSamples = g_mixMask == 0xFF && g_rawPcmState == 0;
}

void QvSnesDspStepUnhooked(QvSnesDsp* dsp) {
  if (__builtin_expect(g_plainSamples, 1)) {
    MakeSample(dsp, dsp->apu->ram, 0xFF);
    return;
  }
  ExtrasSample(dsp, dsp->apu->ram, nullptr);
}

void QvSnesDspStepHeld(QvSnesDsp* dsp, QvDspHeld* held) {
  if (__builtin_expect(g_plainSamples, 1)) {
    // Loaded at the first plain sample and again after a release that cleared the flag; in
    // between, the record's voices may be out of date.
    if (!held->loaded) QvDspHeldLoad(dsp, held, 0xFF);
    g_sampleCount++;
    QvDspHeldSample(dsp, dsp->apu->ram, held, 0xFF);
    dsp->ring[dsp->ringPosition & 0x3FF][0] = dsp->outputL;
    dsp->ring[dsp->ringPosition & 0x3FF][1] = dsp->outputR;
    dsp->ringPosition++;
    return;
  }
  // ExtrasSample works on the record itself, so held voices must be back in it first. In a fresh
  // process the first sample goes this way, and the second can already load the voices.
  QvSnesDspRelease(dsp, held);
  ExtrasSample(dsp, dsp->apu->ram, nullptr);
}

void QvSnesDspRelease(QvSnesDsp* dsp, QvDspHeld* held) {
  // A run that made no plain sample has only the loaded flag set up; storing then would overwrite
  // the voices with indeterminate values.
  if (held->loaded) QvDspHeldStore(dsp, held);
}

void QvSnesDspStep(QvSnesDsp* dsp) {
  static uint8_t noRam[65536];  // a DSP without a module reads zeros
  void (*hook)(QvSnesDsp*, int16_t, int16_t) = QvSnesApuHooksGet()->sample;
  if (!hook && dsp->apu) {
    QvSnesDspStepUnhooked(dsp);
    return;
  }
  // A hooked sample comes here even when plain samples are on, since the short path never calls a
  // hook.
  ExtrasSample(dsp, dsp->apu ? dsp->apu->ram : noRam, hook);
}

uint8_t QvSnesDspRead(QvSnesDsp* dsp, uint8_t reg) { return dsp->registers[reg & 0x7F]; }

void QvSnesDspKeyOnTrace(const QvSnesDspVoice voices[8], uint8_t value) {
  // The frame number assumes 534 samples a frame, whatever the region: sample 1,068 is frame 2.
  const unsigned long s = (unsigned long)g_sampleCount;
  // The longest line, with 20-digit counts and all eight voices at 11 characters each, stays under
  // 150 characters, so n never passes the end of the buffer.
  char line[256];
  int n = snprintf(line, sizeof line, "dspkon s=%lu f=%lu val=%02X", s, s / 534, value);
  for (int v = 0; v < 8; v++) {
    if (value & (1 << v)) n += snprintf(line + n, sizeof line - size_t(n), " v%d:srcn=%02X", v, voices[v].source);
  }
  QvNote("%s\n", line);
}

void QvSnesDspWrite(QvSnesDsp* dsp, uint8_t reg, uint8_t value) {
  reg &= 0x7F;
  QvDspApplyWrite(dsp, reg, value);
  // A KON write of 0 keys no voice on and leaves no line.
  if (reg == 0x4C && value != 0 && QvEnvSet(&g_konTraceSwitch)) QvSnesDspKeyOnTrace(dsp->voices, value);
}

// The order of these calls is the layout of the saved state, so a field moved or added here
// changes it. Each voice gives 60 bytes, its 62 less the two pad bytes: 73 + 8 x 60 + 128 = 681.
void QvSnesDspState(QvSnesDsp* d, QvStateBuf* b) {
  QvStateBufBools(b, &d->even, &d->mute, &d->reset, &d->echoWrites, nullptr);
  QvStateBufBytes(b, &d->noiseRate, &d->firPosition, nullptr);
  int8_t* c = d->firCoefficients;
  QvStateBufSignedBytes(b, &d->mainVolumeL, &d->mainVolumeR, &d->echoVolumeL, &d->echoVolumeR, &d->feedback,
                        &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7], nullptr);
  QvStateBufWords(b, &d->counter, &d->directory, &d->echoBuffer, &d->echoDelay, &d->echoLength,
                  &d->echoPosition, nullptr);
  int16_t* l = d->firRingL;
  int16_t* r = d->firRingR;
  QvStateBufWordsAlt(b, &d->outputL, &d->outputR, &d->echoInputL, &d->echoInputR, &d->noise, &l[0], &l[1],
                     &l[2], &l[3], &l[4], &l[5], &l[6], &l[7], &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6],
                     &r[7], nullptr);
  for (QvSnesDspVoice& v : d->voices) {
    QvStateBufBools(b, &v.pitchMod, &v.noise, &v.gainInUse, &v.directGain, &v.keyOn, &v.keyOff, &v.echo,
                    nullptr);
    QvStateBufBytes(b, &v.ringOffset, &v.source, &v.blockOffset, &v.brrHeader, &v.startDelay, &v.rates[0],
                    &v.rates[1], &v.rates[2], &v.rates[3], &v.envState, &v.sustainLevel, &v.gainSustainLevel,
                    &v.gainMode, nullptr);
    QvStateBufSignedBytes(b, &v.volumeL, &v.volumeR, nullptr);
    QvStateBufWords(b, &v.pitch, &v.pitchCounter, &v.blockAddress, &v.directGainValue, &v.unclampedEnvelope,
                    &v.envelope, nullptr);
    int16_t* g = v.decodeRing;
    QvStateBufWordsAlt(b, &g[0], &g[1], &g[2], &g[3], &g[4], &g[5], &g[6], &g[7], &g[8], &g[9], &g[10],
                       &g[11], &v.output, nullptr);
  }
  QvStateBufByteArray(b, d->registers, 128);
}

void QvSnesDspSamples(QvSnesDsp* dsp, int16_t* out, int count) {
  if (!out || count <= 0) return;
  const QvSnes* owner = dsp->apu ? dsp->apu->owner : nullptr;
  // Without an owner the frame is 534 samples long, as for a console whose PAL flag is clear.
  int frame = owner && owner->regionPal ? 641 : 534;
  float step = float(frame) / float(count);
  // Negative while fewer samples than a frame have been made, or just after the position wraps.
  // The mask below brings it back into the ring: position 100 gives -434, which is slot 590.
  float start = float(int(dsp->ringPosition) - frame);
  double p = start;
  for (int i = 0; i < count; i++) {
    // Picks a single stored sample with no interpolation: a count of 267 takes every second one of
    // 534, and a count above the frame length repeats some.
    int idx = int(int64_t(std::trunc(p)) & 0x3FF);
    out[2 * i] = dsp->ring[idx][0];
    out[2 * i + 1] = dsp->ring[idx][1];
    p += step;
  }
}

void QvSnesDspRawPcm(int16_t left, int16_t right) {
  if (g_rawPcmState < 0) {
    const char* path = QvEnvValue(&g_rawPcmSwitch);
    g_rawPcmFile = path && *path ? fopen(path, "wb") : nullptr;
    // A failed open is remembered as no file and is not tried again.
    g_rawPcmState = g_rawPcmFile ? 1 : 0;
  }
  if (!g_rawPcmFile) return;
  // Left then right, each low byte first whatever the host's byte order: 0x1234 is written as 34
  // 12.
  uint8_t frame[4] = {uint8_t(left), uint8_t(uint16_t(left) >> 8), uint8_t(right), uint8_t(uint16_t(right) >> 8)};
  fwrite(frame, 1, 4, g_rawPcmFile);
}
