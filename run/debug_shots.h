// The shot tools: diagnostic pictures, memory lines and dumps of chosen
// frames, for comparing the native picture and memory with expectations.
// QvDebugShots runs for every field ("field"), menu ("menu") and overworld
// ("ow") frame; its switches are read on its first call and held for the
// run. Files are written in the working folder with mode "wb"; one that
// cannot be opened is skipped without a message, and the lines are still
// printed (they name the frame, not the file). Lines go to standard output.
#pragma once

#include <cstddef>
#include <cstdint>

struct QvFieldState;
struct QvMotionRecord;
struct QvWram;

// What the shot tools read of other families (null slots: none).
struct QvDebugShotsHooks {
  void* user;
  // The live battle HUD snapshot (QvBattleHudSnapLive): 960 bytes, the
  // bytes of $F000-$F23F then those of $F400-$F57F; null while none is.
  const uint8_t* (*hudSnapLive)(void* user);
};
void QvDebugShotsHooksSet(const QvDebugShotsHooks* hooks);

// One frame's shot tools in order: QV_SHOTS_LUMA, QV_FIELD_MEMMON,
// QV_NAMEDUMP_AT, the QV_SHOTS_THUMBS record and the QV_SHOTS shot (with its
// ring, video and palette dumps). memory is the work RAM they read (the gate
// warp's copy while one runs; null: none). 1 when the run ends after this
// frame (QV_SHOTS_EXIT past the largest frame of QV_SHOTS_AT), else 0.
int QvDebugShots(const uint8_t* picture, int32_t width, int32_t height, int32_t frame, int32_t location,
                 const char* tag, const QvWram* memory);

// Writes the bytes to path (mode "wb"); a file that cannot be opened is skipped.
void QvDebugFileWrite(const char* path, const void* bytes, size_t count);
// The 65,536-byte video-memory image (word i at bytes 2i, 2i + 1, low first).
void QvDebugVramFileWrite(const char* path);

// "%s_f%d.ring": the video-memory image's bytes $C000-$EFFF, then the map
// marks of those 6,144 words.
void QvDebugRingDump(const char* prefix, int32_t frame);
// "%s_f%d.vram", "%s_f%d.wram" (only with a work RAM) and "%s_f%d.cgram".
void QvDebugVideoDump(const char* prefix, int32_t frame, const QvWram* memory);

// The field picture's shot hook over the finished frame: QV_FIELDSHOT (with
// QV_FIELDSHOT_AT) writes the raw picture and prints the "fieldshot" line.
// 1 when the run ends after this frame (the frame was the one named).
int QvDebugFieldShot(const uint8_t* frame, int32_t width, int32_t height, int32_t frameNumber, int32_t cameraX,
                     int32_t cameraY);

// QV_RETURN_PROBE_AT (n): once a battle's return was played (at returnedAt,
// -1 none) and n frames have passed, the "returnprobe" line with the objects
// shown and the enemies among them, and 1: the run ends after this frame.
int QvDebugReturnProbe(const QvFieldState* s, int32_t frameNumber, int32_t returnedAt, const uint8_t* frame,
                       int32_t width, int32_t height);

// What the F5 debug key's pictures show.
struct QvDebugStateView {
  const uint8_t* frame;  // the last game frame handed to the present (width x 224), or null
  int32_t frameWidth;
  const uint8_t* screen;  // the presenter's last uploaded picture, or null
  int32_t screenWidth, screenHeight;
  const QvMotionRecord* motion[2];  // the two motion records (either may be null)
  int32_t nextMotion;               // the record the next frame fills (0 or 1)
  int32_t renderScale, interpolation;
};
// "qv_debug_%03d_frame.ppm", "qv_debug_%03d_screen.ppm" (each when it has a
// picture) and the motion and screen lines appended to "qv_debug_log.txt".
void QvDebugStatePictures(int32_t index, const QvDebugStateView* view);

// Test-only: the switches read again, the lists, the memory monitor's copies
// and the thumbnail file forgotten (closed), the hooks emptied.
void QvDebugShotsTestReset();
