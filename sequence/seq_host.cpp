/*
 * Fills the record of callbacks through which a stage posts sound, reads the driver's ports and
 * reaches the ROM image. While qvSeqPostsDeferred is set, posts are stored in a queue instead of
 * being sent, and QvSeqPostFlush later sends them in the order they were made. The queue, the
 * hooks and the opening's cycle count are program-wide, so every host record shares them.
 */
#include "sequence/seq_host.h"

#include <cstring>

#include "audio/audio_host.h"
#include "audio/cpu_timeline.h"
#include "audio/sound_mailbox.h"
#include "audio/sound_post.h"
#include "base/le.h"
#include "base/note.h"
#include "data/rom_image.h"
#include "field/wram.h"

int32_t qvSeqPostsDeferred;
int32_t qvSeqOpenCostOn;
int64_t qvSeqOpenCycles;

namespace {

constexpr uint32_t kMailbox = 0x1E00;  // offset of $7E:1E00 in the image

QvSeqGlueHooks g_hooks{};
QvSeqPostQueue g_queue;
uint8_t g_saidDrop;

uint32_t MailboxWord(const QvWram* w) { return QvLe32(w->bytes + kMailbox); }

void MailboxWordSet(QvWram* w, uint32_t word) {
  QvPutLe32(w->bytes + kMailbox, word);
  QvWramWritten(kQvWramBase + kMailbox, 4);
}

int SoundPost(QvWram* w) { return g_hooks.soundPost ? g_hooks.soundPost(g_hooks.user, w->bytes) : QvSoundPost(w->bytes); }

// Holds the mailbox back while posts are deferred, as if the driver had taken
// the command; 1 when it was held (or dropped).
int Held(QvWram* w) {
  if (!qvSeqPostsDeferred) return 0;
  if (g_queue.count < kQvSeqPostQueueMax) {
    // All four mailbox bytes are kept as one word, so the command and its parameters stay
    // together.
    g_queue.words[g_queue.count++] = MailboxWord(w);
  } else if (!g_saidDrop) {
    // The queue is as long as the game's; a ninth post in one opening is not
    // expected, so the first loss is said.
    g_saidDrop = 1;
    QvNote("[seq] a sound post held back while a stage opens was dropped: the queue holds %d (cmd=%02X)\n",
           int(kQvSeqPostQueueMax), unsigned(w->bytes[kMailbox]));
  }
  // Only the command byte is cleared; a stage that checks it sees the post as taken, even when it
  // was dropped.
  QvWramWrite8(w, 0x7E1E00, 0);
  return 1;
}

void PostQueued(QvWram* w) {
  if (!w || Held(w)) return;
  SoundPost(w);
}

// Unlike PostQueued, this adds the post's price to the opening's cycles while that accounting is
// on. A held post returns earlier and adds nothing.
void Post(QvWram* w) {
  if (!w || Held(w)) return;
  SoundPost(w);
  QvAudioHost* host = QvSoundHostGet();
  if (qvSeqOpenCostOn && host) qvSeqOpenCycles += int64_t(QvAudioLastCost(&host->call, nullptr, nullptr, nullptr));
}

void PortCommand(QvWram*, uint8_t value) {
  QvAudioHost* host = QvSoundHostGet();
  if (!host) return;
  // The value goes to port 1 first, so it is in place when the command appears on port 0.
  QvAudioWritePort(host, 1, value);
  QvAudioWritePort(host, 0, 0x89);
}

uint8_t PortRead(QvWram*, int32_t n) {
  QvAudioHost* host = QvSoundHostGet();
  if (!host) return 0;
  uint8_t out[4] = {0, 0, 0, 0};
  QvAudioReadPorts(host, nullptr, out);
  // The mask keeps the index within the four ports: 5 reads port 1.
  return out[n & 3];
}

int32_t VblanksCrossed(QvWram*) {
  QvAudioHost* host = QvSoundHostGet();
  if (!host) return 0;
  int32_t nmis = 0;
  QvAudioLastCost(&host->call, &nmis, nullptr, nullptr);
  return nmis;
}

// Gives 1 on even game frames and 0 on odd ones: frame 6 gives 1, frame 7 gives 0.
int FrameParity() { return (QvSoundPostGameFrame() & 1) == 0 ? 1 : 0; }

}  // namespace

QvSeqHost* QvSeqHostInit(QvSeqHost* host, QvWram* w) {
  if (!host) return host;
  *host = QvSeqHost{};
  host->wram = w;
  host->postQueued = PostQueued;
  host->portCommand = PortCommand;
  host->post = Post;
  int32_t len = 0;
  host->rom = QvRomImageGet(&len);
  host->romSize = host->rom ? len : 0;
  host->frameParity = FrameParity;
  // Without a sound host these two are not filled in, so a stage has to test them before calling.
  if (QvSoundHostGet()) {
    host->portRead = PortRead;
    host->vblanksCrossed = VblanksCrossed;
  }
  return host;
}

void QvSeqGlueHooksSet(const QvSeqGlueHooks* hooks) { g_hooks = hooks ? *hooks : QvSeqGlueHooks{}; }
const QvSeqGlueHooks* QvSeqGlueHooksGet() { return &g_hooks; }

QvSeqPostQueue* QvSeqPostQueueGet() { return &g_queue; }

void QvSeqPostFlush(QvWram* w) {
  if (!w || g_queue.count == 0) return;
  // The replay overwrites the live mailbox, so its present contents are saved and put back
  // afterwards. SoundPost is called directly, not through Held, so nothing is queued again even if
  // deferral is still on.
  const uint32_t kept = MailboxWord(w);
  for (int32_t i = 0; i < g_queue.count && i < kQvSeqPostQueueMax; i++) {
    MailboxWordSet(w, g_queue.words[i]);
    SoundPost(w);
  }
  MailboxWordSet(w, kept);
  g_queue.count = 0;
}

void QvSeqHostTestReset() {
  g_hooks = QvSeqGlueHooks{};
  g_queue = QvSeqPostQueue{};
  g_saidDrop = 0;
  qvSeqPostsDeferred = 0;
  qvSeqOpenCostOn = 0;
  qvSeqOpenCycles = 0;
}
