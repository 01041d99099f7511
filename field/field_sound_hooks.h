// The field's way to the sound side: a table of four host operations that the
// run driver installs once the audio host exists, the posting of the sound
// command mailbox through it (with the deferred posts of a location's init
// runs), and a recording stand-in that answers every post until the audio
// host is there.
#pragma once

#include <cstdint>

struct QvWram;
struct QvFieldState;

// The mailbox: command, parameters 1-3; $1E05 bit 7 is set while the sound
// driver is ready.
inline constexpr uint32_t kQvSoundMailbox = 0x7E1E00;
inline constexpr uint32_t kQvSoundReady = 0x7E1E05;

// Posts $1E00-$1E03 of the image as the game's routine would from the scan
// line; the last argument is -1. Returns vertical blanks crossed x 1,024 +
// the line the post ended on, or -1 when nothing was posted.
typedef int32_t (*QvFieldSoundPostFn)(void* context, QvWram* w, int32_t line, int32_t unused);
// Sound output port (0-3) of the active sound side.
typedef int32_t (*QvFieldSoundPortFn)(void* context, int32_t port);
// For a pending song-load command in the mailbox: the two bytes that the
// load leaves in $1E02/$1E03; 1 when it gave them.
typedef int32_t (*QvFieldSoundReplyFn)(void* context, QvWram* w, uint8_t out[2]);

// Four pointer-sized slots, copied by value when installed.
struct QvFieldSoundHooks {
  void* context;  // the audio host, handed back to each operation
  QvFieldSoundPostFn post;
  QvFieldSoundPortFn readPort;
  QvFieldSoundReplyFn songReply;
};
static_assert(sizeof(QvFieldSoundHooks) == 32);

// Copies the four slots, or clears them for null.
void QvFieldSoundHooksSet(const QvFieldSoundHooks* hooks);
const QvFieldSoundHooks* QvFieldSoundHooksGet();

// One post of the mailbox from a scan line: the post result word, or -1.
// $1E00 is 0 afterwards whatever happened. codeLen is only for the trace.
int32_t QvVmSoundSend(QvWram* w, int32_t codeLen, int32_t line);
// QvVmSoundSend from *line; on success adds the blanks crossed to *nmis and
// moves *line to the end line. 1 posted, 0 not.
int QvVmSoundPost(QvWram* w, int32_t codeLen, int32_t* line, int32_t* nmis);
// A sound output port through the hooks; 0 without them.
int32_t QvVmSoundPortRead(int32_t port);

// Deferred posts of an init run: the four mailbox bytes (command in the low
// byte) with a time stamp in master cycles.
struct QvFieldDeferredSound {
  int32_t stamp;
  uint32_t bytes;
};
inline constexpr int kQvFieldDeferredMax = 32;

// Commands queued after the replay cursor.
int QvFieldDeferredSoundCount();
// Stamp of the n-th command after the cursor; -1 past the end.
int32_t QvFieldDeferredSoundTime(int n);
// Posts up to n queued commands on the state's image from line 12 on and
// advances the cursor (the queue empties when it reaches the end). Blanks x
// 1,024 + line when any post went through, else -1.
int32_t QvFieldDeferredSoundPost(QvFieldState* s, int n);

// The recording stand-in for the audio host.
struct QvFieldSoundPost {
  uint8_t bytes[4];  // $1E00-$1E03 at the post
  int32_t line;      // the start line
};
inline constexpr int kQvFieldSoundLogMax = 256;

struct QvFieldSoundLog {
  QvFieldSoundPost posts[kQvFieldSoundLogMax];
  int32_t count;          // posts seen; only the first kQvFieldSoundLogMax are kept
  int32_t nmis;           // blanks each post reports crossing
  int32_t lines;          // scan lines each post takes (the end line wraps at 1,024)
  uint8_t ports[4];       // what readPort answers
  int32_t songReplyOn;    // songReply gives songReply[] for commands $10, $11, $14, $15
  uint8_t songReply[2];
};

// Hooks over a log (context = the log). Every post is recorded and succeeds.
QvFieldSoundHooks QvFieldSoundLogHooks(QvFieldSoundLog* log);
