/*
 * Checks how a game frame of sound gets from the emulated sound side to the audio device: taking
 * frames from the host's FIFO, stretching them to an 800-frame block, scaling by volume, and
 * gating on the device's queue. Rig builds a host, plugs in a recording device and counting hooks,
 * and fills the service inputs with values under which a frame runs normally. A test then changes
 * a few inputs, services some frames and reads back the queued blocks, the counters, the work RAM
 * and the printed lines. The hooks, device operations and counters are reached through global
 * setters and getters, so a case that needs fresh state builds its own Rig first.
 */
#include "audio/audio_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "audio/apu_tape.h"
#include "audio/audio_host.h"
#include "audio/cpu_timeline.h"
#include "audio/driver_upload.h"
#include "audio/snes_apu.h"
#include "audio/snes_dsp.h"
#include "audio/snes_spc.h"
#include "audio/sound_captures.h"
#include "audio/sound_machine.h"
#include "audio/sound_post.h"
#include "support/audio_host_rig.h"
#include "support/host_sound_data.h"
#include "support/temp_files.h"

namespace {

constexpr int32_t kN = 800;  // a game frame at 48 kHz
// Two 16-bit channels make 4 bytes a frame, so a block is 800 * 4 = 3,200 bytes. The queue sizes
// below are multiples of this: 16 * kN is four blocks, 32 * kN is eight.
constexpr uint32_t kBlockBytes = kN * 4;
constexpr char kDropLine[] = "host: frame %d audio block dropped by the level gate (queue %u B)\n";

// The format must take an int and then an unsigned, as kDropLine does. Text past 159 characters
// would be cut off, which would make a comparison with the real line fail.
std::string Format(const char* fmt, int frame, unsigned queued) {
  char line[160];
  snprintf(line, sizeof line, fmt, frame, queued);
  return line;
}

// The test's audio device: a queue whose size the test sets, and every block
// it was given.
struct TestDevice {
  // Stays as the test left it: queueing a block does not raise it, so the level the gate sees is
  // exactly the one the test chose.
  uint32_t queuedBytes = 0;
  std::vector<std::vector<int16_t>> blocks;
  static uint32_t Queued(void* user, uint32_t) { return static_cast<TestDevice*>(user)->queuedBytes; }
  // Copies the samples, because the callers reuse or free their block after the call. The size
  // arrives in bytes, hence the division by 2 to get 16-bit samples.
  static int Queue(void* user, uint32_t, const void* data, uint32_t bytes) {
    const int16_t* s = static_cast<const int16_t*>(data);
    static_cast<TestDevice*>(user)->blocks.emplace_back(s, s + bytes / 2);
    return 1;
  }
  void Install() {
    QvAudioDeviceOps ops{};
    ops.user = this;
    ops.queuedBytes = Queued;
    ops.queue = Queue;
    QvAudioDeviceOpsSet(&ops);
  }
};

// A host on the reference side, the driver blocks gathered, with a device,
// an 800-frame block and the program's work RAM; the mailbox posts go to a
// counting slot.
struct Rig : QvTestAudioRig {
  // 131,072 bytes are the whole 128 KiB of SNES work RAM, so the offsets used below, such as
  // 0x1BEC and 0x1E00, index it directly.
  std::vector<uint8_t> wram = std::vector<uint8_t>(131072, 0);
  std::vector<int16_t> block = std::vector<int16_t>(2 * kN, 0);
  TestDevice device;
  QvAudioServiceInputs in{};
  int posts = 0;
  // The value of $1BEC at the moment of the post, which may differ from the value after the
  // service. It stays -1 until a post happens.
  int pendingAtPost = -1;
  // Handed to the host as the number of NMIs the post crossed, so a test can choose the wait that
  // follows without running a real transfer.
  int32_t postNmis = 0;

  static int Post(void* user, QvAudioHost* h, uint8_t* w) {
    Rig* r = static_cast<Rig*>(user);
    r->posts++;
    r->pendingAtPost = w[0x1BEC];
    h->call.lastNmis = r->postNmis;
    return 1;
  }
  static void Pcm(void*, const int16_t*, int32_t) {}

  // The starting inputs describe a plain running frame: full brightness, no scene request, full
  // volume and a 60 Hz display period. None of the hold conditions is met, so a test sets just
  // those it needs.
  Rig() : QvTestAudioRig("ref") {
    device.Install();
    QvAudioOutputHooks hooks{};
    hooks.user = this;
    hooks.post = Post;
    hooks.pcmFrame = Pcm;
    QvAudioOutputHooksSet(&hooks);
    in.host = host.get();
    in.device = 1;
    in.block = block.data();
    in.blockFrames = kN;
    in.running = 1;
    in.wram = wram.data();
    in.sceneRequest = -1;
    in.brightness = 15;
    in.out.volume = 100;
    in.out.averagePeriodMs = 1000.0 / 60.0;
  }
  QvAudioOutputStats Stats() const {
    QvAudioOutputStats s{};
    QvAudioOutputStatsGet(&s);
    return s;
  }
  // One service at the next frame.
  void Frame() {
    QvAudioServiceFrame(&in);
    in.frame++;
  }
};

// Frames left, right = (index, -index) pushed into the host's FIFO.
void PushRamp(QvAudioHost* h, int count, int from = 0) {
  for (int i = 0; i < count; i++) {
    const int16_t f[2] = {int16_t(from + i), int16_t(-(from + i))};
    QvAudioFifoPush(h, f, 1);
  }
}

// ---- One frame of the side ----

struct CountCase {
  double carry;
  int fill;
  int taken;
};

// A take is 534 or 536 frames, and the long one needs 538 frames left after subtracting the
// samples made ahead. A negative carry means samples ahead, one for each full 32: -96 gives 3, so
// a fill of 541 leaves 538 and passes, while 538 leaves 535 and does not.
TEST(AudioPcmOut, TakesTheLongFrameOnlyWhenTheFifoLeadsTheSidesHeadStart) {
  const CountCase cases[] = {
      {-96.0, 538, 534},  // three samples made ahead: 538 - 3 < 538
      {-96.0, 541, 536},
      {-95.0, 540, 536},  // 95 / 32 leaves two samples ahead
      {0.0, 536, 534},    // enough frames, but not 538
      {0.0, 538, 536},
      {40.0, 538, 536},   // a positive carry owes samples, none ahead
      {0.0, 535, 534},
  };
  for (const CountCase& c : cases) {
    Rig r;
    PushRamp(r.host.get(), c.fill);
    r.host->carry = c.carry;
    std::vector<int32_t> counts;
    QvAudioOutputHooks hooks{};
    hooks.user = &counts;
    // The captureless lambda converts to a plain function pointer, so the vector has to travel
    // through the user pointer. It records the number of frames handed on, which is the count
    // taken and not the 800 frames of the output block.
    hooks.pcmFrame = [](void* u, const int16_t*, int32_t n) { static_cast<std::vector<int32_t>*>(u)->push_back(n); };
    QvAudioOutputHooksSet(&hooks);
    QvAudioPcmOut(r.host.get(), r.block.data(), kN);
    EXPECT_EQ(r.host->fifoFill, uint32_t(c.fill - c.taken)) << "carry " << c.carry << " fill " << c.fill;
    // The read position starts at 0 in a new rig, so after one call it equals the number of frames
    // taken.
    EXPECT_EQ(r.host->fifoRead, c.taken);
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0], c.taken);
    // The last output frame is the last frame taken.
    EXPECT_EQ(r.block[2 * (kN - 1)], c.taken - 1);
    EXPECT_EQ(r.block[2 * (kN - 1) + 1], -(c.taken - 1));
  }
}

TEST(AudioPcmOut, AShortFifoIsStretchedWithCopiesOfItsLastFrame) {
  Rig r;
  PushRamp(r.host.get(), 300, 1000);
  // The filler lies outside the ramp's range of 1000 to 1299, so an output frame that was never
  // written would show up.
  std::vector<int16_t> out(2 * kQvAudioSideFrames, 0x7777);
  // n = 534 takes input frame i for output frame i.
  QvAudioPcmOut(r.host.get(), out.data(), kQvAudioSideFrames);
  for (int i = 0; i < kQvAudioSideFrames; i++) {
    // Output frames 0 to 299 carry 1000 to 1299, and frames 300 to 533 repeat 1299.
    const int expect = 1000 + (i < 300 ? i : 299);
    ASSERT_EQ(out[2 * i], expect) << i;
    ASSERT_EQ(out[2 * i + 1], -expect) << i;
  }
  EXPECT_EQ(r.host->fifoFill, 0u);
  // The read position moves by the 300 real frames, not by the 534 asked for, so the padding
  // copies do not count as consumed input.
  EXPECT_EQ(r.host->fifoRead, 300);
}

TEST(AudioPcmOut, AnEmptyFifoRepeatsTheReferenceSideLastOutput) {
  Rig r;
  QvSnesDsp* dsp = r.host->reference->dsp;
  // Every ring entry gets the same pair, so the result does not depend on which position the DSP
  // wrote last.
  for (auto& f : dsp->ring) {
    f[0] = 1234;
    f[1] = -4321;
  }
  QvAudioPcmOut(r.host.get(), r.block.data(), kN);
  for (int i = 0; i < kN; i++) {
    ASSERT_EQ(r.block[2 * i], 1234) << i;
    ASSERT_EQ(r.block[2 * i + 1], -4321) << i;
  }
  EXPECT_EQ(r.host->fifoFill, 0u);
}

TEST(AudioPcmOut, StretchesTheFrameToTheBlockByNearestPositionInOrder) {
  Rig r;
  // Exactly 534 frames force the short take, since 538 are needed for the long one. The ramp
  // values can then serve as indices into the use counts.
  PushRamp(r.host.get(), 534);
  QvAudioPcmOut(r.host.get(), r.block.data(), kN);
  // 534 frames over 800: every input frame once or twice, in order, ending on
  // the last.
  std::vector<int> uses(534, 0);
  int last = -1;
  for (int i = 0; i < kN; i++) {
    const int v = r.block[2 * i];
    ASSERT_GE(v, last);
    // A step of at most 1 means that no input frame is skipped. Together with the check above it,
    // which forbids going back, this proves the order.
    ASSERT_LE(v - last, 1) << i;
    uses[v]++;
    last = v;
  }
  EXPECT_EQ(r.block[0], 0);
  EXPECT_EQ(last, 533);
  for (int u : uses) EXPECT_TRUE(u == 1 || u == 2);
}

TEST(AudioPcmOut, DoesNothingWithoutAHostABlockOrFrames) {
  Rig r;
  // 600 frames would be enough for a full take, so an unchanged fill proves that the refused calls
  // returned before touching the FIFO. The 55s do the same for the output buffer.
  PushRamp(r.host.get(), 600);
  std::vector<int16_t> out(2 * kN, 55);
  QvAudioPcmOut(nullptr, out.data(), kN);
  QvAudioPcmOut(r.host.get(), nullptr, kN);
  QvAudioPcmOut(r.host.get(), out.data(), 0);
  QvAudioPcmOut(r.host.get(), out.data(), -5);
  EXPECT_EQ(r.host->fifoFill, 600u);
  for (int16_t s : out) ASSERT_EQ(s, 55);
}

// Without a plugged slot the frames go to the captures' raw PCM file, which
// writes nothing while QV_AUDIO_PCM is unset.
TEST(AudioPcmOut, AnEmptyPcmSlotGoesToTheRawPcmFileQuietly) {
  Rig r;
  // Clears both slots the rig had plugged, so the frames take the built-in route.
  QvAudioOutputHooksSet(nullptr);
  QvTestNotes notes;
  // Three long takes need 3 * 536 = 1,608 frames, so the FIFO never runs short here.
  PushRamp(r.host.get(), 2000);
  for (int i = 0; i < 3; i++) QvAudioPcmOut(r.host.get(), r.block.data(), kN);
  EXPECT_EQ(notes.text, "");
}

TEST(AudioPcmOut, TheFifoTraceNamesEveryKthCall) {
  Rig r;
  // The value is the interval K: with 2, the second of the three calls prints and the first and
  // third stay quiet.
  QvTestEnv trace("QV_AUDIO_FIFOTRACE", "2");
  PushRamp(r.host.get(), 1068 + 100);
  // A carry of -12.5 is less than one whole sample of 32 ahead, so the first call still takes 536
  // frames. That gives the 632 in the expected line.
  r.host->carry = -12.5;
  QvTestNotes notes;
  for (int i = 0; i < 3; i++) QvAudioPcmOut(r.host.get(), r.block.data(), kN);
  // Call 2 sees the fill left by call 1 (1,168 - 536).
  EXPECT_EQ(notes.text, "audiofifo out2 queued=632 (1.2 frames) dropped=0 carry=-12.5 muted=0\n");
}

// ---- Volume and mute ----

struct VolumeCase {
  int32_t volume;
  int32_t mute;
  int16_t in;
  int16_t out;
};

// Integer scaling drops the fraction towards zero: 50 % of -3 is -1.5 and becomes -1, where an
// arithmetic shift would give -2. Volumes outside 0 to 100 act as the nearest limit, so 150 leaves
// 20000 unchanged and -20 gives 0. Mute wins over any volume.
TEST(AudioVolume, ScalesEverySampleTruncatingTowardsZero) {
  const VolumeCase cases[] = {
      {50, 0, -3, -1},        {50, 0, 3, 1},         {50, 0, 32767, 16383}, {50, 0, -32768, -16384},
      {100, 0, -32768, -32768}, {100, 0, 12345, 12345}, {0, 0, 999, 0},         {100, 1, 32767, 0},
      {37, 1, -5, 0},         {99, 0, 100, 99},      {1, 0, -199, -1},      {150, 0, 20000, 20000},
      {-20, 0, 20000, 0},
  };
  for (const VolumeCase& c : cases) {
    // 13 samples: one group of eight and a tail.
    std::vector<int16_t> s(13, c.in);
    QvAudioOutputSettings set{c.volume, c.mute, 1000.0 / 60.0, 0};
    QvAudioVolumeScale(s.data(), int32_t(s.size()), &set);
    for (int16_t v : s) ASSERT_EQ(v, c.out) << "volume " << c.volume << " mute " << c.mute << " in " << c.in;
  }
}

TEST(AudioService, QueuesTheBlockScaledByTheVolumeOnTheProgramClock) {
  const VolumeCase cases[] = {{50, 0, -3, -1}, {100, 0, -3, -3}, {100, 1, -3, 0}, {50, 0, 7, 3}};
  for (const VolumeCase& c : cases) {
    Rig r;
    r.in.out.volume = c.volume;
    r.in.out.mute = c.mute;
    // Frames waiting ahead of what the side makes in this frame.
    QvAudioFifoReset(r.host.get());
    for (int i = 0; i < 2000; i++) {
      const int16_t f[2] = {c.in, c.in};
      QvAudioFifoPush(r.host.get(), f, 1);
    }
    r.Frame();
    ASSERT_EQ(r.device.blocks.size(), 1u);
    ASSERT_EQ(r.device.blocks[0].size(), size_t(2 * kN));
    for (int16_t v : r.device.blocks[0]) ASSERT_EQ(v, c.out) << "volume " << c.volume << " mute " << c.mute;
  }
}

// ---- The program clock's gate ----

TEST(AudioService, TheProgramClockDropsABlockPastSixQueuedBlocks) {
  struct Case {
    uint32_t queued;
    bool kept;
  } cases[] = {{19200, true}, {19201, false}, {0, true}, {64000, false}};
  for (const Case& c : cases) {
    Rig r;
    r.in.out.traceOn = 1;
    r.in.frame = 42;
    r.device.queuedBytes = c.queued;
    QvTestNotes notes;
    r.Frame();
    const QvAudioOutputStats s = r.Stats();
    EXPECT_EQ(r.device.blocks.size(), c.kept ? 1u : 0u) << c.queued;
    if (c.kept) {
      EXPECT_EQ(r.device.blocks[0].size() * 2, size_t(kBlockBytes));
    }
    EXPECT_EQ(s.queued, c.kept ? 1 : 0);
    EXPECT_EQ(s.dropped, c.kept ? 0 : 1);
    // The highest level is recorded for dropped blocks too, so the statistic shows how far the
    // queue went and not just how far it was allowed to go.
    EXPECT_EQ(s.maxQueue, long(c.queued));
    EXPECT_EQ(s.lastQueued, c.queued);
    EXPECT_EQ(notes.Count(Format(kDropLine, 42, c.queued)), c.kept ? 0 : 1);
  }
}

TEST(AudioService, ADroppedBlockIsSilentWithoutTheHostTrace) {
  Rig r;
  // Well above the 19,200-byte limit. The host trace is off in the rig's inputs, so the drop
  // appears in the counter alone.
  r.device.queuedBytes = 30000;
  QvTestNotes notes;
  r.Frame();
  EXPECT_EQ(r.Stats().dropped, 1);
  EXPECT_EQ(notes.text.find("dropped by the level gate"), std::string::npos);
}

TEST(AudioService, WithoutADeviceTheSideStillRunsAndNothingIsQueued) {
  Rig r;
  r.in.device = 0;
  const int64_t before = QvAudioFramesRun();
  for (int i = 0; i < 3; i++) r.Frame();
  EXPECT_EQ(QvAudioFramesRun() - before, 3);
  EXPECT_TRUE(r.device.blocks.empty());
  EXPECT_EQ(r.Stats().serviced, 3);
  // One frame of samples each, nobody draining them.
  EXPECT_GE(r.host->fifoFill, 3u * 533u);
}

TEST(AudioService, WithoutADeviceTheFramesStillReachThePcmFile) {
  Rig r;
  const std::string path = r.dir.File("out.raw");
  QvTestEnv pcm("QV_AUDIO_PCM", path.c_str());
  // The pcmFrame slot stays empty on purpose, since a plugged slot would receive the frames in
  // place of the file. The post slot has to be set again because the whole set of hooks is
  // replaced.
  QvAudioOutputHooks hooks{};
  hooks.user = &r;
  hooks.post = Rig::Post;  // the file is the capture's own
  QvAudioOutputHooksSet(&hooks);
  r.in.device = 0;
  // With neither a device nor a block, the capture has to fetch the samples without the caller's
  // buffer.
  r.in.block = nullptr;
  r.in.blockFrames = 0;
  for (int i = 0; i < 3; i++) r.Frame();
  EXPECT_TRUE(r.device.blocks.empty());
  // Three frames of kQvPcmFrameOut stereo pairs, 4 bytes each.
  EXPECT_EQ(QvTestReadFile(path).size(), 3u * size_t(kQvPcmFrameOut) * 4u);
  // The capture takes each frame's samples: the FIFO does not grow.
  EXPECT_LT(r.host->fifoFill, 600u);
}

// ---- The display clock ----

QvAudioOutputSettings Sixty() { return QvAudioOutputSettings{100, 0, 1000.0 / 60.0, 0}; }

std::vector<int16_t> Ramp(int from) {
  std::vector<int16_t> b(2 * kN);
  for (int i = 0; i < kN; i++) {
    b[2 * i] = int16_t(from + i);
    b[2 * i + 1] = int16_t(-(from + i));
  }
  return b;
}

// At four queued blocks and a 60 Hz period the ratio is exactly 1, so the block passes unchanged
// except for a delay of one frame. That delay lets the resampler interpolate across a block
// boundary: the last frame of one block is kept as the left neighbour of the next one's first.
// Block 1 therefore starts with 799 and continues with 1000, 1001 and so on.
TEST(AudioResample, AFourBlockQueueOnASixtyHertzDisplayPassesTheBlockOneFrameLate) {
  Rig r;
  const QvAudioOutputSettings s = Sixty();
  for (int k = 0; k < 3; k++) {
    std::vector<int16_t> b = Ramp(1000 * k);
    ASSERT_EQ(QvAudioResampleQueue(1, b.data(), kN, 16 * kN, k, &s), 1);
    EXPECT_EQ(r.Stats().ratio, 1.0);
  }
  ASSERT_EQ(r.device.blocks.size(), 3u);
  for (int k = 0; k < 3; k++) {
    const std::vector<int16_t>& out = r.device.blocks[size_t(k)];
    ASSERT_EQ(out.size(), size_t(2 * kN)) << k;
    // The first frame is the previous block's last (none before the first).
    EXPECT_EQ(out[0], k == 0 ? 0 : 1000 * (k - 1) + kN - 1);
    for (int i = 1; i < kN; i++) ASSERT_EQ(out[2 * i], 1000 * k + i - 1) << k << " " << i;
  }
  EXPECT_EQ(r.Stats().fraction, 0.0);
}

// Eight blocks are twice the target, yet the correction stops at 0.3 %, which keeps the change of
// pitch small. The queue then shrinks slowly, by about 2.4 frames a block. This level is also the
// highest the display clock's gate lets through, so all ten blocks are kept.
TEST(AudioResample, ALongQueueSlowsTheOutputByAtMostPointThreePercent) {
  Rig r;
  const QvAudioOutputSettings s = Sixty();
  size_t frames = 0;
  for (int k = 0; k < 10; k++) {
    std::vector<int16_t> b = Ramp(0);
    QvAudioResampleQueue(1, b.data(), kN, 32 * kN, k, &s);
    EXPECT_DOUBLE_EQ(r.Stats().ratio, 0.997);
  }
  for (const auto& out : r.device.blocks) frames += out.size() / 2;
  // 8,000 input frames at 0.997.
  EXPECT_NEAR(double(frames), 7976.0, 1.0);
}

TEST(AudioResample, InterpolatesBetweenFramesAtTheCarriedFraction) {
  Rig r;
  // A display 0.1 % slower than the grid at the target queue: ratio 1.001.
  const QvAudioOutputSettings s{100, 0, 1000.0 / 60.0 * 1.001, 0};
  std::vector<int16_t> b(2 * kN);
  // Steps of 40 between neighbouring frames make a fraction visible after truncation. The largest
  // value, 40 * 799 = 31,960, still fits 16 bits.
  for (int i = 0; i < kN; i++) b[2 * i] = b[2 * i + 1] = int16_t(40 * i);
  QvAudioResampleQueue(1, b.data(), kN, 16 * kN, 0, &s);
  const std::vector<int16_t>& out = r.device.blocks.at(0);
  ASSERT_EQ(out.size() / 2, 801u);  // p = j / 1.001 < 800 for j = 0 .. 800
  // Output frame 500 stands at p = 500 / 1.001 = 499.50: between input 498
  // and 499, truncated.
  const double p = 500.0 / 1.001;
  const int k = int(p);
  // Position p counts from the carried frame, so whole position k stands for input k - 1. Here k =
  // 499 and p - k is about 0.5005, giving 40 * 498 + 20.02, which truncates to 19,940.
  const int expect = int(40.0 * (k - 1) + 40.0 * (p - k));
  EXPECT_EQ(out[1000], expect);
  EXPECT_EQ(out[1001], expect);
  // The fraction is where the next block's first output frame falls: 801 / 1.001 is about 800.2,
  // so 0.2 of a frame is carried over.
  EXPECT_NEAR(r.Stats().fraction, 801.0 / 1.001 - 800.0, 1e-9);
}

// Closes the loop that the other tests leave open: the queue size that comes out of one step is
// fed into the next. It must reach four blocks from above and from below, and on displays slightly
// off 60 Hz.
TEST(AudioResample, TheQueueSettlesAtFourBlocks) {
  struct Case {
    double displayHz;
    uint32_t startQueue;
  } cases[] = {{60.0, 32 * kN}, {60.0, 4 * kN}, {59.94, 16 * kN}, {60.5, 24 * kN}};
  for (const Case& c : cases) {
    Rig r;
    const double period = 1000.0 / c.displayHz;
    const QvAudioOutputSettings s{100, 0, period, 0};
    // The device plays 48 frames a millisecond of the display's frame.
    const double drain = period * 48.0 * 4.0;
    double queue = double(c.startQueue);
    for (int f = 0; f < 8000; f++) {
      std::vector<int16_t> b = Ramp(0);
      // Keeps one block at a time, so at(0) below is this step's output. If the gate had dropped
      // the block, at(0) would throw and the test would fail.
      r.device.blocks.clear();
      QvAudioResampleQueue(1, b.data(), kN, uint32_t(queue), f, &s);
      queue += double(r.device.blocks.at(0).size() * 2);
      // A device that has run dry holds nothing, so the level cannot go below zero.
      queue = std::max(0.0, queue - drain);
    }
    // The 400 bytes allowed are 100 frames, an eighth of a block.
    EXPECT_NEAR(queue, 16.0 * kN, 400.0) << c.displayHz << " Hz from " << c.startQueue;
    // Once the queue has settled, what remains of the ratio is the display's own rate against the
    // 60 Hz grid: 60 / 59.94 is about 1.001, and 60 / 60.5 about 0.992. The 0.3 % limit thus
    // applies to the queue's correction and not to the whole ratio.
    EXPECT_NEAR(r.Stats().ratio, period / (1000.0 / 60.0), 0.0002) << c.displayHz;
  }
}

// One byte past eight blocks is refused. The position and the carried frame move on all the same,
// because the input block is gone either way and the next one has to continue from its end.
TEST(AudioResample, DropsTheBlockPastEightQueuedBlocksAfterSteppingItsState) {
  Rig r;
  QvAudioOutputSettings s = Sixty();
  s.traceOn = 1;
  QvTestNotes notes;
  std::vector<int16_t> b = Ramp(0);
  EXPECT_EQ(QvAudioResampleQueue(1, b.data(), kN, 32 * kN + 1, 7, &s), 0);
  EXPECT_TRUE(r.device.blocks.empty());
  EXPECT_EQ(notes.text, Format(kDropLine, 7, 32 * kN + 1));
  // The dropped block still moved the position and became the carried frame.
  const double fraction = r.Stats().fraction;
  EXPECT_GT(fraction, 0.0);
  b = Ramp(5000);
  EXPECT_EQ(QvAudioResampleQueue(1, b.data(), kN, 32 * kN, 8, &s), 1);
  // The first output frame lies between 799, the last sample of the dropped block, and 5000, at
  // the stored fraction. With a ratio of 0.997, 798 output frames leave a fraction of about 0.401,
  // so the result is near 2,484.
  EXPECT_EQ(r.device.blocks.at(0)[0], int16_t(double(kN - 1) + double(5000 - (kN - 1)) * fraction));
}

TEST(AudioResample, APeriodThatIsNoPeriodKeepsTheGridsRate) {
  // NaN is listed separately because every ordered comparison with it is false, so a test such as
  // "period <= 0" would let it through.
  for (double period : {0.0, -16.0, std::nan("")}) {
    Rig r;
    const QvAudioOutputSettings s{100, 0, period, 0};
    for (int k = 0; k < 3; k++) {
      std::vector<int16_t> b = Ramp(1000 * k);
      ASSERT_EQ(QvAudioResampleQueue(1, b.data(), kN, 16 * kN, k, &s), 1) << period;
    }
    ASSERT_EQ(r.device.blocks.size(), 3u) << period;
    for (const auto& out : r.device.blocks) EXPECT_EQ(out.size(), size_t(2 * kN)) << period;
    // Index 2 is the left sample of output frame 1, which holds the first input frame of block 2
    // because of the one-frame delay.
    EXPECT_EQ(r.device.blocks[2][2 * 1], 2000) << period;
    EXPECT_EQ(r.Stats().ratio, 1.0) << period;
    EXPECT_EQ(r.Stats().fraction, 0.0) << period;
  }
}

TEST(AudioResample, RefusesABlockItCannotRead) {
  Rig r;
  const QvAudioOutputSettings s = Sixty();
  std::vector<int16_t> b = Ramp(0);
  EXPECT_EQ(QvAudioResampleQueue(1, nullptr, kN, 0, 0, &s), 0);
  EXPECT_EQ(QvAudioResampleQueue(1, b.data(), 0, 0, 0, &s), 0);
  EXPECT_EQ(QvAudioResampleQueue(1, b.data(), kN, 0, 0, nullptr), 0);
  EXPECT_TRUE(r.device.blocks.empty());
  // The three calls passed a queue size of 0. A level still below zero shows that none of them
  // took that size up as a measurement.
  EXPECT_LT(r.Stats().level, 0.0);
}

// The output stops at 976 frames although the input has 1,600. Carrying the plain difference would
// leave the position at 976 - 1600 = -624, and the next call would read in front of its block, so
// the carried fraction must not be negative.
TEST(AudioResample, ABlockLargerThanTheBufferNeverReadsBeforeItsFirstFrame) {
  Rig r;
  const QvAudioOutputSettings s = Sixty();
  // 1,600 frames (a 96 kHz block) fill the 976-frame buffer.
  std::vector<int16_t> big(2 * 1600, 9);
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(QvAudioResampleQueue(1, big.data(), 1600, 16 * 1600, k, &s), 1);
    EXPECT_EQ(r.device.blocks.back().size() / 2, size_t(kQvAudioResampleMax));
    EXPECT_GE(r.Stats().fraction, 0.0);
  }
}

TEST(AudioService, TheDisplayClockResamplesAndScalesTheBlock) {
  Rig r;
  r.in.screenClock = 1;
  r.in.out.mute = 1;
  // Four blocks are the resampler's target, so the ratio is 1 and the block keeps its 800 frames.
  r.device.queuedBytes = 16 * kN;
  r.Frame();
  ASSERT_EQ(r.device.blocks.size(), 1u);
  EXPECT_EQ(r.device.blocks[0].size(), size_t(2 * kN));
  for (int16_t v : r.device.blocks[0]) ASSERT_EQ(v, 0);
  EXPECT_EQ(r.Stats().queued, 1);
  // Seven blocks pass this gate (not the program clock's), nine do not.
  r.device.queuedBytes = 28 * kN;
  r.Frame();
  r.device.queuedBytes = 36 * kN;
  r.Frame();
  EXPECT_EQ(r.device.blocks.size(), 2u);
  EXPECT_EQ(r.Stats().queued, 2);
  EXPECT_EQ(r.Stats().dropped, 1);
}

// ---- Holds and catch-ups ----

struct HoldCase {
  const char* name;
  int prepared, stage, reboot, fieldFades, loadKind, transition, brightness;
  // The value expected from QvAudioHeldKind. 0 means that the frame was not held and the side ran.
  int32_t heldKind;
};

void ApplyHold(Rig& r, const HoldCase& c) {
  r.in.worldLoadPrepared = c.prepared;
  r.in.stageLoadValue = c.stage;
  r.in.rebootOp = c.reboot;
  r.in.loadKind = c.loadKind;
  r.in.transitionState = c.transition;
  r.in.brightness = c.brightness;
  // The field's fade is read from work RAM, so it needs the RAM pointer as well as the two bytes.
  // Without fieldWram set, the rows for the other loads leave this path alone.
  if (c.fieldFades) {
    r.in.fieldWram = r.wram.data();
    r.wram[0x0117] = 0x80;
    r.wram[0x0119] = 0;
  }
}

// A load holds the side when its own request is set, its load kind matches, the transition is 1
// and brightness is at most 1. The field's fade needs neither the transition nor the dark screen:
// its row holds at transition 0 and brightness 15. When the field fades and the prepared value is
// set at the same time, as in the last row, nothing is held.
TEST(AudioService, HoldsTheSideInTheBlackFrameBeforeALoad) {
  const HoldCase cases[] = {
      {"overworld exit", 1, 0, 0, 0, 3, 1, 1, 2},
      {"stage value 1", 0, 1, 0, 0, 1, 1, 0, 3},
      {"stage value 3", 0, 3, 0, 0, 1, 1, 1, 6},
      {"reboot op", 0, 0, 1, 0, 1, 1, 1, 4},
      {"field fades", 0, 0, 0, 1, 1, 0, 15, 1},
      {"screen still lit", 1, 0, 0, 0, 3, 1, 2, 0},
      {"wrong load kind", 1, 0, 0, 0, 1, 1, 1, 0},
      {"not fading out", 0, 0, 1, 0, 1, 3, 0, 0},
      {"the field fades, the prepared value not", 1, 0, 0, 1, 3, 1, 0, 0},
  };
  for (const HoldCase& c : cases) {
    Rig r;
    ApplyHold(r, c);
    const int64_t before = QvAudioFramesRun();
    r.Frame();
    EXPECT_EQ(QvAudioHeldKind(), c.heldKind) << c.name;
    EXPECT_EQ(QvAudioFramesRun() - before, c.heldKind ? 0 : 1) << c.name;
    EXPECT_EQ(r.Stats().held, c.heldKind ? 1 : 0) << c.name;
    // Read and cleared whatever came of them.
    EXPECT_EQ(r.in.worldLoadPrepared, 0) << c.name;
    EXPECT_EQ(r.in.stageLoadValue, 0) << c.name;
    EXPECT_EQ(r.in.rebootOp, 0) << c.name;
  }
}

TEST(AudioService, ALoadHeldForThreeFramesMakesTheNextServiceRunFour) {
  Rig r;
  for (int i = 0; i < 3; i++) {
    // Has to be set again for each frame, because the service clears it.
    r.in.rebootOp = 1;
    r.in.loadKind = 1;
    r.in.transitionState = 1;
    r.in.brightness = 1;
    r.Frame();
    EXPECT_EQ(QvAudioHeldKind(), 4);
  }
  EXPECT_EQ(QvAudioFramesRun(), 0);
  r.in.transitionState = 3;
  r.Frame();
  EXPECT_EQ(QvAudioHeldKind(), 0);
  // The three held frames are owed and made up together with the current one, 3 + 1 = 4, so the
  // side's count of frames does not fall behind the program's. Each of the four also queues its
  // own block.
  EXPECT_EQ(QvAudioFramesRun(), 4);
  const QvAudioOutputStats s = r.Stats();
  EXPECT_EQ(s.held, 0);
  // Counts the calls of the service, three held and one that ran. It equals the four frames run by
  // coincidence of this sequence.
  EXPECT_EQ(s.serviced, 4);
  EXPECT_EQ(s.irregular, 4);  // three holds and the catch-up
  EXPECT_EQ(s.queued, 4);
  EXPECT_EQ(r.device.blocks.size(), 4u);
  r.Frame();
  EXPECT_EQ(QvAudioFramesRun(), 5);
  // The frame after the catch-up is regular again, so the count stays at four.
  EXPECT_EQ(r.Stats().irregular, 4);
}

TEST(AudioService, TheFreeSyncNeverHolds) {
  Rig r;
  // The other inputs are those that give hold kind 4 in the tests above, so the free sync alone
  // makes the difference.
  r.in.syncFree = 1;
  r.in.rebootOp = 1;
  r.in.loadKind = 1;
  r.in.transitionState = 1;
  r.in.brightness = 0;
  r.Frame();
  EXPECT_EQ(QvAudioHeldKind(), 0);
  EXPECT_EQ(QvAudioFramesRun(), 1);
  EXPECT_EQ(r.Stats().irregular, 0);
}

// A hold needs frame timing on, request 2 and no sequence frames. On top of that the fade phase
// must be 2, whether lit or not, or 0 with the request not lit. The rows that are not held each
// break one of these conditions.
TEST(AudioService, HoldsForAPendingSceneRequestTwoOnADarkScreen) {
  struct Case {
    int timing, request, phase, lit, sequence;
    bool held;
  } cases[] = {
      {1, 2, 2, 1, 0, true},   {1, 2, 0, 0, 0, true},   {1, 2, 0, 1, 0, false}, {1, 2, 1, 0, 0, false},
      {1, 2, 3, 0, 0, false},  {0, 2, 2, 0, 0, false},  {1, 3, 2, 0, 0, false}, {1, 2, 2, 0, 5, false},
  };
  for (const Case& c : cases) {
    Rig r;
    r.in.fieldWram = r.wram.data();
    r.in.frameTiming = c.timing;
    r.in.sceneRequest = c.request;
    r.in.sceneFadePhase = c.phase;
    r.in.sceneRequestLit = c.lit;
    r.in.sequenceFrames = c.sequence;
    r.Frame();
    EXPECT_EQ(QvAudioHeldScene(), c.held ? 1 : 0) << c.timing << c.request << c.phase << c.lit << c.sequence;
    EXPECT_EQ(QvAudioFramesRun(), c.held ? 0 : 1);
  }
}

TEST(AudioService, TheFirstFrameAfterAnAdoptedStateIsSkippedOnce) {
  Rig r;
  r.in.adoptedOracle = 1;
  r.Frame();
  EXPECT_EQ(QvAudioFramesRun(), 0);
  EXPECT_TRUE(r.device.blocks.empty());
  for (int i = 0; i < 2; i++) r.Frame();
  // Three services run two frames: unlike a frame held for a load, the skipped one is not made up
  // later. The flag is set once here, so the later frames also show that it does not skip again.
  EXPECT_EQ(QvAudioFramesRun(), 2);
  EXPECT_EQ(r.Stats().serviced, 3);
}

TEST(AudioService, DoesNothingWithoutAHost) {
  Rig r;
  r.in.host = nullptr;
  r.Frame();
  EXPECT_EQ(r.posts, 0);
  EXPECT_EQ(r.Stats().serviced, 0);
  // A null input has no result to compare; the call just has to return.
  QvAudioServiceFrame(nullptr);
}

// ---- The mailbox ----

TEST(AudioService, PostsEveryFrameOffTheOverworldUnlessAMenuOrGateWarpRuns) {
  struct Case {
    int menu, warp;
    int posts;
  } cases[] = {{0, 0, 3}, {1, 0, 0}, {0, 1, 0}};
  for (const Case& c : cases) {
    Rig r;
    r.in.menuOpen = c.menu;
    r.in.gateWarpProgram = c.warp;
    for (int i = 0; i < 3; i++) r.Frame();
    EXPECT_EQ(r.posts, c.posts);
  }
}

// $1BEC serves as both request and lock. It goes from 1 to 0xFF before the post, stays 0xFF while
// the countdown runs, and returns to 0 when the countdown ends. With two NMIs crossed, the flag is
// released on the second frame after the post.
TEST(AudioService, TheOverworldPostsItsPendingCommandAndWaitsForTheNmisItCrossed) {
  Rig r;
  r.in.overworld = 1;
  r.in.frameTiming = 1;
  r.postNmis = 2;
  r.Frame();
  EXPECT_EQ(r.posts, 0);  // nothing pending
  r.wram[0x1BEC] = 1;
  r.Frame();
  EXPECT_EQ(r.posts, 1);
  EXPECT_EQ(r.pendingAtPost, 0xFF);
  EXPECT_EQ(r.in.worldSoundCountdown, 2);
  EXPECT_EQ(r.wram[0x1BEC], 0xFF);
  r.Frame();
  EXPECT_EQ(r.in.worldSoundCountdown, 1);
  EXPECT_EQ(r.wram[0x1BEC], 0xFF);
  r.Frame();
  EXPECT_EQ(r.in.worldSoundCountdown, 0);
  EXPECT_EQ(r.wram[0x1BEC], 0);
  // Still one post: 0xFF in the flag must not be taken for a new command while the wait runs.
  EXPECT_EQ(r.posts, 1);
}

// Each row removes the wait in a different way: frame timing off, instant sound on, or a post that
// crossed no NMI. The flag then goes back to 0 within the same service.
TEST(AudioService, TheOverworldClearsItsPendingFlagAtOnceWithoutAWait) {
  struct Case {
    int timing, instant;
    int32_t nmis;
  } cases[] = {{0, 0, 2}, {1, 1, 2}, {1, 0, 0}};
  for (const Case& c : cases) {
    Rig r;
    r.in.overworld = 1;
    r.in.frameTiming = c.timing;
    r.in.soundInstant = c.instant;
    r.postNmis = c.nmis;
    r.wram[0x1BEC] = 1;
    r.Frame();
    EXPECT_EQ(r.posts, 1);
    EXPECT_EQ(r.wram[0x1BEC], 0);
    EXPECT_EQ(r.in.worldSoundCountdown, 0);
  }
}

// Any one of the five conditions is enough to stop the post. $1BEC has to stay 1, since clearing
// it would lose the command that is waiting.
TEST(AudioService, TheOverworldsWaitsKeepItsMailboxUnposted) {
  struct Case {
    const char* name;
    uint8_t entering;
    int fade, pending, holdFrames, holdFlag;
  } cases[] = {
      {"$027C = 3", 3, 0, 0, 0, 0},      {"entrance fade", 0, 4, 0, 0, 0}, {"entrance waits", 0, 0, 1, 0, 0},
      {"hold frames", 0, 0, 0, 2, 0},    {"hold flag", 0, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    Rig r;
    r.in.overworld = 1;
    r.wram[0x1BEC] = 1;
    r.wram[0x027C] = c.entering;
    r.in.worldEntranceFade = c.fade;
    r.in.worldEntrancePending = c.pending;
    r.in.worldHoldFrames = c.holdFrames;
    r.in.worldHoldFlag = c.holdFlag;
    r.Frame();
    EXPECT_EQ(r.posts, 0) << c.name;
    EXPECT_EQ(r.wram[0x1BEC], 1) << c.name;
  }
}

// In transitions 0 and 1 the flag uses up the frame: it is cleared and no post is made. In
// transition 3 the post goes ahead and the flag stays set for a later frame.
TEST(AudioService, TheOverworldsSkipFlagTakesThePostsPlaceOutsideTheBlackPhase) {
  struct Case {
    int transition;
    int posts;
    int skipAfter;
  } cases[] = {{0, 0, 0}, {1, 0, 0}, {3, 1, 1}};
  for (const Case& c : cases) {
    Rig r;
    r.in.overworld = 1;
    r.in.worldSkipFrame = 1;
    r.in.transitionState = c.transition;
    r.wram[0x1BEC] = 1;
    r.Frame();
    EXPECT_EQ(r.posts, c.posts) << c.transition;
    EXPECT_EQ(r.in.worldSkipFrame, c.skipAfter) << c.transition;
  }
}

TEST(AudioService, AnEmptyPostSlotPostsThroughTheMailbox) {
  Rig r;
  QvAudioOutputHooks hooks{};
  // Leaves the post slot empty, so the service uses its own mailbox post in place of the counting
  // one.
  hooks.pcmFrame = Rig::Pcm;
  QvAudioOutputHooksSet(&hooks);
  QvTestNotes notes;
  r.wram[0x1E00] = 0;  // nothing to do: the post returns without a command
  r.Frame();
  r.Frame();
  EXPECT_EQ(notes.Count("NOT PORTED: the current mode's mailbox post"), 0);
}

// ---- Traces and checks ----

TEST(AudioService, TheMailTraceNamesEachChangeOfTheMailbox) {
  Rig r;
  QvTestEnv trace("QV_MAILTRACE", "1");
  QvTestNotes notes;
  r.in.frame = 5;
  // The trace compares the four bytes at $1E00 with those it saw last, so an unchanged mailbox
  // prints nothing, even on the first frame.
  r.Frame();  // all zero, as last seen
  r.wram[0x1E00] = 0x10;
  r.wram[0x1E01] = 0x2A;
  r.Frame();
  r.Frame();  // unchanged
  char line[160];
  snprintf(line, sizeof line, "mailtrace f6 SERVICE inWorld=0 $1E00=10 2A 00 00 buf=%p\n",
           static_cast<const void*>(r.wram.data()));
  EXPECT_EQ(notes.text, line);
}

TEST(AudioService, TheVoiceTraceCountsTheSoundingVoicesEachFrame) {
  Rig r;
  QvTestEnv trace("QV_AUDIO_VOICETRACE", "1");
  // Any envelope above zero counts as sounding, so 100 and 1 weigh the same and make n=2.
  r.host->reference->dsp->voices[2].envelope = 100;
  r.host->reference->dsp->voices[5].envelope = 1;
  QvTestNotes notes;
  r.in.frame = 9;
  r.in.device = 0;
  r.Frame();
  EXPECT_EQ(notes.text, "voices f9 n=2\n");
}

TEST(AudioService, TheSilenceCheckReportsSoundingFramesAndTheLongestSilentRun) {
  Rig r;
  // The value gives the first and last frame of the window, both included, so 2:7 covers six
  // frames. The loop runs on to frame 9 to show that later frames neither change the report nor
  // print it again.
  QvTestEnv silence("QV_AUDIO_SILENCE", "2:7");
  r.in.device = 0;
  testing::internal::CaptureStdout();
  // Sounding at frames 2 and 6 only: silent runs 3-5 (3 frames) and 7.
  for (int f = 0; f < 10; f++) {
    for (auto& v : r.host->reference->dsp->voices) v.envelope = 0;
    if (f == 2 || f == 6) r.host->reference->dsp->voices[0].envelope = 0x7FF;
    r.in.frame = f;
    QvAudioServiceFrame(&r.in);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "audiosilence: f2-7 sounding 2/6 frames, longest silent run 3\n");
}

// The check ends the run at frame 10 by clearing the running flag. Services at frames 0 to 10
// queue 11 blocks, and the clock stands at 10 * 16.67 = 167 ms. A hold at frame 4 is made up at
// frame 5, so the totals match, but those two irregular frames alone turn the verdict to DRIFT.
// The one present skip appears in both lines and does not affect it.
TEST(AudioService, ThePaceCheckEndsTheRunWithItsVerdict) {
  struct Case {
    int holdAt;
    const char* line;
  } cases[] = {
      {-1,
       "audiopace: iters=10 frames=10 ticks=10 irregular=0 queued=11 skipped=0 maxq=0 elapsedMs=167 expect=10.0 "
       "drift=+0.0 presentskips=1 reanchors=0 droppedMs=0 verdict=OK\n"},
      {4,
       "audiopace: iters=10 frames=10 ticks=10 irregular=2 queued=11 skipped=0 maxq=0 elapsedMs=167 expect=10.0 "
       "drift=+0.0 presentskips=1 reanchors=0 droppedMs=0 verdict=DRIFT\n"},
  };
  for (const Case& c : cases) {
    Rig r;
    QvTestEnv pace("QV_AUDIO_PACE", "10");
    testing::internal::CaptureStdout();
    // The bound of 12 is there so that the loop also ends if the check never stops the run.
    for (int f = 0; f <= 12 && r.in.running; f++) {
      r.in.frame = f;
      r.in.clockMs = f * 1000.0 / 60.0;
      r.in.presentSkips = f >= 3 ? 1 : 0;
      if (f == c.holdAt) {
        r.in.rebootOp = 1;
        r.in.loadKind = 1;
        r.in.transitionState = 1;
        r.in.brightness = 1;
      } else {
        // The inputs keep their values between services, so the hold has to be undone by hand. The
        // reboot request needs no reset, as the service clears it.
        r.in.transitionState = 0;
        r.in.brightness = 15;
      }
      QvAudioServiceFrame(&r.in);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    EXPECT_EQ(r.in.running, 0);
    EXPECT_EQ(r.in.frame, 10);
  }
}

TEST(AudioService, TheProbeReportsThePortsAndWritesTheAudioRam) {
  Rig r;
  QvTestDir dir;
  const std::string path = dir.File("aram.bin");
  QvTestEnv probe("QV_AUDIO_PROBE", "2");
  QvTestEnv aram("QV_AUDIO_PROBE_ARAM", path.c_str());
  r.in.scene = 17;
  r.in.device = 0;
  r.in.fieldWram = r.wram.data();
  r.wram[0x29AE] = 0x2C;
  testing::internal::CaptureStdout();
  // The probe clears the running flag at its frame, which ends the loop. The host therefore still
  // has the state that was reported, and the expected line can be built from it afterwards.
  for (int f = 0; f < 4 && r.in.running; f++) {
    r.in.frame = f;
    QvAudioServiceFrame(&r.in);
  }
  const std::string text = testing::internal::GetCapturedStdout();
  EXPECT_EQ(r.in.running, 0);
  EXPECT_EQ(r.in.frame, 2);
  uint8_t cpu[4], spc[4];
  QvAudioReadPorts(r.host.get(), cpu, spc);
  char line[200];
  snprintf(line, sizeof line,
           "audioprobe: f2 scene=17 inWorld=0 vm=1 song$29AE=2C ports in=%02X %02X %02X %02X out=%02X %02X %02X "
           "%02X voices=%d aramfnv=%08X\n",
           cpu[0], cpu[1], cpu[2], cpu[3], spc[0], spc[1], spc[2], spc[3], QvAudioVoiceCount(r.host.get()),
           QvAudioAramHash(r.host.get()));
  EXPECT_EQ(text, line);
  const std::vector<uint8_t> bytes = QvTestReadFile(path);
  // The audio RAM is written whole, all 64 KiB.
  ASSERT_EQ(bytes.size(), 65536u);
  EXPECT_EQ(memcmp(bytes.data(), QvAudioAram(r.host.get()), 65536), 0);
}

TEST(AudioService, AProbeWithoutAFrameNumberNeverFires) {
  // The fresh start counts its frames up from -91, through -1.
  for (const char* value : {"", "soon"}) {
    Rig r;
    QvTestEnv probe("QV_AUDIO_PROBE", value);
    r.in.device = 0;
    testing::internal::CaptureStdout();
    // The frames pass through both -1 and 0. A setting without a number that was read as either of
    // these would fire here, print its line and stop the run.
    for (int f = -3; f < 3 && r.in.running; f++) {
      r.in.frame = f;
      QvAudioServiceFrame(&r.in);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << '"' << value << '"';
    EXPECT_EQ(r.in.running, 1) << '"' << value << '"';
  }
}

}  // namespace
