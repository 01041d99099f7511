/*
 * Works out where a run begins and with which flags, then puts the lead and the field state in
 * place from the scene, a work-RAM capture, a test capture or a saved state. QvRunStartFlags comes
 * first, since it may change the start scene and turn the run into a boot. QvRunLeadStart then
 * works on the built scene in run->scene. QvRunWorldCapture comes last and swaps the field for the
 * overworld when the flags step marked the capture as a world one.
 */
#include "run/start_capture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/env_switch.h"
#include "base/le.h"
#include "base/note.h"
#include "data/table_registry.h"
#include "field/adopt_wram.h"
#include "field/chest_records.h"
#include "field/field_camera.h"
#include "field/field_scene.h"
#include "field/field_scene_ops.h"
#include "field/field_state.h"
#include "field/host_field.h"
#include "field/host_objects.h"
#include "field/host_sprites.h"
#include "field/location_load.h"
#include "field/object_access.h"
#include "field/place_probe.h"
#include "field/post_load_fill.h"
#include "field/staging_track.h"
#include "field/state_file.h"
#include "field/vm.h"
#include "field/wram.h"
#include "host/battery_save.h"
#include "menu/save_slot.h"
#include "menu/window_frame.h"
#include "render/field_picture.h"
#include "render/host_tilemap.h"
#include "render/tile_service.h"
#include "render/vram_image.h"
#include "render/vram_seed.h"
#include "field/door_list.h"
#include "run/run_record.h"
#include "run/world_capture_entry.h"
#include "run/transition_hooks.h"

static constexpr int32_t kRamBytes = 131072;
static constexpr int64_t kHeaderBytes = 11;  // tag, ':', six digits, a separator

static QvStartCaptureHooks g_hooks{};
// QvRunStartFlags sets the first, QvRunLeadStart the other two.
static int g_fresh, g_seeded, g_restored;
static QvEnvSwitch g_swDumpMap{"QV_DUMPMAP"};

void QvStartCaptureHooksSet(const QvStartCaptureHooks* hooks) {
  g_hooks = hooks ? *hooks : QvStartCaptureHooks{};
}

int QvRunFreshStart() { return g_fresh; }
int QvRunSeeded() { return g_seeded; }
int QvRunRestored() { return g_restored; }

void QvRunStartCaptureTestReset() {
  QvStartCaptureHooksSet(nullptr);
  g_fresh = g_seeded = g_restored = 0;
  QvEnvForget(&g_swDumpMap);
}

// The whole file, malloc'd (size 0 and null for a missing or empty one).
static uint8_t* FileRead(const char* path, int64_t* size) {
  *size = 0;
  FILE* f = path ? fopen(path, "rb") : nullptr;
  if (!f) return nullptr;
  uint8_t* bytes = nullptr;
  int64_t n = 0;
  // A failed seek or ftell leaves n at 0 or -1 and ends like an empty file. A short read gives
  // null too, so callers never see part of a file.
  if (fseek(f, 0, SEEK_END) == 0) n = ftell(f);
  if (n > 0 && fseek(f, 0, SEEK_SET) == 0) {
    bytes = static_cast<uint8_t*>(malloc(size_t(n)));
    if (bytes && fread(bytes, 1, size_t(n), f) != size_t(n)) {
      free(bytes);
      bytes = nullptr;
    }
  }
  fclose(f);
  if (bytes) *size = n;
  return bytes;
}

// Skips the first text line, then steps from header to header until the RAM block. A header at 20
// with the digits 000040 has its body at 31 and the next header at 71. The result points into the
// caller's file buffer and is valid only as long as that is.
const uint8_t* QvRunSnapshotRamFind(const uint8_t* file, int64_t size, int32_t* length) {
  if (length) *length = 0;
  if (!file || size <= 0) return nullptr;
  const uint8_t* eol = static_cast<const uint8_t*>(memchr(file, '\n', size_t(size)));
  if (!eol) return nullptr;
  int64_t at = (eol - file) + 1;
  while (at + kHeaderBytes <= size) {
    const uint8_t* h = file + at;
    if (h[3] != ':') return nullptr;
    char digits[7];
    memcpy(digits, h + 4, 6);
    digits[6] = 0;
    const long blockLength = strtol(digits, nullptr, 10);
    // A minus sign among the six characters would send the walk backwards. A length of 0 is
    // harmless, as each step still passes the 11 header bytes.
    if (blockLength < 0) return nullptr;
    const int64_t body = at + kHeaderBytes;
    if (memcmp(h, "RAM", 3) == 0) {
      int64_t n = blockLength;
      // Cut to the work RAM's size, then to the bytes the file really has, so length may be less
      // than the header says.
      if (n > kRamBytes) n = kRamBytes;
      if (n > size - body) n = size - body;
      if (length) *length = int32_t(n);
      return file + body;
    }
    at = body + blockLength;
  }
  return nullptr;
}

// Gives a full 131,072-byte image, with zeros where the block was short, so callers can read at
// any work-RAM offset. The caller frees it.
uint8_t* QvRunSnapshotRam(const char* path) {
  int64_t size = 0;
  uint8_t* file = FileRead(path, &size);
  int32_t n = 0;
  const uint8_t* ram = QvRunSnapshotRamFind(file, size, &n);
  uint8_t* image = ram ? static_cast<uint8_t*>(calloc(size_t(kRamBytes), 1)) : nullptr;
  if (image) memcpy(image, ram, size_t(n));
  free(file);
  return image;
}

static QvWram* RunWram(QvRun* run) {
  QvFieldState* s = run->scene.state;
  return s && s->wram ? s->wram : QvWramGet();
}

// C2/8D6A over the battery save: a blank cart sets up the new game's party.
static int32_t BootScan(QvRun* run) {
  if (g_hooks.bootScan) return g_hooks.bootScan(g_hooks.user, run);
  return QvSaveBootScan(QvSramGet(), kQvSramBytes, RunWram(run), qvCharBase, int32_t(sizeof qvCharBase));
}

// Tries the sources in a fixed order, with flagsValid telling the later ones whether the block is
// taken. A complete flag file beats a work-RAM capture and a state, but a test capture replaces it
// without asking. New game and boot then change the byte at 0x61 alone; with both set, the boot's
// scan value replaces the new game's 1.
void QvRunStartFlags(QvRun* run) {
  if (!run) return;
  QvRunCommandLine* cl = &run->cl;
  uint8_t* flags = run->startFlags;
  memset(flags, 0, kQvRunFlagBlock);
  cl->flagsValid = 0;
  g_fresh = 0;

  if (cl->flagPath) {
    if (FILE* f = fopen(cl->flagPath, "rb")) {
      // A file shorter than the block leaves flagsValid 0, so a later source can still fill the
      // whole block.
      cl->flagsValid = fread(flags, 1, kQvRunFlagBlock, f) == size_t(kQvRunFlagBlock);
      fclose(f);
    }
  }
  // $10000-$101FF of an image is $7F:0000-$7F:01FF.
  if (cl->testCapture) {
    memcpy(flags, cl->testCapture + 0x10000, kQvRunFlagBlock);
    cl->flagsValid = 1;
  }
  if (cl->wramCapturePath && !cl->flagsValid) {
    if (uint8_t* image = QvRunSnapshotRam(cl->wramCapturePath)) {
      memcpy(flags, image + 0x10000, kQvRunFlagBlock);
      cl->flagsValid = 1;
      free(image);
    }
  }
  if (cl->wramCapturePath) {
    // Read again even when the flags came from elsewhere, because the location word at $7E0100
    // decides worldCaptured either way.
    uint8_t* image = QvRunSnapshotRam(cl->wramCapturePath);
    run->worldCaptured = image && QvLe16(image + 0x0100) >= kQvRunWorldCaptureFirst;
    free(image);
  }
  if (cl->statePath) {
    uint8_t stateFlags[kQvRunFlagBlock];
    const int location = QvFieldStatePeek(cl->statePath, stateFlags);
    if (location >= 0) {
      if (cl->sceneGiven && cl->startScene != location)
        QvNote("[loadstate] %s was taken in loc %03X (scene %d), not scene %d -- loading its own\n", cl->statePath,
               unsigned(location), location, cl->startScene);
      // The state's own location beats the one on the command line, since the state is later
      // loaded into the scene built from startScene.
      cl->startScene = location;
      cl->sceneGiven = 1;
      if (!cl->flagsValid) {
        memcpy(flags, stateFlags, kQvRunFlagBlock);
        cl->flagsValid = 1;
      }
    }
  }
  if (cl->newGame) {
    if (!cl->sceneGiven) cl->startScene = 0;
    flags[0x61] = 1;
    cl->flagsValid = 1;
  }
  // "--scene 433" and nothing else: the console's own power-on.
  if (cl->sceneGiven && cl->startScene == kQvRunFreshScene && !cl->wramCapturePath && !cl->statePath &&
      !cl->newGame && !cl->boot && cl->startX < 0 && !cl->worldTest && !cl->battleTest && !cl->menuTest &&
      cl->reenterLocation < 0) {
    // From here the run counts as a boot, and sceneGiven stays 1, so the boot block below keeps
    // scene 0. The fresh-start mark has to be set before that block's BootScan looks at the
    // battery save.
    cl->startScene = 0;
    cl->boot = 1;
    cl->frameBias = kQvRunFreshFrameBias;
    g_fresh = 1;
    QvSramFreshStartSet(1);  // a power-on reads no save file
  }
  if (cl->boot) {
    if (!cl->sceneGiven) cl->startScene = 0;
    // C2/8D6A leaves 2 at $7F:0061 for a valid slot, 0 for a blank cart.
    const int32_t scan = BootScan(run);
    flags[0x61] = uint8_t(scan);
    cl->flagsValid = 1;
    if (cl->headless)
      printf("boot: SRAM scan (C2/8D6A) -> $7F0061=%d (%s)\n", int(scan), scan == 2 ? "cart holds a save" : "blank cart");
  }
}

// The lead object's words of an adopted work RAM: $0197 / 2, and its
// position at $1800 / $1880 + 2 x lead, in 1/16 pixels.
static int32_t LeadObject(const QvWram* w) { return QvWramRead8(w, 0x7E0197) / 2; }

static void SeedFromCapture(QvRun* run, QvFieldState* s) {
  const char* path = run->cl.wramCapturePath;
  int64_t size = 0;
  uint8_t* file = FileRead(path, &size);
  if (!file) {
    QvNote("[loadwram] FAILED to read %s\n", path);
    return;
  }
  int32_t n = 0;
  const uint8_t* ram = QvRunSnapshotRamFind(file, size, &n);
  uint8_t* image = ram ? static_cast<uint8_t*>(calloc(size_t(kRamBytes), 1)) : nullptr;
  if (!image) {
    free(file);
    QvNote("[loadwram] FAILED to find RAM block in %s\n", path);
    return;
  }
  memcpy(image, ram, size_t(n));
  free(file);
  QvFieldAdoptWram(s, image);
  free(image);
  QvWram* w = s->wram;
  const int32_t lead = LeadObject(w);
  const uint16_t wx = QvWramRead16(w, 0x7E1800 + 2 * uint32_t(lead));
  const uint16_t wy = QvWramRead16(w, 0x7E1880 + 2 * uint32_t(lead));
  // A position of 0,0 counts as no lead. The run then keeps the place it had and g_seeded stays 0,
  // so QvRunLeadStart goes on to place the object and camera itself. Otherwise a raw $0880, 2176,
  // becomes pixel 136.
  if (wx || wy) {
    run->leadX = wx / 16.0;
    run->leadY = wy / 16.0;
    run->leadStepFacing = QvWramRead8(w, 0x7E0155) & 3;
    run->leadFacing = QvWramRead8(w, 0x7E1600 + 2 * uint32_t(lead)) & 3;
    g_seeded = 1;
  }
  QvNote("[loadwram] seeded VM from %s, lead obj%d at (%.0f,%.0f)\n", path, int(lead), run->leadX, run->leadY);
  // Everything the load built from its own work RAM is built again from the
  // capture's: the window frame, the scene, and the staging and video memory
  // taken as written.
  QvMenuWindowFrameBake(w);
  QvSceneRebakeFromWram(&run->scene, w, "loadwram");
  memset(QvFieldMapLoadMarks(), 1, size_t(kQvFieldMapLoadMarks));
  QvVramTrackMark(0xC800, 0xE000, 1);
  QvVramSeedFromState("loadwram");
}

// Unlike the work-RAM capture, this takes the position even when it is 0,0 and leaves both facings
// as the lead start set them.
static void SeedFromTestCapture(QvRun* run, QvFieldState* s) {
  QvFieldAdoptWram(s, run->cl.testCapture);
  QvWram* w = s->wram;
  const int32_t lead = LeadObject(w);
  run->leadX = QvWramRead16(w, 0x7E1800 + 2 * uint32_t(lead)) / 16.0;
  run->leadY = QvWramRead16(w, 0x7E1880 + 2 * uint32_t(lead)) / 16.0;
  g_seeded = 1;
  QvNote("[battletest] seeded VM from %s, lead obj%d at (%.0f,%.0f)\n", run->cl.testCapturePath, int(lead),
         run->leadX, run->leadY);
  QvVramSeedFromState("battletest");
  QvMenuWindowFrameBake(w);
  // The capture's animated tiles differ from the load's: the field picture
  // is baked again over them.
  if (QvRenderTileAnimSeedRun(run->scene.scene, w)) QvFieldPictureBake(&run->scene);
}

// Result 2 means the file also held the host's four doubles, which give the lead exactly. Result 1
// restores the field state only, so the lead is taken from the lead object's drawing position and
// the step facing from $7E0155.
static void RestoreState(QvRun* run, QvFieldState* s) {
  const char* path = run->cl.statePath;
  uint8_t caller[32] = {};
  const int result = QvFieldStateLoad(s, path, caller);
  if (result == 2) {
    // The file's four host doubles: x, y, step facing, facing.
    double d[4];
    // Copied out because a byte array need not be aligned for doubles; four of them fill the 32
    // bytes exactly.
    memcpy(d, caller, sizeof d);
    run->leadX = d[0];
    run->leadY = d[1];
    run->leadStepFacing = int32_t(d[2]) & 3;
    run->leadFacing = int32_t(d[3]) & 3;
    QvNote("[loadstate] restored %s, lead at (%.0f,%.0f)\n", path, run->leadX, run->leadY);
  } else if (result == 1) {
    int visible = 0;
    int32_t x = 0, y = 0, facing = 0;
    QvFieldObjDrawInfo(s, LeadObject(s->wram), &visible, nullptr, &x, &y, &facing);
    run->leadX = x;
    run->leadY = y;
    run->leadFacing = facing & 3;
    run->leadStepFacing = QvWramRead8(s->wram, 0x7E0155) & 3;
    QvNote("[loadstate] restored %s (VM only), lead at (%d,%d)\n", path, int(x), int(y));
  } else {
    QvNote("[loadstate] FAILED (wrong scene? rebuild?) for %s\n", path);
  }
  // Wider than the test below: a negative result rebakes the scene but does not count as restored.
  if (result != 0) QvSceneRebakeFromWram(&run->scene, s->wram, "loadstate");
  if (result > 0) g_restored = 1;
}

// Later sources override earlier ones: the scene's start, a visible object 1, the command line's
// position, then a capture or state. Only after that are the lead object and the camera brought
// into line with the lead.
void QvRunLeadStart(QvRun* run) {
  if (!run || QvEnvSet(&g_swDumpMap)) return;
  QvRunCommandLine* cl = &run->cl;
  QvFieldScene* scene = &run->scene;
  QvFieldState* s = scene->state;
  g_seeded = g_restored = 0;

  run->leadX = scene->startX;
  run->leadY = scene->startY;
  run->leadFacing = 1;
  int visible = 0;
  int32_t ox = 0, oy = 0, of = 0;
  if (s && s->objectCount > 1 && QvFieldObjDrawInfo(s, 1, &visible, nullptr, &ox, &oy, &of) && visible) {
    run->leadX = scene->startX = ox;
    run->leadY = scene->startY = oy;
    run->leadFacing = of & 3;
  }
  run->leadStepFacing = 1;

  QvWram* w = RunWram(run);
  // Written before the command line's position is applied, so these words hold the scene's own
  // entry tile. Pixel 136 is stored as tile 8, the fraction dropped.
  QvWramWrite16(w, 0x7E0100, uint16_t(cl->startScene));
  QvWramWrite8(w, 0x7E0102, uint8_t(int32_t(run->leadX / 16)));
  QvWramWrite8(w, 0x7E0103, uint8_t(int32_t(run->leadY / 16)));
  QvWramWrite8(w, 0x7E0104, uint8_t(run->leadFacing & 3));

  if (cl->startX >= 0) {
    run->leadX = cl->startX;
    run->leadY = cl->startY;
  }

  // With a field state the facing is read from work RAM after the probe; without one the probe's
  // result serves, and a negative result leaves the facing at 1.
  const int probe = QvFieldPlaceProbe(scene, run->leadX, run->leadY, s);
  if (s)
    run->leadStepFacing = QvWramRead8(s->wram, 0x7E0155) & 3;
  else if (probe >= 0)
    run->leadStepFacing = probe & 3;

  if (cl->wramCapturePath && s) SeedFromCapture(run, s);
  if (cl->testCapture && s) SeedFromTestCapture(run, s);
  if (cl->statePath && s) RestoreState(run, s);

  // A seeded capture brought its own objects and camera, so the placing and centering below must
  // not run over them.
  if (g_seeded) {
    QvFieldTilemapRefresh(scene);
    return;
  }
  if (!s) return;
  const int32_t tileX = int32_t(run->leadX / 16);
  const int32_t tileY = int32_t(run->leadY / 16);
  const int32_t lead = LeadObject(s->wram);
  double px = 0, py = 0;
  // A position from the command line moves the object to the lead. Without one the lead follows
  // the object, unless the object has no position to give, in which case it is placed at the lead.
  if (cl->startX >= 0 || !QvFieldObjPosGet(s, lead, &px, &py)) {
    QvFieldObjPlace(s, lead, run->leadX, run->leadY);
  } else {
    run->leadX = px;
    run->leadY = py;
  }
  if (g_restored) {
    QvFieldCameraResetAt(s, tileX, tileY);
    // The reset drops the scroll set-up; the map's three trailing bytes give it back.
    const QvFieldSceneOps* ops = QvFieldSceneOpsGet();
    uint8_t trailer[3];
    if (scene->scene && ops && ops->mapTrailer && ops->mapTrailer(ops->user, scene->scene, trailer))
      QvFieldScrollSetup(s, trailer[0], trailer[1], trailer[2]);
  } else {
    QvFieldCameraCenter(s, tileX, tileY);
  }
  QvDoorListReopen(s->wram, "load", int32_t(run->frame));
  // The hook stands in for all the remaining set-up, not just a part of it.
  if (g_hooks.locationSetup) {
    g_hooks.locationSetup(g_hooks.user, run, g_restored);
    return;
  }
  QvWram* fw = s->wram;
  const int32_t location = scene->location;
  QvRunMenuWindowStyleLoad(fw);
  QvFieldChestsMark(fw, QvWramBank7F(fw), location);
  QvFieldVramFill(scene, location);
  QvFieldSpriteSlotsReset();
  // A restored state keeps its own palettes.
  if (!g_restored) QvFieldPalSweep(s);
}

// Enters the overworld from a world capture whose work RAM the field state has already adopted, so
// it has to run after QvRunLeadStart. If any piece is absent, the run stays in its location.
void QvRunWorldCapture(QvRun* run) {
  if (!run || !run->worldCaptured || !run->cl.wramCapturePath || !run->worldData || !run->scene.state) return;
  QvWram* w = run->scene.state->wram;
  if (!w) return;
  // A copy of the work RAM is handed over, so what the world reads stays fixed even if the live
  // bytes change while it builds.
  uint8_t* kept = static_cast<uint8_t*>(malloc(size_t(kRamBytes)));
  if (!kept) return;
  memcpy(kept, QvWramBytes(w), size_t(kRamBytes));
  // The low nine bits are the location, and worlds count up from the first world location, so that
  // one plus 2 is world 2.
  const int32_t world = int32_t(QvWramRead16(w, 0x7E0100) & 0x1FF) - int32_t(kQvRunWorldCaptureFirst);
  int32_t x = 0, y = 0, cx = 0, cy = 0;
  int entered = 0;
  if (g_hooks.worldEnter)
    entered = g_hooks.worldEnter(g_hooks.user, run, world, kept, &x, &y, &cx, &cy);
  else
    entered = QvRunWorldCaptureEnter(run, world, kept, &x, &y, &cx, &cy);
  free(kept);
  // A world that did not build keeps the location: the run never stands
  // without both.
  if (!entered) {
    run->worldData = 0;
    return;
  }
  // Freed only once the world is in. The two pointers are cleared along with the scene so that
  // nothing draws or steps a field that is gone.
  QvFieldSceneFree(&run->scene);
  run->field = nullptr;
  run->drawScene = nullptr;
  run->overworld = 1;
  QvRenderMapLoadMarksReset();
  QvRenderTileMark(0x1000, 0x1000, 0);
  run->transition = 0;
  run->brightness = 15;
  QvNote("[loadwram] a world capture: world %d entered at its own (%d,%d), camera (%d,%d)\n", int(world), int(x),
         int(y), int(cx), int(cy));
}
