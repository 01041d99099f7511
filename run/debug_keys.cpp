/*
 * Saves and restores a running game on key presses, acting once per press by comparing each key's
 * level with that of the previous call. The field step writes a numbered state, a latest copy, a
 * log line, pictures and the sound state; the overworld step writes raw memory dumps. Restoring
 * into another location takes two stages: a location load is requested and its number kept in
 * g_restoreLocation, then a later field step finishes once that load has settled. The byte watch
 * shares only the test reset with the keys.
 */
#include "run/debug_keys.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "audio/sound_states.h"
#include "base/env_switch.h"
#include "base/le.h"
#include "base/note.h"
#include "field/field_state.h"
#include "field/location_load.h"
#include "field/state_file.h"
#include "field/wram.h"
#include "host/battery_save.h"
#include "host/options.h"
#include "host/video_present.h"
#include "render/motion_record.h"
#include "render/tile_service.h"
#include "render/vram_image.h"
#include "run/debug_shots.h"
#include "run/run_record.h"

static QvDebugKeysHooks g_hooks{};
// Shared by the field and overworld steps, so a key held while the run passes from one to the
// other is not taken as a new press.
static int32_t g_f5Last, g_f9Last;       // the key levels of the previous call
static int32_t g_restoreLocation = -1;   // F9 entered it: restore once it is reached

void QvDebugKeysHooksSet(const QvDebugKeysHooks* hooks) { g_hooks = hooks ? *hooks : QvDebugKeysHooks{}; }

// Without a hook, SDL's key array is read, which changes only as events are pumped. A key other
// than 5 is looked up as F9.
static int KeyDown(int key) {
  if (g_hooks.keyDown) return g_hooks.keyDown(g_hooks.user, key) ? 1 : 0;
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  const int code = key == 5 ? SDL_SCANCODE_F5 : SDL_SCANCODE_F9;
  return keys && code < count && keys[code] ? 1 : 0;
}

// QV_DEBUG_KEYS: "f5@100,f9@200" presses the key in the frame named.
static int ScriptedKey(int key, int32_t frame) {
  // Looked up at every call: a test or a debugger may set it while the run goes on.
  const char* list = getenv("QV_DEBUG_KEYS");
  if (!list) return 0;
  const char* p = list;
  while (*p) {
    int k = 0, f = 0;
    // A scripted key is down only in its own frame, so it makes one press. For "f5@100,f9@200" at
    // frame 200, the first item fails on the key and the second matches F9. An item that does not
    // parse is passed over.
    if (sscanf(p, "f%d@%d", &k, &f) == 2 && k == key && f == frame) return 1;
    const char* comma = strchr(p, ',');
    if (!comma) break;
    p = comma + 1;
  }
  return 0;
}

static int FileExists(const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) return 0;
  fclose(f);
  return 1;
}

// Gaps are filled first: with 001 and 003 taken the result is 2. Testing both extensions lets
// field saves and overworld dumps share one numbering.
int32_t QvDebugStateNumber() {
  char state[32], wram[32];
  for (int32_t n = 1; n <= kQvDebugNumberMax; n++) {
    snprintf(state, sizeof state, "qv_debug_%03d.state", int(n));
    snprintf(wram, sizeof wram, "qv_debug_%03d.wram", int(n));
    if (!FileExists(state) && !FileExists(wram)) return n;
  }
  return kQvDebugNumberMax;
}

void QvDebugLogLine(int32_t number, const char* kind, int32_t frame, const QvWram* w, double leadX, double leadY) {
  FILE* f = fopen(kQvDebugLogFile, "a");
  if (!f) return;
  char when[32] = "?";
  const time_t now = time(nullptr);
  struct tm local {};
  if (now != time_t(-1) && localtime_r(&now, &local)) {
    // strftime returns 0 when the text does not fit and leaves the buffer undefined, so the
    // question mark is put back.
    if (!strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local)) snprintf(when, sizeof when, "?");
  }
  const unsigned loc = w ? QvWramRead16(w, 0x7E0100) : 0;
  fprintf(f, "%03d  %s  %-5s frame %d  loc %03X  lead (%.0f,%.0f)\n", int(number), when, kind ? kind : "",
          int(frame), loc, leadX, leadY);
  fclose(f);
}

QvDebugCallerBlock QvDebugCallerOf(const QvRun* run) {
  QvDebugCallerBlock b{};
  if (!run) return b;
  b.leadX = run->leadX;
  b.leadY = run->leadY;
  // The names cross over: the block's leadFacing holds the run's leadStepFacing, and its
  // leadObjFacing the run's leadFacing. Restore undoes the same pairing, so change both together.
  b.leadFacing = run->leadStepFacing;
  b.leadObjFacing = run->leadFacing;
  return b;
}

int QvDebugStateWrite(const QvFieldState* s, const char* path, const QvDebugCallerBlock* block) {
  uint8_t caller[32] = {};
  if (block) memcpy(caller, block, sizeof caller);
  // State and chunk replace the file together: a failed write keeps the old one.
  return QvFieldStateSaveWithVram(s, path, caller, QvVramImageGet()->words);
}

// The chunk the loader already checked; read again here for the image.
static void ReadVramChunk(const char* path) {
  FILE* f = fopen(path, "rb");
  if (!f) return;
  static uint8_t chunk[8 + kQvStateFileVramSize];
  // The length must match exactly, so a state file without the chunk ends here. No video memory is
  // written until the length, the tag and the stored size have all passed, so a bad chunk leaves
  // the image as it was.
  const int ok = fseek(f, 0, SEEK_END) == 0 && ftell(f) == kQvStateFileVramLength &&
                 fseek(f, kQvStateFileLength, SEEK_SET) == 0 && fread(chunk, 1, sizeof chunk, f) == sizeof chunk;
  fclose(f);
  if (!ok || memcmp(chunk, "VRAM", 4) != 0 || QvLe32(chunk + 4) != uint32_t(kQvStateFileVramSize)) return;
  QvVramImage* v = QvVramImageGet();
  for (uint32_t i = 0; i < kQvVramWords; i++) v->words[i] = QvLe16(chunk + 8 + 2 * i);
  QvRenderTileMark(4096, 4096, 1);
}

int QvDebugStateRead(QvFieldState* s, const char* path, QvDebugCallerBlock* out) {
  uint8_t caller[32] = {};
  const int r = QvFieldStateLoad(s, path, caller);
  if (r != 2) return r;
  if (out) memcpy(out, caller, sizeof caller);
  ReadVramChunk(path);
  return r;
}

int QvDebugWramDumpWrite(const QvWram* w, const char* path) {
  if (!w || !path) return 0;
  FILE* f = fopen(path, "wb");
  if (!f) return 0;
  // Pads the dump: 65,536 + 512 + 65,024 zeros make 131,072 bytes, the size kQvRunTestCaptureSize
  // gives for a capture.
  static uint8_t zeros[kQvWramSize / 2 - 512];
  const int whole = fwrite(w->bytes, 1, 0x10000, f) == 0x10000 &&
                    fwrite(w->bytes + 0x10000, 1, 512, f) == 512 &&
                    fwrite(zeros, 1, sizeof zeros, f) == sizeof zeros;
  // Buffered bytes may fail to reach the disk only at the close, so its result counts too.
  const int closed = fclose(f) == 0;
  return whole && closed ? 1 : 0;
}

static int SramDumpWrite(const char* path) {
  FILE* f = fopen(path, "wb");
  if (!f) return 0;
  const int whole = fwrite(QvSramGet(), 1, size_t(kQvSramBytes), f) == size_t(kQvSramBytes);
  const int closed = fclose(f) == 0;
  return whole && closed ? 1 : 0;
}

static QvWram* RunWram(const QvRun* run) {
  return run->field && run->field->wram ? run->field->wram : QvWramGet();
}

// The save's pictures: the field frame last composed (256 wide), the
// presenter's last upload, both motion records (the next frame flips to the
// one that is not current) and the two picture options.
static void SavePictures(const QvRun* run, int32_t number) {
  QvDebugStateView view{};
  view.frame = run->frameRgb;
  view.frameWidth = run->frameRgb ? 256 : 0;
  QvVideoUploaded(&view.screen, &view.screenWidth, &view.screenHeight);
  view.motion[0] = QvMotionRecordAt(0);
  view.motion[1] = QvMotionRecordAt(1);
  view.nextMotion = QvMotionCurrent() == QvMotionRecordAt(0) ? 1 : 0;
  const QvOptions* o = QvOptionsGet();
  view.renderScale = o ? o->render_scale : 0;
  view.interpolation = o ? o->interpolation : 0;
  QvDebugStatePictures(number, &view);
}

// F9's entry: a location load without a fade-out (brightness already 0), at
// the location's start tile; the restore follows once it is reached.
static void EnterForRestore(QvRun* run, int32_t location, int32_t kind) {
  QvRunPendingLoad& p = run->pending;
  p.kind = kind;
  p.location = location;
  p.arrivalX = -1.0;
  p.arrivalY = -1.0;
  p.tileX = -1;
  p.tileY = -1;
  p.facing = 0;
  p.fromExit = 0;
  // This flag and the transition below also hold back the pending check in QvDebugKeysField, which
  // runs later in the same call and would otherwise find the old location and drop the restore.
  run->loadRequest = 1;
  QvFieldStartSpotRequest(1);
  run->transition = 1;
  run->brightness = 0;
  g_restoreLocation = location;
  QvNote("[debug] F9: qv_debug.state is loc %03X (scene %d) -- entering it, then restoring\n", unsigned(location),
         int(location));
}

static void SaveField(QvRun* run) {
  const QvDebugCallerBlock block = QvDebugCallerOf(run);
  const int32_t n = QvDebugStateNumber();
  char path[32];
  snprintf(path, sizeof path, "qv_debug_%03d.state", int(n));
  const int ok = QvDebugStateWrite(run->field, path, &block);
  QvDebugStateWrite(run->field, kQvDebugStateLatest, &block);
  if (!ok) {
    QvNote("[debug] F5: SAVE FAILED (%s)\n", path);
    return;
  }
  // The log line goes first because the built picture step appends its own indented lines beneath
  // it.
  QvDebugLogLine(n, "scene", int32_t(run->frame), RunWram(run), run->leadX, run->leadY);
  if (g_hooks.pictures) g_hooks.pictures(g_hooks.user, run, n);
  else SavePictures(run, n);
  if (run->audioHost) {
    char apu[48];
    auto* host = static_cast<QvAudioHost*>(run->audioHost);
    if (QvAudioStateCompanion(path, apu, sizeof apu)) QvAudioSaveState(host, apu);
    QvAudioSaveState(host, kQvDebugSoundState);
  }
  QvNote("[debug] F5: saved %s (+ _frame/_screen.ppm; and qv_debug.state); logged in qv_debug_log.txt\n", path);
}

static void Restore(QvRun* run) {
  QvDebugCallerBlock block{};
  const int r = QvDebugStateRead(run->field, kQvDebugStateLatest, &block);
  if (r != 2) {
    QvNote("[debug] F9: no/invalid qv_debug.state\n");
    return;
  }
  // The rebuild reads the work RAM, so it has to come after the state has been loaded.
  if (g_hooks.rebake) g_hooks.rebake(g_hooks.user, run);
  else QvSceneRebakeFromWram(&run->scene, RunWram(run), "F9");
  if (run->audioHost && !QvAudioLoadState(static_cast<QvAudioHost*>(run->audioHost), kQvDebugSoundState))
    QvNote("[debug] F9: no qv_debug.state.apu -- the SPC keeps running as it was (the music may break)\n");
  // The lead is set last, so the saved position and facings are what stand when this returns. The
  // mask keeps a facing within 0-3: a stored 5 would become 1.
  run->leadX = block.leadX;
  run->leadY = block.leadY;
  run->leadStepFacing = int32_t(block.leadFacing) & 3;
  run->leadFacing = int32_t(block.leadObjFacing) & 3;
  QvNote("[debug] F9: loaded qv_debug.state -> (%.0f,%.0f)\n", run->leadX, run->leadY);
}

void QvDebugKeysField(QvRun* run) {
  if (!run) return;
  const int32_t frame = int32_t(run->frame);
  const int32_t f5 = KeyDown(5) | ScriptedKey(5, frame);
  const int32_t f9 = KeyDown(9) | ScriptedKey(9, frame);
  const int32_t current = run->trans.currentLocation;
  // The save comes before the F9 test, so with both keys pressed in one frame F9 looks at the
  // state just written.
  if (f5 && !g_f5Last && run->field) SaveField(run);
  int restore = 0;
  if (f9 && !g_f9Last) {
    const int32_t l = QvFieldStatePeek(kQvDebugStateLatest, nullptr);
    // A negative result means no usable file and falls to the other branch, where Restore fails to
    // read it and reports that.
    if (l >= 0 && l != current) {
      if (run->transition || run->loadRequest)
        QvNote("[debug] F9: qv_debug.state is loc %03X -- not during a transition, press again\n", unsigned(l));
      else
        EnterForRestore(run, l, 1);
    } else {
      restore = 1;
    }
  }
  // Waits until the requested load and its transition are over. The location is then compared once
  // and the request cleared either way, so an entry that ended elsewhere is not tried again.
  if (g_restoreLocation >= 0 && run->transition == 0 && !run->loadRequest) {
    if (current == g_restoreLocation)
      restore = 1;
    else
      QvNote("[debug] F9: the entry ended in scene %d, not loc %03X -- nothing restored\n", int(current),
             unsigned(g_restoreLocation));
    g_restoreLocation = -1;
  }
  if (restore && run->field) Restore(run);
  g_f5Last = f5;
  g_f9Last = f9;
}

void QvDebugKeysWorld(QvRun* run) {
  if (!run) return;
  const int32_t f5 = KeyDown(5);
  const int32_t f9 = KeyDown(9);
  if (f5 && !g_f5Last) {
    const int32_t n = QvDebugStateNumber();
    char wram[32], srm[32];
    snprintf(wram, sizeof wram, "qv_debug_%03d.wram", int(n));
    snprintf(srm, sizeof srm, "qv_debug_%03d.srm", int(n));
    QvWram* w = RunWram(run);
    QvDebugWramDumpWrite(w, wram);
    SramDumpWrite(srm);
    QvDebugWramDumpWrite(w, "qv_debug.wram");
    SramDumpWrite("qv_debug.srm");
    QvDebugLogLine(n, "world", int32_t(run->frame), w, 0.0, 0.0);
    QvNote("[debug] F5: no scene (overworld/menu) -> wrote %s (128K) + %s (8K), and qv_debug.wram/.srm; logged in "
           "qv_debug_log.txt; replay with --menutest %s\n",
           wram, srm, wram);
  }
  // Nothing is restored directly from here: the load is requested with kind 3, and
  // QvDebugKeysField finishes the restore once the location is entered. An open menu, a transition
  // or a waiting load refuses the key.
  if (f9 && !g_f9Last) {
    const int32_t l = QvFieldStatePeek(kQvDebugStateLatest, nullptr);
    if (l < 0)
      QvNote("[debug] F9: no/invalid qv_debug.state\n");
    else if (!run->overworld || run->menu.state != 0 || run->transition != 0 || run->loadRequest)
      QvNote("[debug] F9: qv_debug.state is loc %03X -- only from the open overworld, press again\n", unsigned(l));
    else
      EnterForRestore(run, l, 3);
  }
  g_f5Last = f5;
  g_f9Last = f9;
}

// The byte watch's offsets and the value last seen of each (-1 none yet).
static QvEnvSwitch g_swByteWatch{"QV_BYTEWATCH"};
static int g_watchRead;
static int32_t g_watchCount;
static uint32_t g_watchOffset[16];
static int32_t g_watchKnown[16];

static void ByteWatchRead() {
  g_watchRead = 1;
  g_watchCount = 0;
  const char* p = QvEnvValue(&g_swByteWatch);
  while (p && *p && g_watchCount < 16) {
    char* end = nullptr;
    const unsigned long v = strtoul(p, &end, 16);
    if (end != p) {
      // The mask keeps 17 bits, so full addresses work as well: 7E0100 becomes 0x00100 and 7F0100
      // becomes 0x10100.
      g_watchOffset[g_watchCount] = uint32_t(v) & 0x1FFFF;
      g_watchKnown[g_watchCount] = -1;
      g_watchCount++;
    }
    const char* comma = strchr(p, ',');
    if (!comma) break;
    p = comma + 1;
  }
}

void QvDebugByteWatch(const QvWram* w, int32_t frame) {
  if (!g_watchRead) ByteWatchRead();
  if (!w) return;
  for (int32_t i = 0; i < g_watchCount; i++) {
    const uint8_t now = w->bytes[g_watchOffset[i]];
    // No byte equals the initial -1, so the first call records the values without printing.
    if (g_watchKnown[i] == int32_t(now)) continue;
    if (g_watchKnown[i] >= 0)
      printf("bytewatch f%d $%05X %02X -> %02X\n", int(frame), unsigned(g_watchOffset[i]), unsigned(g_watchKnown[i]),
             unsigned(now));
    g_watchKnown[i] = now;
  }
}

void QvDebugKeysTestReset() {
  g_hooks = QvDebugKeysHooks{};
  g_f5Last = g_f9Last = 0;
  g_restoreLocation = -1;
  // Clearing g_watchRead below makes the next watch call parse the list anew; the switch is
  // forgotten as well so that a changed environment is seen.
  QvEnvForget(&g_swByteWatch);
  g_watchRead = 0;
  g_watchCount = 0;
}
