/*
 * Carries out the mailbox command against the emulated sound driver and counts the master cycles
 * the console's routine would spend on it. QvAudioPost starts the timeline, expands table
 * commands, lets Dispatch pick the port, song or stereo path, clears the command and closes the
 * timeline, which leaves the cost in host->call. The steps in between advance the clock through
 * Charge, so moving a charge across a port access changes when the driver sees it. Waits for the
 * driver are bounded polling loops between a wait-enter and a wait-leave call.
 */
#include "audio/sound_post.h"

#include <cstdio>
#include <cstring>

#include "audio/apu_tape.h"
#include "audio/audio_host.h"
#include "audio/cpu_timeline.h"
#include "audio/snd_lockstep.h"
#include "audio/song_load.h"
#include "base/env_switch.h"
#include "base/note.h"
#include "data/rom_view.h"

// The mailbox in the work-RAM image.
static constexpr uint32_t kCommand = 0x1E00;
static constexpr uint32_t kReady = 0x1E05;
static constexpr uint32_t kWantedSet = 0x1E10;
static constexpr uint32_t kSetInRam = 0x1E11;
static constexpr uint32_t kCounter = 0x1E84;
// Commands $30-$3F: four mailbox bytes each, when the ROM holds the table.
static constexpr int32_t kCommandTable = 0x70A98;
// Sixteen commands of four bytes take 0x40 bytes: 0x70A98 + 0x40 = 0x70AD8, the first offset past
// the table.
static constexpr int32_t kCommandTableEnd = 0x70AD8;

static QvSoundPostHooks g_hooks;
// Keeps the missing-frame note to one line per run; the test reset allows it again.
static int g_saidFrame = 0;
static QvEnvSwitch g_sndPostsSw{"QV_SNDPOSTS"};
static QvEnvSwitch g_songLoadSw{"QV_AUDIO_SONGLOAD"};
static QvEnvSwitch g_ldTraceSw{"QV_AUDIO_LDTRACE"};
static QvEnvSwitch g_ruleTraceSw{"QV_AUDIO_RULETRACE"};

void QvSoundPostHooksSet(const QvSoundPostHooks* hooks) { g_hooks = hooks ? *hooks : QvSoundPostHooks{}; }

int32_t QvSoundPostGameFrame() {
  if (g_hooks.gameFrame) return g_hooks.gameFrame(g_hooks.user);
  if (!g_saidFrame) {
    g_saidFrame = 1;
    QvNote("[audio] NOT PORTED: the mailbox's game frame (the sound traces say f0)\n");
  }
  return 0;
}

static void LockstepNote(QvAudioHost* host) {
  if (g_hooks.lockstepNote)
    g_hooks.lockstepNote(g_hooks.user, host);
  else
    QvSndLockstepNote(host->reference);
}

static void Charge(int64_t master) { QvAudioTimelineAdvance(master); }

// The ROM must reach the table's end, so a short image counts as having no table.
static int TablePresent(const QvAudioHost* host) { return host->rom && host->romLength >= kCommandTableEnd; }

static uint8_t TableByte(const QvAudioHost* host, uint8_t command, int k) {
  // Command 0x32 with k = 1 reads 0x70A98 + 4 * 2 + 1 = 0x70AA1. Only 0x30-0x3F are valid here.
  return QvRomByte(host->rom, host->romLength, kCommandTable + 4 * (command - 0x30) + k);
}

int32_t QvAudioPostCost(int ready, uint8_t c) {
  // The tests run in order and each relies on those before it: 0x14 costs 306, 0x18 costs 172, and
  // 0x40-0x6F and 0x72-0x7F fall through to 250.
  if (!ready) return 38;
  if (c == 0) return 70;
  if (c >= 0x80) return 100;
  if (c < 0x10) return 106;
  if (c <= 0x17) return 306;
  if (c <= 0x2F) return 172;
  if (c <= 0x3F) return 202;
  if (c == 0x70) return 232;
  if (c == 0x71) return 262;
  return 250;
}

static int SongLoadCommand(uint8_t c) { return c == 0x10 || c == 0x11 || c == 0x14 || c == 0x15; }

// The commands the driver sees when it is ready.
static int DriverCall(int ready, uint8_t c) {
  // A command in 0x30-0x3F has to be replaced by its table byte beforehand, or it counts as
  // unseen.
  if (!ready || c == 0) return 0;
  return c >= 0x80 || SongLoadCommand(c) || (c >= 0x18 && c <= 0x2F) || c == 0x70;
}

int QvAudioEchoWait(QvAudioHost* host, uint8_t value) {
  if (!host) return 0;
  QvAudioTimelineWaitEnter();
  int seen = 0;
  int polls = 0;
  // Gives up after 1,024 polls, which charge 1024 * (24 + 42) = 67,584 cycles here, and answers 0
  // so that QvAudioPortCommand can send again.
  for (int n = 0; n < 1024; n++) {
    Charge(24);
    if (QvAudioPortReadSynced(host, 0) == value) {
      seen = 1;
      break;
    }
    Charge(42);
    QvAudioTimelinePoll();
    polls++;
  }
  if (seen) {
    if (QvAudioPortTrace())
      QvNote("porttrace ECHO %02X seen apuc=%llu after %d polls\n", value,
             (unsigned long long)QvAudioApuCycles(host), polls);
    Charge(18);
  }
  QvAudioTimelineWaitLeave();
  return seen;
}

int QvAudioPortWaitLong(QvAudioHost* host, int port, uint8_t value, int equal) {
  if (!host) return 0;
  QvAudioTimelineWaitEnter();
  int came = 0;
  for (int n = 0; n < 200000; n++) {
    Charge(24);
    // With equal set it waits for the port to show value; with 0 it waits for the port to show
    // anything else. The limit on polls keeps a silent driver from hanging the program.
    if ((QvAudioPortReadSynced(host, port) == value) == (equal != 0)) {
      came = 1;
      break;
    }
    Charge(18);
    QvAudioTimelinePoll();
  }
  if (came) Charge(12);
  QvAudioTimelineWaitLeave();
  return came;
}

int QvAudioPortCommand(QvAudioHost* host, uint8_t command, uint8_t p1, uint8_t p2, uint8_t p3) {
  if (!host || !host->uploaded) return 0;
  // Ports 3, 2 and 1 get the parameters before port 0 gets the command, so they are in place when
  // the driver sees it. An unanswered try rewrites all four, up to 64 times.
  for (int tries = 0; tries < 64; tries++) {
    Charge(62);
    QvAudioPortWriteTimed(host, 3, p3);
    Charge(44);
    QvAudioPortWriteTimed(host, 2, p2);
    Charge(44);
    QvAudioPortWriteTimed(host, 1, p1);
    Charge(62);
    QvAudioPortWriteTimed(host, 0, command);
    if (QvAudioEchoWait(host, command)) break;
    Charge(50);
  }
  Charge(80);
  return 1;
}

int QvAudioStereoCommand(QvAudioHost* host, uint8_t* wram) {
  // Like the port commands, refused before the upload: the driver that would
  // answer the waits is not there.
  if (!host || !wram || !host->uploaded) return 0;
  Charge(106);
  uint8_t want = wram[kCommand + 1] != 0 ? 1 : 0;
  // The wanted setting is already loaded, so the driver is not contacted; any non-zero parameter
  // counts as 1.
  if (want == wram[kSetInRam]) {
    Charge(36);
    return 0;
  }
  Charge(52);
  wram[kWantedSet] = want;
  wram[kSetInRam] = want;
  Charge(36);
  QvAudioPortWriteTimed(host, 0, 0xFE);
  // The driver must acknowledge 0xFE before the effect swap starts.
  QvAudioPortWaitLong(host, 0, 0xFE, 1);
  Charge(84);
  wram[kCounter] = 0x7F;
  QvAudioEffectSwap(host, wram);
  Charge(54);
  QvAudioPortWriteTimed(host, 1, 0xE0);
  Charge(24);
  QvAudioPortWriteTimed(host, 0, 0xE0);
  QvAudioEchoWait(host, 0xE0);
  // The echo has shown 0xE0; this second wait lasts until the driver takes it off port 0 again.
  QvAudioPortWaitLong(host, 0, 0xE0, 0);
  Charge(18);
  return 1;
}

static int SongLoadsOff() {
  const char* v = QvEnvValue(&g_songLoadSw);
  // Only a value starting with '0' turns song loads off; an unset switch leaves them on.
  return v && v[0] == '0';
}

static int Dispatch(QvAudioHost* host, uint8_t* wram) {
  // The answer is -1 for a command that is not carried out and 0 for one outside the handled
  // ranges, such as 0x05 or 0x72.
  uint8_t c = wram[kCommand];
  if (c >= 0x80 || (c >= 0x18 && c <= 0x2F))
    return QvAudioPortCommand(host, c, wram[kCommand + 1], wram[kCommand + 2], wram[kCommand + 3]);
  if (SongLoadCommand(c)) return SongLoadsOff() ? -1 : QvAudioSongLoad(host, wram, wram[kCommand + 1], c);
  if (c >= 0x30 && c <= 0x3F) return -1;  // no table, or it names another of these
  if (c == 0x70) return QvAudioStereoCommand(host, wram);
  if (c == 0x71) return -1;
  return 0;
}

static void LoadTrace() {
  QvAudioLoadCounters* lc = QvAudioLoadCountersGet();
  int any = 0;
  for (long n : lc->polls) any |= n != 0;
  if (!any) return;
  // Room for all 65 buckets at their widest (" 64:" and 20 digits each).
  char line[2048];
  int used = snprintf(line, sizeof line, "[ldtrace] polls per token:");
  for (int b = 0; b <= 64; b++)
    if (lc->polls[b] && used < int(sizeof line))
      used += snprintf(line + used, sizeof line - size_t(used), " %d:%ld", b, lc->polls[b]);
  const QvAudioTimeline* tl = QvAudioTimelineGet();
  QvNote("%s  | %lld master, %d NMIs, line %d\n", line, (long long)tl->clock, tl->nmis, tl->line);
  // Emptied after printing, so the next trace line counts only later polls.
  QvAudioLoadHistogramClear();
}

// C7/0004
int QvAudioPost(QvAudioHost* host, uint8_t* wram) {
  if (!host || !wram) return 0;
  QvAudioCallSettings* s = &host->call;
  // This copy is translated for the rule test alone; the mailbox keeps the original command until
  // the ready branch expands it.
  uint8_t c = wram[kCommand];
  if (c >= 0x30 && c <= 0x3F && TablePresent(host)) c = TableByte(host, c, 0);
  int ready = (wram[kReady] & 0x80) != 0;
  if (QvAudioRuleOn() == 1 && !s->ruleOff && !s->nmiOff && s->callMode != 2 && !DriverCall(ready, c)) {
    // Under the rule a call the driver would not see takes no time.
    wram[kCommand] = 0;
    // Zeroed so that a caller reading host->call does not take the previous post's cost for this
    // one.
    s->lastPriced = 0;
    s->lastFromCallPoint = 0;
    s->lastNmis = 0;
    s->lastPolls = 0;
    return ready && ((c >= 0x30 && c <= 0x3F) || c == 0x71) ? -1 : 0;
  }
  if (QvEnvSet(&g_sndPostsSw) && ready && wram[kCommand] != 0) {
    printf("sndpost f%d cmd=%02X p1=%02X p2=%02X p3=%02X\n", QvSoundPostGameFrame(), wram[kCommand],
           wram[kCommand + 1], wram[kCommand + 2], wram[kCommand + 3]);
    fflush(stdout);
  }
  if (QvAudioPortTrace())
    QvNote("porttrace JSL cmd=%02X %02X mode=%d rule=%d off=%d nmioff=%d\n", c, wram[kCommand + 1], s->callMode,
           QvAudioRuleOn(), s->ruleOff, s->nmiOff);

  // Taken before the timeline starts, since QvAudioTimelineEnd is given the level from before the
  // call.
  uint32_t fill = host->fifoFill;
  int ruled = QvAudioTimelineStartRule(s, host->carry);
  if (!ruled) QvAudioTimelineStart(s->callMode, s->startLine);
  // A ready post of command 0x18 starts with 172 + 380 = 552 cycles under the rule, and 606
  // without it.
  Charge(QvAudioPostCost(ready, wram[kCommand]) + 380 + (ruled ? 0 : 54));

  int result = 0;
  uint8_t sent[4] = {wram[kCommand], wram[kCommand + 1], wram[kCommand + 2], wram[kCommand + 3]};
  if (ready) {
    // Kept aside because the loop's first step overwrites the command byte that selects the table
    // row.
    uint8_t first = wram[kCommand];
    if (first >= 0x30 && first <= 0x3F && TablePresent(host)) {
      for (int k = 0; k < 4; k++) wram[kCommand + uint32_t(k)] = TableByte(host, first, k);
      Charge(QvAudioPostCost(1, wram[kCommand]) + 236);
    }
    // Taken again after the expansion, so the rule trace shows the command that was dispatched and
    // not the table number.
    memcpy(sent, wram + kCommand, 4);
    result = Dispatch(host, wram);
  }
  QvAudioTimelineWaitEnter();
  // Done whether or not the driver was ready, so a command refused for that reason is dropped and
  // not retried.
  wram[kCommand] = 0;
  Charge(304);
  QvAudioTimelineWaitLeave();

  QvAudioTimelineCatchUp();
  if (host->sideMode == 2) LockstepNote(host);
  QvAudioTimelineEnd(s, &host->carry, &host->fifoFill, fill);

  const QvAudioTimeline* tl = QvAudioTimelineGet();
  if (QvEnvSet(&g_ldTraceSw)) LoadTrace();
  if (ruled && QvEnvSet(&g_ruleTraceSw))
    QvNote("[ruleaudio] cmd=%02X %02X %02X %02X from %ld master past the vblank (asked %ld): %lld master, %d NMI(s) "
           "crossed, returns on line %d h %d, %ld polls\n",
           sent[0], sent[1], sent[2], sent[3], long(s->actualStart), long(s->callPoint), (long long)tl->clock,
           tl->nmis, tl->line, tl->h, long(tl->polls));

  QvApuTapePostTrace(QvApuTapeGet()->state == 1 ? QvSoundPostGameFrame() : 0, c, tl->clock, tl->nmis, tl->apuRun);
  int32_t tapeNmis = 0;
  int64_t tapeMaster = 0;
  QvApuTapeCallTake(&tapeNmis, &tapeMaster);
  // The tape's share is taken out with a floor of 0; the cycle count below is unsigned and would
  // wrap without its comparison.
  s->lastNmis = s->lastNmis > tapeNmis ? s->lastNmis - tapeNmis : 0;
  s->lastFromCallPoint = int64_t(s->lastFromCallPoint) > tapeMaster ? s->lastFromCallPoint - uint64_t(tapeMaster) : 0;

  // A post that crossed no NMI is never biased, and one that did keeps at least 1: 2 with a bias
  // of -5 becomes 1.
  if (s->lastNmis > 0) {
    int32_t bias = QvCostBiasLookup("snd");
    if (bias != 0) {
      int32_t old = s->lastNmis;
      int32_t biased = old + bias;
      s->lastNmis = biased < 1 ? 1 : biased;
      printf("costbias: snd f%d %d -> %d\n", QvSoundPostGameFrame(), old, s->lastNmis);
      fflush(stdout);
    }
  }
  return result;
}

int QvAudioWaitAnswer(QvAudioHost* host, int32_t* nmis) {
  if (nmis) *nmis = 0;
  if (!host || !host->uploaded) return 0;
  uint32_t fill = host->fifoFill;
  QvAudioTimelineStart(host->call.callMode, host->call.startLine);
  QvAudioTimelineWaitEnter();
  int answered = 0;
  for (int n = 0; n < 200000; n++) {
    Charge(36);
    // Only the low four bits count as an answer: 0x01 ends the wait, 0x10 does not.
    if ((QvAudioPortReadSynced(host, 3) & 0x0F) != 0) {
      Charge(12);
      answered = 1;
      break;
    }
    Charge(18);
  }
  QvAudioTimelineWaitLeave();
  QvAudioTimelineEnd(&host->call, &host->carry, &host->fifoFill, fill);
  // Set after a timeout too, so the caller learns the time spent even when the result is 0.
  if (nmis) *nmis = host->call.lastNmis;
  return answered;
}

void QvSoundPostTestReset() {
  g_hooks = QvSoundPostHooks{};
  g_saidFrame = 0;
  QvEnvForget(&g_sndPostsSw);
  QvEnvForget(&g_songLoadSw);
  QvEnvForget(&g_ldTraceSw);
  QvEnvForget(&g_ruleTraceSw);
}
