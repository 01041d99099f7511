// The game-side sound posts: every mode's code writes a command and its
// parameters into the work RAM's sound mailbox and calls the sound routine
// (C7/0004, QvAudioPost). Here are the posting routines of the field, battle,
// menu, naming, overworld and cut-scene code, the menu effects' throttle
// ($0D76), the hook functions handed to the field and battle engines, and the
// seeding of the work RAM's sound area as the driver upload leaves it.
//
// Work RAM is a 128 KB image ($7E then $7F); the posts that take one do
// nothing without it.
#pragma once

#include <cstdint>

struct QvAudioHost;
struct QvFieldState;
struct QvFieldSoundHooks;
struct QvWram;

// $7E:1E00-$7E:1E05 of the image.
struct QvSoundMailbox {
  uint8_t command;    // $1E00, cleared by the post
  uint8_t param[3];   // $1E01-$1E03
  uint8_t spare;      // $1E04
  uint8_t ready;      // $1E05: bit 7 the driver is ready ($E0 after the upload)
};
QvSoundMailbox QvSoundMailboxRead(const uint8_t* wram);

// The menu and naming effects' counters, for the run driver's summaries.
struct QvSoundPostStats {
  long rowEvents;      // menu row changes (command $18 asked)
  long rowPosts;       // of those, posted
  long menuEvents;     // menu-screen effects asked
  long menuPosts;
  long menuSilent;
  int32_t menuAny;     // any menu-screen event occurred
  long nameEvents;     // naming-screen effects asked
  long namePosts;
  long nameSilent;
  int32_t nameAny;
  long fieldPosts;     // door and chest effects
};
const QvSoundPostStats* QvSoundPostStatsGet();

// ---- Process-wide values the run driver sets ----
// The program-wide host (null: every post only writes the mailbox).
void QvSoundHostSet(QvAudioHost* host);
QvAudioHost* QvSoundHostGet();
// The field's IRQ line for the current frame (211, or -1).
void QvSoundFieldIrqLineSet(int32_t line);
int32_t QvSoundFieldIrqLine();
// The start line of event-script posts during a load's catch-up (-1 none).
void QvSoundCatchUpLineSet(int32_t line);

// Flags of the run that live above the sound side, asked at each post; the
// sound start-up installs them and the shutdown takes them back. An empty
// slot answers 0.
struct QvSoundMailboxHooks {
  void* user;
  int (*frameTiming)(void* user);    // the sound-call timing of the frame is on
  int (*paced)(void* user);          // the run is paced
  int (*soundInstant)(void* user);   // sound uploads are instant
  int (*syncFree)(void* user);       // free sync
};
void QvSoundMailboxHooksSet(const QvSoundMailboxHooks* hooks);

// ---- Posts ----
// QvAudioPost through the program-wide host; 0 without one.
int QvSoundPost(uint8_t* wram);
// The same for a caller that waits on the driver's time: the NMIs the post
// crossed when that time is modelled (lockstep, paced or frame-timed, uploads
// not instant), else 0. hdma: the field's window-table load is charged over
// the call (frame-timed runs only) and cleared after it.
int32_t QvSoundPostCounted(uint8_t* wram, int hdma);
// The field and battle glue's post; name is the game routine it stands for
// ("C0/1BCE"), for traces only.
// Each priced post adds the frames its upload waits crossed to the
// program-wide upload frame counter, which the battle glue reads and clears.
int QvSoundPostPriced(QvAudioHost* host, uint8_t* wram, const char* name, int vblank);
int32_t QvSoundUploadFrames();
void QvSoundUploadFramesClear();
// The counter's other writer: a test's recording host adds its own frames.
void QvSoundUploadFramesAdd(int32_t frames);
// The battle music's post; the NMIs it crossed when priced, else 0.
int32_t QvSoundBattleMusic(QvAudioHost* host, QvFieldState* s);
// The menu cursor effect: 1 posted, 0 throttled by $0D76.
int QvSoundMenuCmd18(uint8_t* wram, uint8_t id);
// The unthrottled effect; clears the throttle.
void QvSoundMenuCmd19(uint8_t* wram, uint8_t id, const char* menu);
void QvSoundMenuScreenSfx(uint8_t* wram, uint8_t id, const char* menu);
void QvSoundMenuScreenSilent(const char* menu);
void QvSoundNameScreenSfx(uint8_t* wram, uint8_t id, const char* name);
void QvSoundNameScreenSilent(const char* name);
// C0/1B90: command $19 with the effect id at idAddress (0x7E01FC "door",
// 0x7E01FB "chest") and the pan of the object in $0197. QvAudioPost's
// result, 0 without a host.
int QvSoundFieldEffect(uint8_t* wram, uint32_t idAddress, const char* name);
// The shape of the field's door and chest slot (user unused).
int32_t QvSoundFieldCmd19Post(void* user, QvWram* w, uint32_t idAddress, const char* name);
// C2/E694: command $F3 with the stereo bit of $2990.
void QvSoundStereoSet(uint8_t* wram);
// C2/8096: the five posts of a menu's start.
void QvSoundMenuPrelude(uint8_t* wram, const char* menu);
void QvSoundMenuRunSide(int after);
// 1 while the driver still shows a non-zero port 1 (timed runs only).
int QvSoundDriverBusy();

// ---- Hooks for the field and battle engines (context: the audio host) ----
void QvSoundHookRunFrame(void* host);
int32_t QvSoundHookReadPort(void* host, int32_t port);
int QvSoundHookPost(void* host, uint8_t* wram);
int32_t QvSoundHookPostAt(void* host, uint8_t* wram, int32_t line, int vblank);
// NMIs x 1,024 + return line; -1 without a host or image.
int32_t QvSoundHookVmPost(void* host, QvWram* w, int32_t line, int32_t unused);
int32_t QvSoundHookSongReply(void* host, QvWram* w, uint8_t out[2]);
int QvSoundHookVoices(void* host);

// The field engine's record over a host.
QvFieldSoundHooks QvSoundFieldHooksMake(QvAudioHost* host);
// The battle engine's sound operations; the timed slots are filled only with
// frameTiming on.
struct QvSoundBattleHooks {
  void* context;
  int (*post)(void* host, uint8_t* wram);
  int (*voices)(void* host);
  int32_t (*postAt)(void* host, uint8_t* wram, int32_t line, int vblank);
  void (*runFrame)(void* host);
  int32_t (*readPort)(void* host, int32_t port);
};
QvSoundBattleHooks QvSoundBattleHooksMake(QvAudioHost* host, int frameTiming);

// $1E00-$1EFF as the driver upload leaves them.
void QvAudioSeedWram(const QvAudioHost* host, uint8_t* wram);

void QvSoundMailboxTestReset();
