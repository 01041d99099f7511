/*
 * Writes sound commands into the mailbox bytes at $1E00 and has QvAudioPost carry them out, then
 * reports the cost in crossed NMIs where the run models the driver's time. The menu, naming and
 * field routines post through the program-wide host, while the battle routines and the engine
 * hooks take a host as an argument. Timing settings go onto the host's call record just before a
 * post, and the IRQ, vblank and window-table ones are put back right after, so that order must
 * hold. The flags asked through the installed hooks decide which settings and which counts apply.
 */
#include "audio/sound_mailbox.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "audio/audio_host.h"
#include "audio/cpu_timeline.h"
#include "audio/song_load.h"
#include "audio/sound_post.h"
#include "base/env_switch.h"
#include "base/note.h"
#include "field/field_sound_hooks.h"
#include "field/field_state.h"
#include "field/wram.h"

// Only the pointer is kept; nothing here creates or frees the host, so its owner must set this
// back to null before destroying it.
static QvAudioHost* g_host = nullptr;
static int32_t g_fieldIrqLine = -1;
// Any value from 0 up replaces the line a caller passes to QvSoundHookVmPost; -1 leaves the
// caller's line in force.
static int32_t g_catchUpLine = -1;
// Carries the NMI count out of QvSoundPostPriced, whose own result is that of the post, to
// QvSoundBattleMusic, which clears it first and returns it at the end.
static int32_t g_battleMusicTotal = 0;
static int32_t g_uploadFrames = 0;
static QvSoundPostStats g_stats{};
static QvSoundMailboxHooks g_hooks{};

static QvEnvSwitch g_sndTraceSw{"QV_SNDTRACE"};
static QvEnvSwitch g_battleLineSw{"QV_BATTLESND_LINE"};
static QvEnvSwitch g_lockstepSw{"QV_AUDIO_LOCKSTEP"};
static QvEnvSwitch g_nmiHoldSw{"QV_ORACLE_NMION_HOLD"};
static QvEnvSwitch g_menuSfxSw{"QV_MENUSFX"};
static QvEnvSwitch g_fieldSfxSw{"QV_FIELDSFX"};

// Bytes of the image by their console address; outside it reads 0 and
// writes are dropped.
static uint8_t Rd(const uint8_t* wram, uint32_t addr) {
  // The lower bound is tested before the subtraction, since an address below the base would wrap
  // to a huge unsigned index.
  return addr >= kQvWramBase && addr < kQvWramEnd ? wram[addr - kQvWramBase] : 0;
}
static void Wr(uint8_t* wram, uint32_t addr, uint8_t value) {
  if (addr >= kQvWramBase && addr < kQvWramEnd) wram[addr - kQvWramBase] = value;
}
// Low byte first, as the console stores words: 0x5800 puts 00 at addr and 58 at addr + 1. Each
// half is bounds-checked by itself.
static void Wr16(uint8_t* wram, uint32_t addr, uint16_t value) {
  Wr(wram, addr, uint8_t(value));
  Wr(wram, addr + 1, uint8_t(value >> 8));
}

// A slot the run left empty (no run: a test's own set-up) answers off.
static int Slot(int (*fn)(void*)) { return fn ? fn(g_hooks.user) : 0; }
static int FrameTiming() { return Slot(g_hooks.frameTiming); }
static int Paced() { return Slot(g_hooks.paced); }
static int SoundInstant() { return Slot(g_hooks.soundInstant); }
static int SyncFree() { return Slot(g_hooks.syncFree); }

// The timed runs in which the driver's own time is modelled.
static int DriverTimed() { return (QvEnvOn(&g_lockstepSw) || Paced() || FrameTiming()) && !SoundInstant(); }

static void Out(const char* fmt, const char* a, uint8_t id, const char* b) {
  printf(fmt, a, id, b);
  fflush(stdout);
}

QvSoundMailbox QvSoundMailboxRead(const uint8_t* wram) {
  QvSoundMailbox m{};
  if (!wram) return m;
  m.command = Rd(wram, 0x7E1E00);
  for (int k = 0; k < 3; ++k) m.param[k] = Rd(wram, 0x7E1E01 + k);
  m.spare = Rd(wram, 0x7E1E04);
  m.ready = Rd(wram, 0x7E1E05);
  return m;
}

const QvSoundPostStats* QvSoundPostStatsGet() { return &g_stats; }

void QvSoundHostSet(QvAudioHost* host) { g_host = host; }
QvAudioHost* QvSoundHostGet() { return g_host; }
void QvSoundFieldIrqLineSet(int32_t line) { g_fieldIrqLine = line; }
int32_t QvSoundFieldIrqLine() { return g_fieldIrqLine; }
void QvSoundCatchUpLineSet(int32_t line) { g_catchUpLine = line; }

void QvSoundMailboxHooksSet(const QvSoundMailboxHooks* hooks) {
  // The record is copied, so the caller's struct may go away, but whatever its user pointer names
  // must outlive the installation. Null empties the slots, and Slot then answers 0 for each.
  g_hooks = hooks ? *hooks : QvSoundMailboxHooks{};
}

// ---- Posts ----

int QvSoundPost(uint8_t* wram) {
  if (!g_host || !wram) return 0;
  return QvAudioPost(g_host, wram);
}

int32_t QvSoundPostCounted(uint8_t* wram, int hdma) {
  if (!g_host || !wram) return 0;
  // The window table is charged only in frame-timed runs, and the same flag guards the clearing
  // below, so the pair stays matched.
  const int charge = hdma && FrameTiming();
  if (charge) QvAudioSetHdma(&g_host->call, wram, 1, 0, 1, -1);
  QvAudioPost(g_host, wram);
  int32_t nmis = 0;
  QvAudioLastCost(&g_host->call, &nmis, nullptr, nullptr);
  // Without this the next post on the host would still be charged for the window table.
  if (charge) QvAudioSetHdma(&g_host->call, nullptr, 0, 0, 0, -1);
  // The post is made either way; an untimed run just reports 0, so the caller has nothing to wait
  // for.
  return DriverTimed() ? nmis : 0;
}

int QvSoundPostPriced(QvAudioHost* host, uint8_t* wram, const char* name, int vblank) {
  if (!wram) return 0;
  // Traced before the host test, so a run without a host still shows what was written, with
  // sink=0.
  if (QvEnvOn(&g_sndTraceSw))
    QvNote("[snd] field f%d %s cmd=%02X p1=%02X p2=%02X p3=%02X sink=%d\n", QvSoundPostGameFrame(), name,
           Rd(wram, 0x7E1E00), Rd(wram, 0x7E1E01), Rd(wram, 0x7E1E02), Rd(wram, 0x7E1E03), host ? 1 : 0);
  if (!host) return 0;
  // LONG_MIN stands for an unset switch, which leaves 0 and negative lines usable as overrides.
  // The override replaces a start line the caller has already set, such as the 142 of
  // QvSoundBattleMusic.
  const long line = QvEnvLong(&g_battleLineSw, LONG_MIN);
  if (line != LONG_MIN) QvAudioSetStartLine(&host->call, int(line));
  int result;
  if (FrameTiming()) {
    QvAudioSetVblankTiming(&host->call, vblank ? 4224 : 0, 0);
    QvAudioSetIrqLine(&host->call, 211);
    result = QvAudioPost(host, wram);
    // Back to the values QvSoundHookPostAt also restores, so this call's vblank choice does not
    // leak into the next post.
    QvAudioSetVblankTiming(&host->call, 4224, 4224);
    QvAudioSetIrqLine(&host->call, -1);
  } else {
    result = QvAudioPost(host, wram);
  }
  int32_t nmis = 0;
  uint32_t returnLine = 0;
  const uint64_t priced = QvAudioLastCost(&host->call, &nmis, &returnLine, nullptr);
  // Narrower than DriverTimed: lockstep must be on together with pacing or frame timing. With
  // frame timing alone the battle total stays 0, while the upload counter on the next line still
  // grows.
  if (QvEnvOn(&g_lockstepSw) && (Paced() || FrameTiming()) && !SoundInstant()) g_battleMusicTotal += nmis;
  QvSoundUploadFramesAdd(nmis);
  if (QvEnvOn(&g_sndTraceSw))
    QvNote("[snd] field %s priced: %lld master cycles, %d NMI(s) crossed, returns on line %d\n", name,
           (long long)priced, nmis, int(returnLine));
  return result;
}

int32_t QvSoundUploadFrames() { return g_uploadFrames; }
void QvSoundUploadFramesClear() { g_uploadFrames = 0; }
void QvSoundUploadFramesAdd(int32_t frames) {
  // Saturates instead of overflowing: with the counter at INT32_MAX - 2, adding 5 gives INT32_MAX.
  // Zero and negative amounts are ignored, so the counter never drops below 0 and the subtraction
  // cannot overflow.
  if (frames > 0) g_uploadFrames = frames > INT32_MAX - g_uploadFrames ? INT32_MAX : g_uploadFrames + frames;
}

// C0/1BCE and C0/1BDF: the battle's song, or the stereo/mono switch.
int32_t QvSoundBattleMusic(QvAudioHost* host, QvFieldState* s) {
  // Cleared ahead of the early return, so a call without a state answers 0 and not the previous
  // battle's total.
  g_battleMusicTotal = 0;
  if (!s || !s->wram) return 0;
  if (host) {
    QvAudioSetStartLine(&host->call, 142);
    const char* hold = QvEnvValue(&g_nmiHoldSw);
    // Call mode 1 is the default; only a switch value starting with '0' leaves the host's mode as
    // it was.
    if (!(hold && hold[0] == '0')) QvAudioSetCallMode(&host->call, 1);
  }
  uint8_t* wram = QvWramBytes(s->wram);
  const char* name;
  // Bit 6 of $2A1F picks the stereo/mono command, and the song number in $01FA is then not read.
  if (Rd(wram, 0x7E2A1F) & 0x40) {
    Wr(wram, 0x7E1E00, 0x70);
    Wr(wram, 0x7E1E01, 1);
    name = "C0/1BDF";
  } else {
    Wr(wram, 0x7E1E00, 0x14);
    Wr(wram, 0x7E1E01, Rd(wram, 0x7E01FA));  // the battle's song
    Wr(wram, 0x7E1E10, 0xFF);                // the wanted effect set
    name = "C0/1BCE";
  }
  QvSoundPostPriced(host, wram, name, 1);
  return g_battleMusicTotal;
}

// The throttled cursor effect.
int QvSoundMenuCmd18(uint8_t* wram, uint8_t id) {
  if (!wram) return 0;
  // Counted before the throttle test, so rowEvents minus rowPosts is the number of throttled
  // requests.
  ++g_stats.rowEvents;
  Wr(wram, 0x7E1E00, 0x18);
  Wr(wram, 0x7E1E01, id);
  if (Rd(wram, 0x7E0D76) != 0) return 0;  // the command stays written, not posted
  // Further calls are refused until $0D76 is 0 again. This code does not count it down;
  // QvSoundMenuCmd19 is the one routine here that clears it.
  Wr(wram, 0x7E0D76, 3);
  Wr(wram, 0x7E1E02, 0x80);  // centre pan
  QvSoundPost(wram);
  ++g_stats.rowPosts;
  if (QvEnvOn(&g_menuSfxSw)) {
    printf("menusfx: cmd=18 id=%02X pan=80 posted (throttle $0D76 -> 3)\n", id);
    fflush(stdout);
  }
  return 1;
}

// C2/EAF9: the unthrottled effect clears the throttle.
void QvSoundMenuCmd19(uint8_t* wram, uint8_t id, const char* menu) {
  if (!wram) return;
  ++g_stats.menuEvents;
  g_stats.menuAny = 1;
  // With the throttle at 0, a cursor effect asked right after this one is posted at once.
  Wr(wram, 0x7E0D76, 0);
  Wr(wram, 0x7E1E00, 0x19);
  Wr(wram, 0x7E1E01, id);
  Wr(wram, 0x7E1E02, 0x80);
  QvSoundPost(wram);
  ++g_stats.menuPosts;
  if (QvEnvOn(&g_menuSfxSw)) {
    printf("menusfx-menu: %s -> cmd=19 id=%02X pan=80 posted (C2/EAF9, throttle cleared)\n", menu, id);
    fflush(stdout);
  }
}

void QvSoundMenuScreenSfx(uint8_t* wram, uint8_t id, const char* menu) {
  if (!wram) return;
  ++g_stats.menuEvents;
  g_stats.menuAny = 1;
  // The call also raises rowEvents, and rowPosts when it posts, so one menu-screen effect shows up
  // in both the row and the menu counters.
  const int posted = QvSoundMenuCmd18(wram, id);
  if (posted) ++g_stats.menuPosts;
  if (QvEnvOn(&g_menuSfxSw))
    Out("menusfx-menu: %s -> cmd=18 id=%02X pan=80 %s\n", menu, id, posted ? "posted" : "THROTTLED");
}

void QvSoundMenuScreenSilent(const char* menu) {
  ++g_stats.menuSilent;
  g_stats.menuAny = 1;
  if (QvEnvOn(&g_menuSfxSw)) {
    printf("menusfx-menu: %s -> SILENT (no post)\n", menu);
    fflush(stdout);
  }
}

void QvSoundNameScreenSfx(uint8_t* wram, uint8_t id, const char* name) {
  if (!wram) return;
  ++g_stats.nameEvents;
  g_stats.nameAny = 1;
  // Shares $0D76 with the menu cursor, so a menu effect just posted can throttle a naming effect.
  const int posted = QvSoundMenuCmd18(wram, id);
  if (posted) ++g_stats.namePosts;
  if (QvEnvOn(&g_menuSfxSw)) Out("namesfx: %s -> cmd=18 id=%02X pan=80 %s\n", name, id, posted ? "posted" : "THROTTLED");
}

void QvSoundNameScreenSilent(const char* name) {
  ++g_stats.nameSilent;
  g_stats.nameAny = 1;
  if (QvEnvOn(&g_menuSfxSw)) {
    printf("namesfx: %s -> SILENT (no post)\n", name);
    fflush(stdout);
  }
}

// C0/1B90: the door and chest effects, panned by the object that caused them.
int QvSoundFieldEffect(uint8_t* wram, uint32_t idAddress, const char* name) {
  if (!wram) return 0;
  const uint8_t id = Rd(wram, idAddress);
  // The byte in $0197 is an offset into the pan bytes from $0A00: a value of 0x12 takes the pan
  // from $0A12.
  const uint8_t pan = Rd(wram, 0x7E0A00 + Rd(wram, 0x7E0197));
  Wr(wram, 0x7E1E01, id);
  Wr(wram, 0x7E1E02, pan);
  Wr(wram, 0x7E1E00, 0x19);
  const int result = QvSoundPost(wram);
  ++g_stats.fieldPosts;
  if (QvEnvOn(&g_fieldSfxSw)) {
    printf("fieldsfx: %s -> cmd=19 id=%02X pan=%02X posted (C0/1B90, unthrottled)\n", name, id, pan);
    fflush(stdout);
  }
  return result;
}

int32_t QvSoundFieldCmd19Post(void*, QvWram* w, uint32_t idAddress, const char* name) {
  return w ? QvSoundFieldEffect(QvWramBytes(w), idAddress, name) : 0;
}

// C2/E694
void QvSoundStereoSet(uint8_t* wram) {
  if (!wram) return;
  // The bit is passed on in place, so the parameter is 0x00 or 0x08, not 0 or 1.
  const uint8_t mode = Rd(wram, 0x7E2990) & 0x08;  // the configuration's stereo bit
  Wr(wram, 0x7E1E00, 0xF3);
  Wr(wram, 0x7E1E01, mode);
  QvSoundPost(wram);
  if (QvEnvOn(&g_menuSfxSw)) {
    printf("menusfx-loader: stereo -> cmd=F3 param=%02X (C2/E694)\n", mode);
    fflush(stdout);
  }
}

// The caller fills in the parameters first. The command has to be written for every post because
// QvAudioPost clears $1E00 when it is done.
static void PreludePost(uint8_t* wram, uint8_t command) {
  Wr(wram, 0x7E1E00, command);
  QvSoundPost(wram);
  ++g_stats.menuEvents;
  ++g_stats.menuPosts;
  g_stats.menuAny = 1;
}

// C2/8096
void QvSoundMenuPrelude(uint8_t* wram, const char* menu) {
  if (!wram) return;
  // Time is run on the host before the first of the five posts and again after the last, in the
  // runs QvSoundMenuRunSide admits.
  QvSoundMenuRunSide(0);
  Wr(wram, 0x7E1E01, 0x00);
  PreludePost(wram, 0x70);
  Wr(wram, 0x7E1E01, 0xFF);
  Wr(wram, 0x7E1E02, 0x80);
  PreludePost(wram, 0x18);
  // Reuses the FF and 80 written for command $18, since a port command leaves the parameter bytes
  // alone. Commands $82 and $83 share their pair in the same way.
  PreludePost(wram, 0x19);
  Wr(wram, 0x7E1E01, 0x01);
  Wr(wram, 0x7E1E02, 0xFF);
  PreludePost(wram, 0x82);
  PreludePost(wram, 0x83);
  QvSoundMenuRunSide(1);
  if (QvEnvOn(&g_menuSfxSw)) {
    printf("menusfx-menu: %s prelude 5 -> 70/00, 18/FF, 19/FF, 82/01, 83/01 (C2/8096, unthrottled)\n", menu);
    fflush(stdout);
  }
}

void QvSoundMenuRunSide(int after) {
  // Time is added only where frames are timed, sync is not free and uploads are not instant;
  // elsewhere the call does nothing.
  if (!g_host || !FrameTiming() || SyncFree() || SoundInstant()) return;
  if (after)
    QvAudioRunFrame(g_host);
  else
    QvAudioRunMaster(g_host, 263500);
}

int QvSoundDriverBusy() {
  // An untimed run is never busy, so a caller that waits for 0 goes on at once.
  if (!g_host || !DriverTimed()) return 0;
  uint8_t out[4];
  QvAudioReadPorts(g_host, nullptr, out);
  return out[1] != 0 ? 1 : 0;
}

// ---- Hooks ----

void QvSoundHookRunFrame(void* host) {
  if (host) QvAudioRunFrame(static_cast<QvAudioHost*>(host));
}

int32_t QvSoundHookReadPort(void* host, int32_t port) {
  if (!host) return 0;
  uint8_t out[4];
  QvAudioReadPorts(static_cast<QvAudioHost*>(host), nullptr, out);
  // The mask keeps the index inside the four ports: 5 reads port 1 and -1 reads port 3.
  return out[port & 3];
}

int QvSoundHookPost(void* context, uint8_t* wram) {
  QvAudioHost* host = static_cast<QvAudioHost*>(context);
  if (!host || !wram) return 0;
  const int timed = FrameTiming();
  if (timed) QvAudioSetIrqLine(&host->call, g_fieldIrqLine);
  const int result = QvAudioPost(host, wram);
  // The field's IRQ line holds for this one call; left set, it would also apply to later posts
  // that set none.
  if (timed) QvAudioSetIrqLine(&host->call, -1);
  return result;
}

int32_t QvSoundHookPostAt(void* context, uint8_t* wram, int32_t line, int vblank) {
  QvAudioHost* host = static_cast<QvAudioHost*>(context);
  if (!host || !wram) return 0;
  const int32_t point = line != 0 ? QvAudioLineToMaster(line) : vblank ? 4224 : 0;
  QvAudioSetVblankTiming(&host->call, point, point);
  QvAudioSetIrqLine(&host->call, 211);
  QvAudioPost(host, wram);
  QvAudioSetVblankTiming(&host->call, 4224, 4224);
  QvAudioSetIrqLine(&host->call, -1);
  // Read from the call record after the post. The timing is set here without asking FrameTiming,
  // because QvSoundBattleHooksMake hands this function out only for timed runs.
  return SoundInstant() ? 0 : host->call.lastNmis;
}

int32_t QvSoundHookVmPost(void* context, QvWram* w, int32_t line, int32_t) {
  QvAudioHost* host = static_cast<QvAudioHost*>(context);
  if (!host || !w) return -1;
  uint8_t* wram = QvWramBytes(w);
  // Copied for the trace below, as the post clears the command byte.
  const uint8_t command = Rd(wram, 0x7E1E00), p1 = Rd(wram, 0x7E1E01);
  const int32_t start = g_catchUpLine >= 0 ? g_catchUpLine : line;
  const int timed = FrameTiming();
  if (timed) {
    QvAudioSetIrqLine(&host->call, g_fieldIrqLine);
    QvAudioSetHdmaExtra(&host->call, QvAudioHdmaFrameExtra(wram));
  }
  QvAudioSetStartLine(&host->call, start);
  QvAudioPost(host, wram);
  int32_t nmis = 0;
  uint32_t returnLine = 0;
  QvAudioLastCost(&host->call, &nmis, &returnLine, nullptr);
  if (timed) {
    QvAudioSetIrqLine(&host->call, -1);
    QvAudioSetHdmaExtra(&host->call, 0);
  }
  if (QvEnvOn(&g_sndTraceSw) && command != 0)
    QvNote("[snd] vm f%d cmd=%02X p1=%02X from line %d: %d NMI(s) crossed, returns on line %d\n",
           QvSoundPostGameFrame(), command, p1, start, nmis, int(returnLine));
  if (SoundInstant()) nmis = 0;
  return nmis * 1024 + int32_t(returnLine);
}

int32_t QvSoundHookSongReply(void* context, QvWram* w, uint8_t out[2]) {
  QvAudioHost* host = static_cast<QvAudioHost*>(context);
  if (!host || !w || !out) return 0;
  const uint8_t* wram = QvWramBytes(w);
  // Must be asked while the song command is still in the mailbox, since a post clears $1E00. It
  // answers 0, with out untouched, when the driver is not ready, the command loads no song, or the
  // song number is out of range.
  if (!(Rd(wram, 0x7E1E05) & 0x80)) return 0;
  const uint8_t c = Rd(wram, 0x7E1E00);
  if (c != 0x10 && c != 0x11 && c != 0x14 && c != 0x15) return 0;
  const int32_t song = Rd(wram, 0x7E1E01);
  if (song >= QvAudioSongCount(host)) return 0;
  uint8_t first = 0, second = 0;
  if (!QvAudioSongInfo(host, song, &first, &second)) return 0;
  out[0] = second;  // what the load leaves in $1E02
  out[1] = first;   // and in $1E03
  return 1;
}

int QvSoundHookVoices(void* host) { return host ? QvAudioVoiceCount(static_cast<QvAudioHost*>(host)) : 0; }

static int32_t FieldPost(void* host, QvWram* w, int32_t line, int32_t unused) {
  return QvSoundHookVmPost(host, w, line, unused);
}

QvFieldSoundHooks QvSoundFieldHooksMake(QvAudioHost* host) {
  QvFieldSoundHooks h{};
  h.context = host;
  h.post = FieldPost;
  h.readPort = QvSoundHookReadPort;
  h.songReply = QvSoundHookSongReply;
  return h;
}

QvSoundBattleHooks QvSoundBattleHooksMake(QvAudioHost* host, int frameTiming) {
  QvSoundBattleHooks h{};
  h.context = host;
  h.post = QvSoundHookPost;
  h.voices = QvSoundHookVoices;
  // Without frame timing these three slots stay null, so the battle engine has to test them before
  // calling.
  if (frameTiming) {
    h.postAt = QvSoundHookPostAt;
    h.runFrame = QvSoundHookRunFrame;
    h.readPort = QvSoundHookReadPort;
  }
  return h;
}

void QvAudioSeedWram(const QvAudioHost* host, uint8_t* wram) {
  if (!host || !wram) return;
  // The clearing takes in $1EFF and must come first, because every value stored below lies in this
  // range.
  for (uint32_t a = 0x7E1E00; a <= 0x7E1EFF; ++a) Wr(wram, a, 0);
  // The sum is cut to 16 bits. A destination of 0x4800 and a length of 0x1000 would give 0x5800.
  const uint16_t end = uint16_t(host->blockDestination[2] + host->blockLength[2]);  // driver block 2's end
  Wr16(wram, 0x7E1E60, end);
  Wr16(wram, 0x7E1EF6, end);
  Wr16(wram, 0x7E1EF8, end);
  Wr(wram, 0x7E1EFB, 0xC7);
  Wr(wram, 0x7E1EF0, 5);
  Wr(wram, 0x7E1EF2, 0xC9);
  // Bit 7 is the ready flag; with it clear, QvAudioPost would skip the dispatch and merely clear
  // the command.
  Wr(wram, 0x7E1E05, 0xE0);
}

void QvSoundMailboxTestReset() {
  // The host is dropped, not destroyed.
  g_host = nullptr;
  g_fieldIrqLine = -1;
  g_catchUpLine = -1;
  g_battleMusicTotal = 0;
  g_uploadFrames = 0;
  g_stats = QvSoundPostStats{};
  QvSoundMailboxHooksSet(nullptr);
  QvEnvForget(&g_sndTraceSw);
  QvEnvForget(&g_battleLineSw);
  QvEnvForget(&g_lockstepSw);
  QvEnvForget(&g_nmiHoldSw);
  QvEnvForget(&g_menuSfxSw);
  QvEnvForget(&g_fieldSfxSw);
}
