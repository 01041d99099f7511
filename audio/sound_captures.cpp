/*
 * Records what the sound processor and its DSP do into files chosen by environment switches.
 * Initialisation opens the files and puts callbacks into the processor's process-wide watch slots;
 * the callbacks count instructions, log register writes and append tagged records. The mixer
 * capture follows one APU at a time: a start record carries its state, the access records after it
 * carry cycle deltas, and output samples are folded into a running hash. The port traces work
 * apart from this, by wrapping a processor's bus functions. Finishing writes the pending hash
 * before the files close.
 */
#include "audio/sound_captures.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/audio_host.h"
#include "audio/audio_output.h"
#include "audio/snd_lockstep.h"
#include "audio/snes_apu.h"
#include "audio/snes_dsp.h"
#include "audio/snes_spc.h"
#include "audio/sound_machine.h"
#include "audio/state_buf.h"
#include "base/env_switch.h"
#include "base/le.h"
#include "base/note.h"

static QvEnvSwitch g_coverageSw{"QV_SPC_COVERAGE"};
static QvEnvSwitch g_dspLogSw{"QV_DSP_LOG"};
static QvEnvSwitch g_mixerSw{"QV_MIXER_CAPTURE"};
static QvEnvSwitch g_pcmSw{"QV_AUDIO_PCM"};

static int g_inited = 0;
static int g_finished = 0;
// Kept apart from g_inited and left alone by the test reset: atexit cannot be undone, so a second
// initialisation must not register the handler again.
static int g_atExit = 0;

// 65536 counters, one for any value a 16-bit pc can take, so counting needs no bounds check.
static uint32_t* g_coverage = nullptr;
static FILE* g_dspLog = nullptr;

static constexpr size_t kMixerBuffer = 1 << 20;
static FILE* g_mixer = nullptr;
static const QvSnesApu* g_followed = nullptr;
// Cycle count at the last record that carried one. Heads store the distance from it, so a head
// written without updating it would shift the times worked out for the records that follow.
static uint32_t g_lastCycles = 0;
static uint32_t g_hash = kQvFnvBasis;
static uint32_t g_hashed = 0;

static FILE* g_pcm = nullptr;
static int g_pcmTried = 0;

// The port traces follow one processor: the host's reference.
static const QvSnesApu* g_traced = nullptr;
static uint16_t g_tracedPc = 0;
static int g_lastF4 = -1;
static void (*g_traceNextOpcode)(QvSnesApu* apu, uint16_t pc) = nullptr;
static int g_traceChained = 0;

// ---- Coverage ----

void QvAudioCoverageCount(QvSnesApu*, uint16_t pc) {
  if (g_coverage) g_coverage[pc]++;
}

const uint32_t* QvAudioCoverage() { return g_coverage; }

int QvAudioCoverageFileName(const char* pattern, long pid, char* out, size_t size) {
  if (!out || size == 0) return 0;
  out[0] = 0;
  if (!pattern || !*pattern) return 0;
  // Room past the limit, so a name cut short by the buffer is seen as too long.
  char name[kQvCoverageNameMax + 32];
  QvSndLockstepFileName(pattern, pid, name, sizeof name);
  const size_t n = strlen(name);
  if (n > kQvCoverageNameMax || n >= size) return 0;
  memcpy(out, name, n + 1);
  return 1;
}

int QvAudioCoverageWrite(const char* path) {
  if (!g_coverage || !path) return 0;
  FILE* f = fopen(path, "w");
  if (!f) return 0;
  int ok = 1;
  for (uint32_t a = 0; a < 65536; a++) {
    if (g_coverage[a] && fprintf(f, "%04X %u\n", unsigned(a), unsigned(g_coverage[a])) < 0) ok = 0;
  }
  // Buffered text may reach the disk only here, so a full disk can show up as a failed close.
  if (fclose(f) != 0) ok = 0;
  return ok;
}

// ---- Mixer capture ----

static void MixerPut(const uint8_t* bytes, size_t n) {
  if (g_mixer) fwrite(bytes, 1, n, g_mixer);
}

static void MixerPut32(uint32_t v) {
  uint8_t b[4];
  QvPutLe32(b, v);
  MixerPut(b, 4);
}

// Example: 300 is 10 0101100 in groups of seven bits, so it goes out as AC 02, the top bit meaning
// that more follows. The do-while makes 0 a single 00 byte.
int QvAudioMixerVarint(uint32_t value, uint8_t out[5]) {
  int n = 0;
  do {
    uint8_t b = uint8_t(value & 0x7F);
    value >>= 7;
    if (value) b |= 0x80;
    out[n++] = b;
  } while (value);
  return n;
}

int QvAudioMixerOpen() { return g_mixer ? 1 : 0; }

const QvSnesApu* QvAudioMixerFollowed() { return g_followed; }

// Writes just the start of a record; the caller must put the payload right behind it. The delta is
// cut to 32 bits, so it stays right when the count wraps, as long as fewer than 2^32 cycles lie
// between two records.
void QvAudioMixerHead(uint8_t tag, const QvSnesApu* apu) {
  if (!g_mixer || !apu) return;
  uint8_t b[6];
  b[0] = tag;
  const int n = QvAudioMixerVarint(uint32_t(apu->cycles - g_lastCycles), b + 1);
  MixerPut(b, size_t(1 + n));
  g_lastCycles = apu->cycles;
}

// The 'H' record is the tag, the sample count and the hash, both 32-bit little-endian. It has no
// cycle delta and leaves g_lastCycles alone. With nothing hashed, no record is written.
void QvAudioMixerFlush() {
  if (!g_mixer || g_hashed == 0) return;
  const uint8_t tag = 'H';
  MixerPut(&tag, 1);
  MixerPut32(g_hashed);
  MixerPut32(g_hash);
  g_hashed = 0;
  g_hash = kQvFnvBasis;
}

void QvAudioMixerSample(int16_t left, int16_t right) {
  if (!g_mixer) return;
  const uint16_t l = uint16_t(left), r = uint16_t(right);
  const uint8_t bytes[4] = {uint8_t(l), uint8_t(l >> 8), uint8_t(r), uint8_t(r >> 8)};
  // FNV-1a over the samples as little-endian bytes, left before right: a left sample of -2 enters
  // as FE FF on any host.
  for (uint8_t b : bytes) g_hash = (g_hash ^ b) * kQvFnvPrime;
  if (++g_hashed >= kQvMixerHashEvery) QvAudioMixerFlush();
}

// The pending hash goes out first, so samples made before the snapshot are not counted with those
// after it. The record is the tag, the absolute cycle count, the length of the DSP state, that
// state and the audio RAM. When the buffer cannot be made, no 'S' record is written and the
// capture keeps following what it followed before.
void QvAudioMixerStart(QvSnesApu* apu) {
  if (!g_mixer || !apu || !apu->dsp) return;
  QvAudioMixerFlush();
  QvStateBuf* b = QvStateBufNew(1, nullptr, 0);
  if (!b) return;
  QvSnesDspState(apu->dsp, b);
  const uint8_t tag = 'S';
  MixerPut(&tag, 1);
  MixerPut32(apu->cycles);
  MixerPut32(uint32_t(b->position));
  MixerPut(b->bytes, size_t(b->position));
  MixerPut(apu->ram, sizeof apu->ram);
  QvStateBufFree(b);
  g_followed = apu;
  g_lastCycles = apu->cycles;
}

// The host frees the APU the capture follows: its hash goes out, and a later
// APU made at the same address is not taken for it.
void QvAudioMixerRelease(const QvSnesApu* apu) {
  if (!apu || apu != g_followed) return;
  QvAudioMixerFlush();
  g_followed = nullptr;
}

// ---- The sound processor's watch slots ----

static void OnSecondWrite(QvSnesApu* apu, uint16_t address, uint8_t value) {
  // Writes that leave the RAM as it was are dropped. The test needs ram to hold the old value
  // still, so this slot has to run before the store.
  if (apu != g_followed || apu->ram[address] == value) return;
  QvAudioMixerHead('A', apu);
  const uint8_t b[3] = {uint8_t(address), uint8_t(address >> 8), value};
  MixerPut(b, 3);
}

static void OnDspRead(QvSnesApu* apu, uint8_t reg, uint8_t value) {
  if (apu != g_followed) return;
  QvAudioMixerHead('R', apu);
  const uint8_t b[2] = {reg, value};
  MixerPut(b, 2);
}

// Serves the DSP log and the capture together.
static void OnDspWrite(QvSnesApu* apu, uint8_t reg, uint8_t value) {
  // The log takes writes from whichever APU runs the hook, while the capture below keeps to the
  // followed one.
  if (g_dspLog)
    fprintf(g_dspLog, "%ld %llu %02X %02X\n", long(QvAudioFramesRun()), (unsigned long long)apu->cycles,
            unsigned(reg), unsigned(value));
  if (g_mixer && apu == g_followed) {
    QvAudioMixerHead('W', apu);
    const uint8_t b[2] = {reg, value};
    MixerPut(b, 2);
  }
}

static void OnSample(QvSnesDsp* dsp, int16_t left, int16_t right) {
  if (dsp && dsp->apu == g_followed) QvAudioMixerSample(left, right);
}

// ---- DSP log ----

int QvAudioDspLogOpen() { return g_dspLog ? 1 : 0; }

void QvAudioDspLogEvent(void*, int kind, uint8_t reg, uint8_t value, uint64_t accessCycle) {
  if (!g_dspLog || kind != 'D') return;
  fprintf(g_dspLog, "%ld %llu %02X %02X%c", long(QvAudioFramesRun()), (unsigned long long)accessCycle, unsigned(reg),
          unsigned(value), '\n');
}

void QvAudioDspLogAttach(QvSoundMachine* m) {
  if (m && g_dspLog) QvSoundMachineSetEventSink(m, QvAudioDspLogEvent, nullptr);
}

// ---- Raw PCM ----

void QvAudioPcmFrame(const int16_t* frames, int32_t count) {
  if (!frames || count <= 0) return;
  if (!g_pcmTried) {
    // Set whether or not the file opens, so a failed open is not tried again on later frames.
    g_pcmTried = 1;
    if (QvEnvOn(&g_pcmSw)) g_pcm = fopen(QvEnvValue(&g_pcmSw), "wb");
  }
  if (!g_pcm) return;
  uint8_t out[kQvPcmFrameOut * 4];
  // Example: with count 1068, j = 0 takes frame 1 and j = 533 takes frame 1067. As 2j + 1 is at
  // most 1067 against the divisor 1068, the index stays below count.
  for (int32_t j = 0; j < kQvPcmFrameOut; j++) {
    // int((j + 0.5) x count / 534), in integers.
    const int64_t i = (int64_t(2 * j + 1) * count) / (2 * kQvPcmFrameOut);
    QvPutLe16(out + 4 * j, uint16_t(frames[2 * i]));
    QvPutLe16(out + 4 * j + 2, uint16_t(frames[2 * i + 1]));
  }
  fwrite(out, 1, sizeof out, g_pcm);
  // Flushed per frame, so the file does not depend on the exit handler for the frames already
  // written.
  fflush(g_pcm);
}

int QvAudioPcmWanted() { return QvEnvOn(&g_pcmSw); }

static void PcmFrameSlot(void*, const int16_t* frames, int32_t count) { QvAudioPcmFrame(frames, count); }

// ---- Port traces ----

static void TraceOpcode(QvSnesApu* apu, uint16_t pc) {
  if (g_traceNextOpcode) g_traceNextOpcode(apu, pc);
  if (apu == g_traced) g_tracedPc = pc;
}

static uint8_t TraceRead(void* owner, uint16_t address) {
  const uint8_t v = QvSnesApuBusRead(owner, address);
  const QvSnesApu* apu = static_cast<const QvSnesApu*>(owner);
  // A program polling the port reads the same value over and over; just the changes are noted.
  if (address == 0x00F4 && int(v) != g_lastF4) {
    g_lastF4 = v;
    QvNote("porttrace SPC reads $F4 = %02X at pc %04X apuc=%u\n", unsigned(v), unsigned(g_tracedPc),
           unsigned(apu->cycles));
  }
  return v;
}

static void TraceWrite(void* owner, uint16_t address, uint8_t value) {
  QvSnesApuBusWrite(owner, address, value);
  const QvSnesApu* apu = static_cast<const QvSnesApu*>(owner);
  if (address == 0x00F4 || address == 0x00F5)
    QvNote("porttrace SPC $%02X := %02X at pc %04X apuc=%u\n", unsigned(address & 0xFF), unsigned(value),
           unsigned(g_tracedPc), unsigned(apu->cycles));
}

// Has to come after QvAudioDiagInit, which assigns the opcode slot outright when coverage is on
// and would drop the trace's hook.
void QvAudioPortTraceInstall(QvSnesApu* apu) {
  if (!apu || !apu->processor) return;
  // The instruction's address comes from the opcode slot, kept after whatever
  // already watches it.
  if (!g_traceChained) {
    // Chaining a second time would store TraceOpcode as its own successor and recurse without end.
    g_traceChained = 1;
    g_traceNextOpcode = QvSnesApuHooksGet()->opcode;
    QvSnesApuHooksGet()->opcode = TraceOpcode;
  }
  g_traced = apu;
  g_tracedPc = apu->processor->pc;
  g_lastF4 = -1;
  apu->processor->read = TraceRead;
  apu->processor->write = TraceWrite;
}

// ---- Set-up and exit ----

static void AtExit() { QvAudioDiagFinish(); }

void QvAudioDiagInit() {
  if (g_inited) return;
  g_inited = 1;
  QvSnesApuHooks* hooks = QvSnesApuHooksGet();
  if (QvEnvOn(&g_coverageSw)) {
    g_coverage = static_cast<uint32_t*>(calloc(65536, sizeof(uint32_t)));
    if (g_coverage) hooks->opcode = QvAudioCoverageCount;
  }
  if (QvEnvOn(&g_dspLogSw)) {
    g_dspLog = fopen(QvEnvValue(&g_dspLogSw), "w");
    if (g_dspLog) hooks->dspWrite = OnDspWrite;
  }
  if (QvEnvOn(&g_mixerSw)) {
    g_mixer = fopen(QvEnvValue(&g_mixerSw), "wb");
    if (g_mixer) {
      // setvbuf has to precede the first output to the stream, so it stands before the file's mark
      // and version.
      setvbuf(g_mixer, nullptr, _IOFBF, kMixerBuffer);
      MixerPut(reinterpret_cast<const uint8_t*>("QVMX"), 4);
      MixerPut32(kQvMixerVersion);
      g_hash = kQvFnvBasis;
      g_hashed = 0;
      hooks->secondWrite = OnSecondWrite;
      hooks->dspRead = OnDspRead;
      hooks->dspWrite = OnDspWrite;
      hooks->sample = OnSample;
    }
  }
  // The PCM file is opened later, at its first frame, and does not count here.
  if ((g_coverage || g_dspLog || g_mixer) && !g_atExit) {
    g_atExit = 1;
    atexit(AtExit);
  }
}

void QvAudioDiagFinish() {
  if (g_finished) return;
  g_finished = 1;
  if (g_coverage) {
    char name[kQvCoverageNameMax + 1];
    if (QvAudioCoverageFileName(QvEnvValue(&g_coverageSw), long(getpid()), name, sizeof name))
      QvAudioCoverageWrite(name);
  }
  if (g_dspLog) {
    fclose(g_dspLog);
    g_dspLog = nullptr;
  }
  if (g_mixer) {
    // Must run while g_mixer is still open, or the hash of the last samples would be lost.
    QvAudioMixerFlush();
    fclose(g_mixer);
    g_mixer = nullptr;
  }
  if (g_pcm) {
    fclose(g_pcm);
    g_pcm = nullptr;
  }
}

// ---- Wiring ----

static void DiagInitSlot(void*) { QvAudioDiagInit(); }
static void MixerStartSlot(void*, QvSnesApu* apu) { QvAudioMixerStart(apu); }
// The slot is named for the flush, but QvAudioMixerRelease also ends the following.
static void MixerFlushSlot(void*, const QvSnesApu* apu) { QvAudioMixerRelease(apu); }
static void DspLogAttachSlot(void*, QvSoundMachine* m) { QvAudioDspLogAttach(m); }
static void PortTraceSlot(void*, QvSnesApu* apu) { QvAudioPortTraceInstall(apu); }

void QvSoundCapturesHostHooksFill(QvAudioHostHooks* hooks) {
  if (!hooks) return;
  hooks->diagInit = DiagInitSlot;
  hooks->mixerStart = MixerStartSlot;
  hooks->mixerFlush = MixerFlushSlot;
  hooks->dspLogAttach = DspLogAttachSlot;
  hooks->portTraceInstall = PortTraceSlot;
}

void QvSoundCapturesHostHooksSet() {
  QvAudioHostHooks hooks{};
  QvSoundCapturesHostHooksFill(&hooks);
  QvAudioHostHooksSet(&hooks);
}

void QvSoundCapturesOutputHooksFill(QvAudioOutputHooks* hooks) {
  if (hooks) hooks->pcmFrame = PcmFrameSlot;
}

void QvSoundCapturesTestReset() {
  QvSnesApuHooks* hooks = QvSnesApuHooksGet();
  // A slot is emptied only if it still holds this code's function, so a watcher put there by
  // someone else stays.
  if (hooks->opcode == QvAudioCoverageCount || hooks->opcode == TraceOpcode) hooks->opcode = nullptr;
  if (hooks->secondWrite == OnSecondWrite) hooks->secondWrite = nullptr;
  if (hooks->dspRead == OnDspRead) hooks->dspRead = nullptr;
  if (hooks->dspWrite == OnDspWrite) hooks->dspWrite = nullptr;
  if (hooks->sample == OnSample) hooks->sample = nullptr;
  free(g_coverage);
  g_coverage = nullptr;
  if (g_dspLog) fclose(g_dspLog);
  g_dspLog = nullptr;
  if (g_mixer) fclose(g_mixer);
  g_mixer = nullptr;
  if (g_pcm) fclose(g_pcm);
  g_pcm = nullptr;
  g_pcmTried = 0;
  g_followed = nullptr;
  g_lastCycles = 0;
  g_hash = kQvFnvBasis;
  g_hashed = 0;
  g_traced = nullptr;
  g_tracedPc = 0;
  g_lastF4 = -1;
  g_traceNextOpcode = nullptr;
  g_traceChained = 0;
  g_inited = 0;
  // The exit handler stays registered; with nothing open it does nothing.
  g_finished = 0;
  QvEnvForget(&g_coverageSw);
  QvEnvForget(&g_dspLogSw);
  QvEnvForget(&g_mixerSw);
  QvEnvForget(&g_pcmSw);
}
