/*
 * Carries the four-byte command in the work-RAM sound mailbox to the host's post hook. A send is
 * only flagged during a run-ahead frame, queued with a time stamp while deferral is active, and
 * otherwise posted at once. Queued posts are later replayed from a cursor in the engine record,
 * which also holds the hooks. The log hooks at the end record posts in a caller's structure
 * instead.
 */
#include "field/field_sound_hooks.h"

#include "base/env_switch.h"
#include "base/note.h"
#include "field/field_state.h"
#include "field/wram.h"
#include "oracle/load_cycles.h"

// What a deferred post's stamp is pulled back by: the init runs of the
// objects still to come, and the fixed tail of the game's load.
static constexpr int64_t kDeferPerObject = 460;
static constexpr int64_t kDeferTail = 2160;

void QvFieldSoundHooksSet(const QvFieldSoundHooks* hooks) {
  QvFieldEngine* e = QvFieldEngineGet();
  e->sound = hooks ? *hooks : QvFieldSoundHooks{};
}

const QvFieldSoundHooks* QvFieldSoundHooksGet() { return &QvFieldEngineGet()->sound; }

static uint8_t Mail(const QvWram* w, int k) { return QvWramRead8(w, kQvSoundMailbox + uint32_t(k)); }

int32_t QvVmSoundSend(QvWram* w, int32_t codeLen, int32_t line) {
  QvFieldEngine* e = QvFieldEngineGet();
  static QvEnvSwitch trace{"QV_SNDTRACE"};
  if (QvEnvOn(&trace)) {
    QvNote("[snd] blen=%-4d rawloc=%-3d cmd=%02X p1=%02X p2=%02X p3=%02X sink=%d\n", codeLen,
           QvWramRead16(w, 0x7E0100), Mail(w, 0), Mail(w, 1), Mail(w, 2), Mail(w, 3), e->sound.post ? 1 : 0);
  }
  const uint8_t cmd = Mail(w, 0);
  int32_t r = -1;
  // The result stays -1 here, so QvVmSoundPost leaves the caller's line and NMI count alone.
  if (e->runAhead) {
    // The predicted frame must not reach the sound side; the tick stops it here.
    if (cmd) e->runAheadPosted = 1;
  } else if (e->deferActive) {
    if (e->sound.post) {
      if (cmd) {
        if (e->deferredCount < kQvFieldDeferredMax) {
          QvFieldDeferredSound& d = e->deferred[e->deferredCount++];
          // With 3 objects still to come, the stamp is the cycle total less 1380 and 2160, so 3540
          // earlier.
          d.stamp = int32_t(QvLoadCyclesTotal() - kDeferPerObject * e->initObjectsAfter - kDeferTail);
          d.bytes = uint32_t(cmd) | uint32_t(Mail(w, 1)) << 8 | uint32_t(Mail(w, 2)) << 16 | uint32_t(Mail(w, 3)) << 24;
        }
        // The command was packed above, so a reply written over mailbox bytes 2 and 3 does not
        // alter the queued copy.
        uint8_t reply[2];
        if (e->sound.songReply && e->sound.songReply(e->sound.context, w, reply)) {
          QvWramWrite8(w, kQvSoundMailbox + 2, reply[0]);
          QvWramWrite8(w, kQvSoundMailbox + 3, reply[1]);
        }
      }
      r = line;  // a deferred post takes no time now
    }
  } else if (e->sound.post) {
    r = e->sound.post(e->sound.context, w, line, -1);
  }
  // Every path clears the command byte, even when nothing was posted; the other three bytes stay.
  QvWramWrite8(w, kQvSoundMailbox, 0);
  return r;
}

int QvVmSoundPost(QvWram* w, int32_t codeLen, int32_t* line, int32_t* nmis) {
  const int32_t r = QvVmSoundSend(w, codeLen, *line);
  // The result packs NMIs above bit 9 and the line in the low ten bits: 1034 adds 1 to *nmis and
  // sets *line to 10.
  if (r < 0) return 0;
  *nmis += r >> 10;
  *line = r & 0x3FF;
  return 1;
}

int32_t QvVmSoundPortRead(int32_t port) {
  const QvFieldSoundHooks& h = QvFieldEngineGet()->sound;
  return h.readPort ? h.readPort(h.context, port) : 0;
}

int QvFieldDeferredSoundCount() {
  const QvFieldEngine* e = QvFieldEngineGet();
  return e->deferredCount - e->deferredCursor;
}

int32_t QvFieldDeferredSoundTime(int n) {
  const QvFieldEngine* e = QvFieldEngineGet();
  // Entry 0 is the next one to replay, not the first ever queued.
  if (n < 0 || n >= e->deferredCount - e->deferredCursor) return -1;
  return e->deferred[e->deferredCursor + n].stamp;
}

int32_t QvFieldDeferredSoundPost(QvFieldState* s, int n) {
  QvFieldEngine* e = QvFieldEngineGet();
  if (!s || !s->wram || n <= 0) return -1;
  QvWram* w = s->wram;
  const int left = e->deferredCount - e->deferredCursor;
  const int end = e->deferredCursor + (n < left ? n : left);
  // The line runs on from one post to the next, so each starts where the last one ended.
  int32_t line = 12, nmis = 0;
  int any = 0;
  for (int k = e->deferredCursor; k < end; k++) {
    const uint32_t b = e->deferred[k].bytes;
    for (int i = 0; i < 4; i++) QvWramWrite8(w, kQvSoundMailbox + uint32_t(i), (b >> (8 * i)) & 0xFF);
    const int32_t r = e->sound.post ? e->sound.post(e->sound.context, w, line, -1) : -1;
    QvWramWrite8(w, kQvSoundMailbox, 0);
    if (r >= 0) {
      any = 1;
      nmis += r >> 10;
      line = r & 0x3FF;
    }
  }
  // Entries count as consumed even when no hook took them. Once the queue is drained both indexes
  // return to 0, so new posts fill it from the start.
  e->deferredCursor = end;
  if (e->deferredCursor >= e->deferredCount) e->deferredCursor = e->deferredCount = 0;
  return any ? nmis * 1024 + line : -1;
}

static int32_t LogPost(void* context, QvWram* w, int32_t line, int32_t) {
  QvFieldSoundLog* log = static_cast<QvFieldSoundLog*>(context);
  if (log->count < kQvFieldSoundLogMax) {
    QvFieldSoundPost& p = log->posts[log->count];
    for (int i = 0; i < 4; i++) p.bytes[i] = Mail(w, i);
    p.line = line;
  }
  // Counts posts beyond the array too, so the count can exceed the number stored.
  log->count++;
  return log->nmis * 1024 + ((line + log->lines) & 0x3FF);
}

static int32_t LogPort(void* context, int32_t port) {
  return static_cast<QvFieldSoundLog*>(context)->ports[port & 3];
}

static int32_t LogSongReply(void* context, QvWram* w, uint8_t out[2]) {
  const QvFieldSoundLog* log = static_cast<QvFieldSoundLog*>(context);
  const uint8_t cmd = Mail(w, 0);
  if (!log->songReplyOn || !(cmd == 0x10 || cmd == 0x11 || cmd == 0x14 || cmd == 0x15)) return 0;
  out[0] = log->songReply[0];
  out[1] = log->songReply[1];
  return 1;
}

QvFieldSoundHooks QvFieldSoundLogHooks(QvFieldSoundLog* log) { return {log, LogPost, LogPort, LogSongReply}; }
