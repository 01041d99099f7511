/*
 * Carries each game frame's sound from the mailbox to the audio device. QvAudioServiceFrame posts
 * commands first, FramesDue then says how many side frames to run, and ServiceOne runs each one
 * and pulls its samples through QvAudioPcmOut. A block then goes out either volume-scaled as it is
 * or through QvAudioResampleQueue, which bends the rate to steady the queue. Counters, holds and
 * the resampler's position live in the static g, so each call builds on the ones before it. The
 * device and hook tables are static copies whose empty slots have a fallback.
 */
#include "audio/audio_output.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "audio/audio_host.h"
#include "audio/cpu_timeline.h"
#include "audio/snes_apu.h"
#include "audio/sound_captures.h"
#include "audio/sound_mailbox.h"
#include "audio/snes_dsp.h"
#include "audio/sound_machine.h"
#include "audio/sound_post.h"
#include "base/env_switch.h"
#include "base/note.h"

// Work-RAM bytes of bank $7E, as offsets into the 128 KB image.
static constexpr uint32_t kMailbox = 0x1E00;
static constexpr uint32_t kWorldPending = 0x1BEC;  // the overworld's mailbox holds a command
static constexpr uint32_t kWorldEntering = 0x027C;  // 3 while entering a location
static constexpr uint32_t kFadeControl = 0x0117;    // bit 7: the field fades itself
static constexpr uint32_t kFadeLevel = 0x0119;
static constexpr uint32_t kSong = 0x29AE;

// The side makes one frame per 32 APU cycles; a video frame of 17,088 makes 534.
static constexpr int32_t kSideLong = 536;
// Compared with the FIFO fill after the lead is taken off, while kSideLong is compared with the
// raw fill.
static constexpr int32_t kSideLongNeed = 538;
static constexpr double kApuPerSample = 32.0;
static constexpr double kFifoTraceFrame = 534.0;
// The gates in blocks of the frame (4 bytes a stereo frame).
static constexpr uint32_t kProgramGate = 24;  // six blocks
static constexpr uint32_t kTarget = 16;       // four blocks
static constexpr uint32_t kScreenGate = 32;   // eight blocks
// Each block moves the smoothed level by 2% of its distance to the measured queue, so a jump of
// 3,200 bytes shifts it by only 64 at first.
static constexpr double kLevelSmoothing = 0.02;
static constexpr double kCorrectionGain = 0.01;
// Reached once the level is 30% off the target, since 0.3 x 0.01 = 0.003; beyond that the rate
// bends no further.
static constexpr double kCorrectionLimit = 0.003;
static constexpr double kGridPeriodMs = 16.666666666666668;

// ---- The device table ----

static QvAudioDeviceOps g_device{};

// The struct is copied, so the caller's table may go away, but its user pointer and functions must
// stay valid while installed.
void QvAudioDeviceOpsSet(const QvAudioDeviceOps* ops) { g_device = ops ? *ops : QvAudioDeviceOps{}; }

uint32_t QvAudioDeviceOpen(int32_t* rate) { return g_device.open ? g_device.open(g_device.user, rate) : 0; }

// Device 0 or an empty slot reads as an empty queue, which passes both level gates.
uint32_t QvAudioDeviceQueued(uint32_t device) {
  return device && g_device.queuedBytes ? g_device.queuedBytes(g_device.user, device) : 0;
}

int QvAudioDeviceQueue(uint32_t device, const void* data, uint32_t bytes) {
  return device && g_device.queue ? g_device.queue(g_device.user, device, data, bytes) : 0;
}

void QvAudioDevicePause(uint32_t device, int pauseOn) {
  if (device && g_device.pause) g_device.pause(g_device.user, device, pauseOn);
}

void QvAudioDeviceClose(uint32_t device) {
  if (device && g_device.close) g_device.close(g_device.user, device);
}

// ---- Process-wide state ----

static QvAudioOutputHooks g_hooks{};

static QvEnvSwitch g_mailTraceSw{"QV_MAILTRACE"};
static QvEnvSwitch g_voiceTraceSw{"QV_AUDIO_VOICETRACE"};
static QvEnvSwitch g_silenceSw{"QV_AUDIO_SILENCE"};
static QvEnvSwitch g_paceSw{"QV_AUDIO_PACE"};
static QvEnvSwitch g_probeSw{"QV_AUDIO_PROBE"};
static QvEnvSwitch g_probeAramSw{"QV_AUDIO_PROBE_ARAM"};
static QvEnvSwitch g_fifoTraceSw{"QV_AUDIO_FIFOTRACE"};

struct OutputState {
  QvAudioOutputStats stats;
  int32_t heldKind;
  int32_t heldScene;
  int oracleSkip;  // the one-shot skip after an adopted oracle state
  int16_t lastFrame[2];  // the resampler's carried frame
  // The four mailbox bytes MailTrace last printed; they start at zero, so a mailbox of zeros
  // prints nothing at first.
  uint8_t mailSeen[4];
  long pcmCalls;
  // QV_AUDIO_SILENCE
  int silenceRead, silenceOn, silenceDone;
  int32_t silenceFrom, silenceTo;
  int32_t sounding, silentRun, longestSilent;
  // QV_AUDIO_PACE
  int paceStarted, paceDone;
  double paceStartMs;
  int32_t paceStartFrame;
  long paceStartServiced, paceStartIrregular, paceStartSkips, paceStartReanchors;
  double paceStartDropped;
  int paceIters;
  // QV_AUDIO_PROBE
  int probeDone;
};

// The negative level marks the average as unset, so the first resampled block seeds it with the
// real queue instead of climbing from zero.
static OutputState FreshState() {
  OutputState s{};
  s.stats.ratio = 1.0;
  s.stats.level = -1.0;
  s.oracleSkip = 1;
  return s;
}

static OutputState g = FreshState();
static int16_t g_resampled[kQvAudioResampleMax][2];

void QvAudioOutputHooksSet(const QvAudioOutputHooks* hooks) { g_hooks = hooks ? *hooks : QvAudioOutputHooks{}; }

int32_t QvAudioHeldKind() { return g.heldKind; }
int32_t QvAudioHeldScene() { return g.heldScene; }
void QvAudioHeldKindClear() { g.heldKind = 0; }

void QvAudioOutputStatsGet(QvAudioOutputStats* out) {
  if (out) *out = g.stats;
}

void QvAudioOutputTestReset() {
  g = FreshState();
  memset(g_resampled, 0, sizeof g_resampled);
  g_hooks = QvAudioOutputHooks{};
  g_device = QvAudioDeviceOps{};
  // The switches keep what they read from the environment, so a later test would see old values
  // unless they are forgotten here.
  for (QvEnvSwitch* sw : {&g_mailTraceSw, &g_voiceTraceSw, &g_silenceSw, &g_paceSw, &g_probeSw, &g_probeAramSw,
                          &g_fifoTraceSw})
    QvEnvForget(sw);
}

// Empty slots call the mailbox's post and the captures' raw PCM file; a test
// plugs its own.
static int MailboxPost(QvAudioHost* host, uint8_t* wram) {
  if (g_hooks.post) return g_hooks.post(g_hooks.user, host, wram);
  return QvSoundHookPost(host, wram);
}

static void PcmFrame(const int16_t* frames, int32_t count) {
  if (g_hooks.pcmFrame) g_hooks.pcmFrame(g_hooks.user, frames, count);
  else QvAudioPcmFrame(frames, count);
}

// ---- Volume ----

void QvAudioVolumeScale(int16_t* s, int32_t count, const QvAudioOutputSettings* set) {
  if (!s || count <= 0 || !set) return;
  int32_t v = set->mute ? 0 : set->volume;
  // A volume outside 0-100 would wrap the samples; hold it to the option's range.
  if (v < 0) v = 0;
  // Full volume leaves the samples untouched. Below it v is at most 99, so the 32-bit product
  // cannot overflow and the result fits 16 bits.
  if (v >= 100) return;
  int32_t i = 0;
  // Eight samples at a time, so the compiler keeps them in vector registers.
  for (; i + 8 <= count; i += 8)
    for (int k = 0; k < 8; k++) s[i + k] = int16_t(int32_t(s[i + k]) * v / 100);
  for (; i < count; i++) s[i] = int16_t(int32_t(s[i]) * v / 100);
}

// ---- One frame of the side ----

void QvAudioPcmOut(QvAudioHost* host, int16_t* out, int32_t n) {
  if (!host || !out || n <= 0) return;
  QvAudioRefSamplesTake(host);
  g.pcmCalls++;
  const long every = QvEnvLong(&g_fifoTraceSw, 0);
  if (every > 0 && g.pcmCalls % every == 0)
    QvNote("audiofifo out%ld queued=%u (%.1f frames) dropped=%ld carry=%.1f muted=%d\n", g.pcmCalls, host->fifoFill,
           double(host->fifoFill) / kFifoTraceFrame, long(host->fifoDropped), host->carry, host->frameMuted);

  // The samples the side already made ahead of time.
  const int32_t lead = host->carry < 0 ? int32_t(-host->carry / kApuPerSample) : 0;
  // The long frame is taken only when the FIFO has enough beyond the lead. With carry at -320 the
  // lead is 10 samples, so a fill of 547 leaves 537 and gives 534 frames, while 548 leaves 538 and
  // gives 536. The 64-bit subtraction lets a lead larger than the fill go negative instead of
  // wrapping.
  int32_t count = kQvAudioSideFrames;
  if (host->fifoFill >= uint32_t(kSideLong) && int64_t(host->fifoFill) - lead >= kSideLongNeed) count = kSideLong;

  int16_t in[kSideLong][2];
  // Underrun: the long count needs a fill of 536, so this is reached only with fewer than 534
  // frames waiting.
  if (host->fifoFill < uint32_t(count)) {
    count = kQvAudioSideFrames;
    const int32_t have = int32_t(host->fifoFill);
    if (have > 0) {
      for (int32_t i = 0; i < have; i++) {
        // The FIFO is a ring whose index wraps at 65,536, so a read may run across its end.
        const int32_t at = (host->fifoRead + i) & 0xFFFF;
        in[i][0] = host->fifo[at][0];
        in[i][1] = host->fifo[at][1];
      }
      // Repeating the last frame holds the waveform where it stopped; a fall to zero would click.
      for (int32_t i = have; i < count; i++) {
        in[i][0] = in[have - 1][0];
        in[i][1] = in[have - 1][1];
      }
      host->fifoRead = (host->fifoRead + have) & 0xFFFF;
      host->fifoFill = 0;
    } else if (QvAudioMachineActive(host)) {
      // With nothing in the FIFO the block comes straight from the active sound source, and the
      // FIFO's read position stays where it is.
      QvSoundMachineRecentSamples(host->machine, &in[0][0], count);
    } else {
      QvSnesDspSamples(host->reference->dsp, &in[0][0], count);
    }
  } else {
    for (int32_t i = 0; i < count; i++) {
      const int32_t at = (host->fifoRead + i) & 0xFFFF;
      in[i][0] = host->fifo[at][0];
      in[i][1] = host->fifo[at][1];
    }
    host->fifoRead = (host->fifoRead + count) & 0xFFFF;
    host->fifoFill -= uint32_t(count);
  }
  // The hook gets the side's own frames, before they are stretched to n and before volume or mute.
  PcmFrame(&in[0][0], count);

  // Nearest position, accumulated in steps of count / n.
  const double step = double(count) / double(n);
  double pos = 0.0;
  for (int32_t i = 0; i < n; i++) {
    int32_t k = int32_t(pos);
    // Keeps rounding in the running sum from reading past the last input frame.
    if (k > count - 1) k = count - 1;
    out[2 * i] = in[k][0];
    out[2 * i + 1] = in[k][1];
    pos += step;
  }
}

// ---- The display clock ----

static void LevelDropped(int32_t frame, uint32_t queued) {
  QvNote("host: frame %d audio block dropped by the level gate (queue %u B)\n", frame, queued);
}

int QvAudioResampleQueue(uint32_t device, int16_t* block, int32_t n, uint32_t queued, int32_t frame,
                         const QvAudioOutputSettings* s) {
  if (!block || n <= 0 || !s) return 0;
  QvAudioOutputStats& st = g.stats;
  // Only the first block after a reset seeds the average.
  if (st.level < 0) st.level = double(queued);
  st.level += (double(queued) - st.level) * kLevelSmoothing;

  const double target = double(kTarget) * double(n);
  // A queue below target gives a positive correction, hence more output. At 800 frames, a level of
  // 11,520 against 12,800 gives 0.1 x 0.01 = 0.001, so about 801 frames are made.
  double correction = (target - st.level) / target * kCorrectionGain;
  if (correction < -kCorrectionLimit) correction = -kCorrectionLimit;
  if (correction > kCorrectionLimit) correction = kCorrectionLimit;
  // A longer refresh period needs more samples per block: at 20 ms the ratio is about 1.2, and 800
  // frames become about 960, still under the buffer's 976.
  double ratio = (1.0 + correction) * (s->averagePeriodMs / kGridPeriodMs);
  // A period that is no period would step by infinity; the grid's own is 1.
  if (!(ratio > 0)) ratio = 1.0 + correction;
  st.ratio = ratio;

  // Scaling comes before interpolation, so the frame carried into the next block is already
  // scaled.
  QvAudioVolumeScale(block, 2 * n, s);

  const double step = 1.0 / ratio;
  // Resumes where the previous block ended: one of 800 frames that stopped at position 800.4
  // leaves 0.4. Restarting at 0 each time would break the even spacing at every join.
  double p = st.fraction;
  int32_t made = 0;
  while (p < double(n) && made < kQvAudioResampleMax) {
    const int32_t k = int32_t(p);
    const double f = p - double(k);
    for (int c = 0; c < 2; c++) {
      const int32_t cur = block[2 * k + c];
      // Interpolation runs from the frame before k to frame k, so the output lags one input frame
      // but never needs samples from the next block. Position 2.25 gives a quarter of the way from
      // frame 1 to frame 2; position 0 gives the carried frame.
      const int32_t prev = k == 0 ? g.lastFrame[c] : block[2 * (k - 1) + c];
      g_resampled[made][c] = int16_t(double(prev) + double(cur - prev) * f);
    }
    made++;
    p += step;
  }
  // The carried frame and the fraction advance even when the gate below drops the block, so the
  // next one continues from the right place.
  g.lastFrame[0] = block[2 * (n - 1)];
  g.lastFrame[1] = block[2 * (n - 1) + 1];
  // A block that filled the buffer leaves the rest of its input unread; the
  // next one starts at its own first frame instead of before it.
  st.fraction = p < double(n) ? 0.0 : p - double(n);

  // The queue was measured before this block was made, and a queue exactly at the gate still
  // passes.
  if (queued <= kScreenGate * uint32_t(n)) {
    QvAudioDeviceQueue(device, &g_resampled[0][0], uint32_t(made) * 4u);
    return 1;
  }
  if (s->traceOn) LevelDropped(frame, queued);
  return 0;
}

// ---- The service ----

static uint8_t Byte(const uint8_t* wram, uint32_t offset) { return wram ? wram[offset] : 0; }

// Runs before the mailbox is served, so it shows the bytes as the game left them, and only when
// they changed.
static void MailTrace(const QvAudioServiceInputs* in) {
  if (!QvEnvOn(&g_mailTraceSw) || !in->wram) return;
  const uint8_t* m = in->wram + kMailbox;
  if (memcmp(m, g.mailSeen, 4) == 0) return;
  memcpy(g.mailSeen, m, 4);
  QvNote("mailtrace f%d SERVICE inWorld=%d $1E00=%02X %02X %02X %02X buf=%p\n", in->frame, in->overworld, m[0], m[1],
         m[2], m[3], static_cast<const void*>(in->wram));
}

static void MailboxService(QvAudioServiceInputs* in) {
  // While a menu or gate-warp program is active nothing is posted, and the overworld countdown
  // stands still too.
  if (in->gateWarpProgram || in->menuOpen || !in->wram) return;
  if (!in->overworld) {
    MailboxPost(in->host, in->wram);
    return;
  }
  uint8_t* w = in->wram;
  // Keeps the pending byte set for as long as the last command cost. With a cost of 2, the two
  // services after the post count down, the second clears the byte, and a new command can go out
  // on the service after that.
  if (in->worldSoundCountdown > 0) {
    in->worldSoundCountdown--;
    if (in->worldSoundCountdown == 0) w[kWorldPending] = 0;
    return;
  }
  if (w[kWorldEntering] == 3 || in->worldEntranceFade > 0 || in->worldEntrancePending) return;
  if (in->worldHoldFrames > 0 || in->worldHoldFlag) return;
  // The flag costs one service and is consumed by it. In transition state 3 it stays set and does
  // not block the post.
  if (in->worldSkipFrame && in->transitionState != 3) {
    in->worldSkipFrame = 0;
    return;
  }
  if (w[kWorldPending] == 0) return;
  // The byte reads 0xFF during the post and through any countdown; it returns to 0 only when the
  // command is finished.
  w[kWorldPending] = 0xFF;
  MailboxPost(in->host, w);
  int32_t nmis = 0;
  QvAudioLastCost(&in->host->call, &nmis, nullptr, nullptr);
  // The cost is spread over later frames only under frame timing without instant sound; otherwise
  // the command is finished at once.
  if (in->frameTiming && nmis > 0 && !in->soundInstant)
    in->worldSoundCountdown = nmis;
  else
    w[kWorldPending] = 0;
}

static void SilenceCount(const QvAudioServiceInputs* in) {
  // The switch is parsed once, as from:to with both ends included, so 100:199 covers 100 frames. A
  // malformed or reversed range leaves the count off.
  if (!g.silenceRead) {
    g.silenceRead = 1;
    const char* v = QvEnvValue(&g_silenceSw);
    int a = 0, b = 0;
    if (v && sscanf(v, "%d:%d", &a, &b) == 2 && a <= b) {
      g.silenceOn = 1;
      g.silenceFrom = a;
      g.silenceTo = b;
    }
  }
  if (!g.silenceOn || g.silenceDone || in->frame < g.silenceFrom || in->frame > g.silenceTo) return;
  if (QvAudioVoiceCount(in->host) > 0) {
    g.sounding++;
    g.silentRun = 0;
  } else {
    g.silentRun++;
    if (g.silentRun > g.longestSilent) g.longestSilent = g.silentRun;
  }
  if (in->frame == g.silenceTo) {
    g.silenceDone = 1;
    printf("audiosilence: f%d-%d sounding %d/%d frames, longest silent run %d\n", g.silenceFrom, g.silenceTo,
           g.sounding, g.silenceTo - g.silenceFrom + 1, g.longestSilent);
    fflush(stdout);
  }
}

// How many frames of the side this service runs (0 when it holds them).
static int32_t FramesDue(QvAudioServiceInputs* in) {
  const uint8_t* fw = in->fieldWram;
  const int fieldFades = fw && (fw[kFadeControl] & 0x80) && !in->overworld && !in->gateWarpPhase;
  // The field's level is a signed byte, so 0xFF is -1 and counts as black. The transition's
  // brightness is lowered by one, so both 1 and 0 count as black.
  const int32_t level = fieldFades ? int32_t(int8_t(fw[kFadeLevel])) : in->brightness - 1;
  const int fadingOut = !fieldFades && in->transitionState == 1;
  int32_t kind = 0;
  if (level <= 0) {
    if (in->worldLoadPrepared && fadingOut && in->loadKind == 3)
      kind = 2;
    else if (in->stageLoadValue && fadingOut && in->loadKind == 1)
      kind = in->stageLoadValue == 3 ? 6 : 3;
    else if (in->rebootOp && fadingOut && in->loadKind == 1)
      kind = 4;
    else if (fieldFades && in->loadKind == 1)
      kind = 1;
  }
  // These marks last one service whether or not they caused a hold; a leftover one could hold a
  // later, unrelated fade.
  in->worldLoadPrepared = 0;
  in->stageLoadValue = 0;
  in->rebootOp = 0;
  g.heldKind = 0;
  g.heldScene = 0;

  QvAudioOutputStats& st = g.stats;
  // A held frame runs nothing on the side but is counted in held, to be repaid later.
  if (kind && in->host && !in->syncFree) {
    st.held++;
    st.irregular++;
    g.heldKind = kind;
    return 0;
  }
  // Dark means the scene fade has reached black, or no fade runs and the screen was unlit when the
  // request was made.
  const int dark = in->sceneFadePhase == 2 || (in->sceneFadePhase == 0 && !in->sceneRequestLit);
  if (in->host && in->frameTiming && fw && in->sceneRequest == 2 && in->sequenceFrames <= 0 && dark &&
      !in->syncFree) {
    st.held++;
    st.irregular++;
    g.heldScene = 1;
    return 0;
  }
  // The first service without a hold repays the debt in one go: after three held frames it runs
  // four, three owed and its own. It adds one more to irregular.
  if (st.held > 0) {
    const int32_t due = st.held + 1;
    st.held = 0;
    st.irregular++;
    return due;
  }
  return 1;
}

static void ServiceOne(QvAudioServiceInputs* in) {
  QvAudioOutputStats& st = g.stats;
  // Counted before the oracle skip, so the pace check still sees a tick for the skipped frame.
  st.serviced++;
  // The first frame after adoption neither runs the side nor queues a block; the flag then stays
  // down until a reset.
  if (in->adoptedOracle && g.oracleSkip) {
    g.oracleSkip = 0;
    return;
  }
  QvAudioHost* host = in->host;
  QvAudioSetCallTrim(&host->call, in->soundInstant);
  QvAudioRunFrame(host);
  if (!in->device || !in->block || in->blockFrames <= 0) {
    // Nobody plays the frame, but the raw PCM file still gets it.
    if (QvAudioPcmWanted()) {
      int16_t frame[2 * kQvAudioSideFrames];
      QvAudioPcmOut(host, frame, kQvAudioSideFrames);
    }
    return;
  }
  const int32_t n = in->blockFrames;
  // Measured anew for each due frame, so blocks queued earlier in the same catch-up count towards
  // the gate.
  const uint32_t queued = QvAudioDeviceQueued(in->device);
  if (long(queued) > st.maxQueue) st.maxQueue = long(queued);
  st.lastQueued = queued;
  // The samples leave the FIFO before the gate is checked, so a dropped block is lost rather than
  // played late.
  QvAudioPcmOut(host, in->block, n);
  if (in->screenClock) {
    if (QvAudioResampleQueue(in->device, in->block, n, queued, in->frame, &in->out))
      st.queued++;
    else
      st.dropped++;
  } else if (queued > kProgramGate * uint32_t(n)) {
    st.dropped++;
    if (in->out.traceOn) LevelDropped(in->frame, queued);
  } else {
    QvAudioVolumeScale(in->block, 2 * n, &in->out);
    QvAudioDeviceQueue(in->device, in->block, uint32_t(n) * 4u);
    st.queued++;
  }
}

static void PaceCheck(QvAudioServiceInputs* in) {
  const long limit = QvEnvLong(&g_paceSw, 0);
  if (limit <= 0 || g.paceDone) return;
  const QvAudioOutputStats& st = g.stats;
  // Limits above 120 skip the first 60 frames, keeping start-up out of the measurement.
  const int32_t warm = limit > 120 ? 60 : 0;
  if (g.paceStarted) g.paceIters++;
  // The baseline is taken after this frame was serviced, so frames and ticks both count from the
  // next one.
  if (!g.paceStarted && in->frame >= warm) {
    g.paceStarted = 1;
    g.paceStartMs = in->clockMs;
    g.paceStartFrame = in->frame;
    g.paceStartServiced = st.serviced;
    g.paceStartIrregular = st.irregular;
    g.paceStartSkips = in->presentSkips;
    g.paceStartReanchors = in->reanchors;
    g.paceStartDropped = in->droppedMs;
  }
  if (!g.paceStarted || in->frame < limit) return;
  g.paceDone = 1;
  const double elapsed = in->clockMs - g.paceStartMs;
  const double dropped = in->droppedMs - g.paceStartDropped;
  // Time the grid gave up is not expected to yield frames: 10,000 ms elapsed with 100 ms dropped
  // expects 594.
  const double expect = (elapsed - dropped) * 60.0 / 1000.0;
  const long frames = long(in->frame - g.paceStartFrame);
  const long ticks = st.serviced - g.paceStartServiced;
  const long irregular = st.irregular - g.paceStartIrregular;
  const double drift = double(frames) - expect;
  // Holds fail the check even when a catch-up has evened out the ticks, because irregular must
  // stay 0.
  const int ok = drift > -2.0 && drift < 2.0 && ticks == frames && irregular == 0;
  // The queued, skipped and maxq figures are totals since the last reset, not since the baseline.
  printf("audiopace: iters=%d frames=%ld ticks=%ld irregular=%ld queued=%ld skipped=%ld maxq=%ld elapsedMs=%.0f "
         "expect=%.1f drift=%+.1f presentskips=%ld reanchors=%ld droppedMs=%.0f verdict=%s\n",
         g.paceIters, frames, ticks, irregular, st.queued, st.dropped, st.maxQueue, elapsed, expect, drift,
         in->presentSkips - g.paceStartSkips, in->reanchors - g.paceStartReanchors, dropped, ok ? "OK" : "DRIFT");
  fflush(stdout);
  in->running = 0;
}

static void Probe(QvAudioServiceInputs* in) {
  // An empty or non-numeric value names no frame (frame -1 is a real frame of the fresh start).
  const long at = QvEnvLong(&g_probeSw, LONG_MIN);
  if (g.probeDone || at == LONG_MIN || long(in->frame) != at) return;
  g.probeDone = 1;
  uint8_t cpu[4] = {0, 0, 0, 0}, spc[4] = {0, 0, 0, 0};
  QvAudioReadPorts(in->host, cpu, spc);
  const int vm = in->fieldWram ? 1 : 0;
  // Without a field state the song prints as FF.
  const unsigned song = vm ? Byte(in->fieldWram, kSong) : 0xFF;
  printf("audioprobe: f%d scene=%d inWorld=%d vm=%d song$29AE=%02X ports in=%02X %02X %02X %02X out=%02X %02X %02X "
         "%02X voices=%d aramfnv=%08X\n",
         in->frame, in->scene, in->overworld, vm, song, cpu[0], cpu[1], cpu[2], cpu[3], spc[0], spc[1], spc[2], spc[3],
         QvAudioVoiceCount(in->host), QvAudioAramHash(in->host));
  fflush(stdout);
  const char* path = QvEnvValue(&g_probeAramSw);
  const uint8_t* aram = QvAudioAram(in->host);
  if (path && *path && aram) {
    if (FILE* f = fopen(path, "wb")) {
      fwrite(aram, 1, 65536, f);
      fclose(f);
    }
  }
  in->running = 0;
}

// The order matters: commands are posted before the side runs, even in a frame that is then held,
// and the pace check and probe come last so that they report the state after this frame's work.
void QvAudioServiceFrame(QvAudioServiceInputs* in) {
  if (!in || !in->host) return;
  MailTrace(in);
  MailboxService(in);
  if (QvEnvSet(&g_voiceTraceSw)) QvNote("voices f%d n=%d\n", in->frame, QvAudioVoiceCount(in->host));
  SilenceCount(in);
  const int32_t due = FramesDue(in);
  for (int32_t i = 0; i < due; i++) ServiceOne(in);
  PaceCheck(in);
  Probe(in);
}
