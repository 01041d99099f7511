#include "audio/apu_tape.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "audio/audio_host.h"
#include "audio/cpu_timeline.h"
#include "audio/sound_post.h"
#include "base/env_switch.h"
#include "base/note.h"

static QvApuTape g_tape;
static QvEnvSwitch g_pathSw{"QV_APUTAPE"};
static QvEnvSwitch g_watchSw{"QV_APUTAPE_WATCH"};
static QvEnvSwitch g_traceSw{"QV_APUTAPE_TRACE"};
static int g_reportRegistered = 0;

// A late store (or an early one) of port 0 further off than this is traced,
// and a console resend comes at most this long after the group it repeats.
static constexpr int64_t kNear = 4000;

const QvApuTape* QvApuTapeGet() { return &g_tape; }

static int Remaining() { return g_tape.state == 1 && g_tape.next < g_tape.count; }

// The timeline is told whether the tape drives the timing (loaded, not only
// watched, stores left) and whether its last store came late.
static void TellTimeline(int late) { QvAudioTimelineTapeSet(Remaining() && !g_tape.watch, late); }

static int Push(const QvApuTapeEntry& e) {
  if (g_tape.count == g_tape.capacity) {
    int64_t cap = g_tape.capacity ? g_tape.capacity * 2 : 65536;
    void* p = realloc(g_tape.entries, size_t(cap) * sizeof(QvApuTapeEntry));
    if (!p) return 0;
    g_tape.entries = static_cast<QvApuTapeEntry*>(p);
    g_tape.capacity = cap;
  }
  g_tape.entries[g_tape.count++] = e;
  return 1;
}

static void ReportAtExit() { QvApuTapeReport(); }

int QvApuTapeLoad() {
  if (g_tape.state != 0) return g_tape.state == 1;
  g_tape.state = 2;
  const char* path = QvEnvValue(&g_pathSw);
  FILE* f = path && *path ? fopen(path, "r") : nullptr;
  if (!f) return 0;
  unsigned port = 0, byte = 0;
  unsigned long long cycle = 0;
  while (fscanf(f, "%u %x %llu", &port, &byte, &cycle) == 3) {
    if (!Push(QvApuTapeEntry{uint8_t(port), uint8_t(byte), uint32_t(cycle)})) break;
  }
  fclose(f);
  if (g_tape.count > 0) {
    g_tape.state = 1;
    if (!g_reportRegistered) {
      g_reportRegistered = 1;
      atexit(ReportAtExit);
    }
    g_tape.watch = QvEnvSet(&g_watchSw);
    TellTimeline(0);
  }
  QvNote("aputape: %ld store(s) from %s\n", long(g_tape.count), path);
  return g_tape.state == 1;
}

static const QvApuTapeEntry& E(int64_t k) { return g_tape.entries[k]; }

static int Same(int64_t a, int64_t b) { return E(a).port == E(b).port && E(a).byte == E(b).byte; }

// Four entries for ports 3, 2, 1, 0 in that order: the game's port command.
static int Group(int64_t g) {
  if (g < 0 || g + 3 >= g_tape.count) return 0;
  for (int k = 0; k < 4; k++)
    if (E(g + k).port != 3 - k) return 0;
  return 1;
}

static int Differs(int64_t i, int port, uint8_t byte) { return E(i).port != port || E(i).byte != byte; }

// The console resent the group before g: entries g..g+3 repeat g-4..g-1
// shortly after them, and the group after the resend begins like the current
// group's stores so far.
static int CartridgeResentAt(int64_t g, int made) {
  if (g < 4 || g + 8 >= g_tape.count || !Group(g - 4)) return 0;
  for (int k = 0; k < 4; k++)
    if (!Same(g + k, g - 4 + k)) return 0;
  if (int64_t(E(g).apuCycle) - int64_t(E(g - 1).apuCycle) >= kNear) return 0;
  for (int k = 0; k < made; k++)
    if (!Same(g + 4 + k, g + k)) return 0;
  return 1;
}

// The tape's wait moves the clock without CPU work and discards the stolen
// cycles and a pending IRQ it passed: that is the timeline's move of a late
// tape outside any wait, so the waits in progress are left for its length.
static void StepDiscarding(int64_t master, int late) {
  int32_t depth = QvAudioTimelineGet()->waitDepth;
  for (int k = 0; k < depth; k++) QvAudioTimelineWaitLeave();
  QvAudioTimelineTapeSet(1, 1);
  QvAudioTimelineAdvance(master);
  TellTimeline(late);
  for (int k = 0; k < depth; k++) QvAudioTimelineWaitEnter();
}

void QvAudioTapeCheck(QvAudioHost* host, int port, uint8_t byte) {
  if (!Remaining()) return;
  if (g_tape.skip > 0) {
    int64_t at = g_tape.next - g_tape.skip;
    if (at >= 0 && E(at).port == port && E(at).byte == byte) {
      g_tape.skip--;
      return;
    }
    g_tape.skip = 0;
  }
  int64_t i = g_tape.next;
  if (Differs(i, port, byte)) {
    if (port == 3) {
      if (i >= 4 && Group(i - 4) && E(i - 4).byte == byte) {
        // The native side resends the group it just made.
        g_tape.resendPort++;
        g_tape.skip = 3;
        return;
      }
    } else if (port >= 0 && port < 3) {
      int64_t g = i - (3 - port);
      int ok = g >= 4 && Group(g - 4) && E(i - 4).port == port && E(i - 4).byte == byte;
      for (int k = 0; ok && k < 3 - port; k++) ok = Same(g - 4 + k, g + k);
      if (ok) {
        // The native side went back to resend the previous group.
        g_tape.next = g;
        g_tape.skip = port;
        g_tape.resendPort++;
        return;
      }
    }
  }
  int made = port >= 0 && port <= 3 ? 3 - port : 0;
  // Passes look where the current group began (i - back); after a resend was
  // found the next pass keeps the same rule, so a group the console resent
  // again is found at the same place in the group.
  int back = made;
  for (int pass = 0; pass < 64 && Differs(i, port, byte); pass++) {
    if (CartridgeResentAt(i - back, made)) {
      i += 4;
      g_tape.resendCartridge++;
      continue;
    }
    // A first pass that fails mid-group is tried once more from i itself.
    if (pass == 0 && port < 3 && back != 0) {
      back = 0;
      continue;
    }
    break;
  }
  g_tape.next = i;
  if (E(i).port != port || (E(i).byte != byte && !g_tape.byteTolerant)) {
    QvNote("aputape: MISMATCH at store %ld of %ld: the cartridge's $214%d = %02X, the port's $214%d = %02X -- the tape "
           "is off from here\n",
           long(i), long(g_tape.count), E(i).port, E(i).byte, port, byte);
    g_tape.state = 2;
    g_tape.offByMismatch = 1;
    QvAudioTimelineTapeSet(0, 0);
    return;
  }
  g_tape.next = i + 1;
  const QvAudioTimeline* tl = QvAudioTimelineGet();
  if (!tl->active) {
    TellTimeline(0);
    return;
  }
  int firstOfCall = g_tape.callStores == 0;
  g_tape.callStores++;
  int64_t lead = int64_t(E(i).apuCycle) - int64_t(QvAudioApuCycles(host));
  g_tape.lastLead = int32_t(lead);
  if (g_tape.watch) {
    if (firstOfCall)
      QvNote("aputape: f%d watch $214%d = %02X lead %d APU\n", QvSoundPostGameFrame(), port, byte, int(lead));
    TellTimeline(0);
    return;
  }
  if (QvEnvSet(&g_traceSw)) {
    if (firstOfCall)
      QvNote("aputape: f%d first store $214%d = %02X lead %d APU (line %d h %d)\n", QvSoundPostGameFrame(), port,
             byte, int(lead), tl->line, tl->h);
    if (port == 0 && (lead > kNear || lead < -kNear))
      QvNote("aputape: f%d store %ld $2140 = %02X %s by %d APU cycles (line %d)\n", QvSoundPostGameFrame(), long(i),
             byte, lead > 0 ? "EARLY" : "late", int(lead > 0 ? lead : -lead), tl->line);
  }
  double d = double(lead) - tl->apuOwed;
  if (d < 1 && lead > 0) {
    g_tape.inRun = 1;
    QvAudioRunApu(host, lead);
    g_tape.inRun = 0;
    TellTimeline(0);
  } else if (d >= 1) {
    int64_t master = int64_t(std::llround(d / kQvApuPerMaster));
    int32_t nmisBefore = tl->nmis;
    int64_t clockBefore = tl->clock;
    g_tape.inRun = 1;
    StepDiscarding(master, 0);
    QvAudioTimelineCatchUp();
    g_tape.inRun = 0;
    int64_t waited = tl->clock - clockBefore;
    g_tape.waitedMaster += waited;
    if (firstOfCall) {
      g_tape.tapeNmis += tl->nmis - nmisBefore;
      g_tape.tapeMaster += waited;
    }
  } else if (d <= -1) {
    int64_t late = int64_t(-d);
    g_tape.lateCount++;
    g_tape.lateSum += late;
    if (late > g_tape.lateMax) g_tape.lateMax = late;
    g_tape.creditedMaster += int64_t(-d / kQvApuPerMaster);
    TellTimeline(1);
  } else {
    TellTimeline(0);
  }
}

int64_t QvApuTapeBend(QvAudioHost* host, int64_t n) {
  if (!Remaining() || g_tape.watch || QvAudioTimelineGet()->waitDepth > 0) return n;
  int64_t b = int64_t(E(g_tape.next).apuCycle) - (g_tape.inRun ? 0 : 16) - int64_t(QvAudioApuCycles(host));
  int64_t floor0 = b > 0 ? b : 0;
  if (b < n && n - floor0 < 34401) return floor0;
  return n;
}

void QvApuTapeByteTolerance(int on) { g_tape.byteTolerant = on ? 1 : 0; }

void QvApuTapeCallTake(int32_t* nmis, int64_t* master) {
  if (nmis) *nmis = g_tape.tapeNmis;
  if (master) *master = g_tape.tapeMaster;
  g_tape.callStores = 0;
  g_tape.waitedMaster = 0;
  g_tape.creditedMaster = 0;
  g_tape.tapeNmis = 0;
  g_tape.tapeMaster = 0;
}

void QvApuTapePostTrace(int32_t frame, uint8_t command, int64_t clock, int32_t nmis, int64_t apuRun) {
  if (g_tape.state != 1 || !QvEnvSet(&g_traceSw) || nmis <= 0) return;
  if (g_tape.watch) {
    QvNote("aputape: f%d watch JSL cmd=%02X ends with lead %d APU (%d NMIs)\n", frame, command, g_tape.lastLead, nmis);
    return;
  }
  QvNote("aputape: f%d JSL cmd=%02X clk %lld master (%d NMIs), SPC ran %ld APU = %.0f master; waited %lld, credited "
         "%lld\n",
         frame, command, (long long)clock, nmis, long(apuRun), double(apuRun) / kQvApuPerMaster,
         (long long)g_tape.waitedMaster, (long long)g_tape.creditedMaster);
}

void QvApuTapeReport() {
  if (g_tape.count == 0) return;
  double mean = g_tape.lateCount ? double(g_tape.lateSum) / double(g_tape.lateCount) : 0.0;
  QvNote("aputape: %ld of %ld store(s) made, %ld late (max %ld, mean %.1f APU cycles), a counted poll's resend on one "
         "side only: the cartridge %ld, the port %ld%s\n",
         long(g_tape.next), long(g_tape.count), long(g_tape.lateCount), long(g_tape.lateMax), mean,
         long(g_tape.resendCartridge), long(g_tape.resendPort), g_tape.offByMismatch ? " -- OFF after a mismatch" : "");
}

void QvApuTapeTestReset() {
  free(g_tape.entries);
  g_tape = QvApuTape{};
  QvEnvForget(&g_pathSw);
  QvEnvForget(&g_watchSw);
  QvEnvForget(&g_traceSw);
  QvAudioTimelineTapeSet(0, 0);
}
