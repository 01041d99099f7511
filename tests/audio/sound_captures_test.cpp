/*
 * Checks the audio diagnostics by switching them on, driving a small emulated APU or a whole host,
 * and comparing the bytes or text that come out. Environment variables choose the outputs, and
 * what is open is process-wide state. A test therefore resets that state, sets the variable, lets
 * QvAudioDiagInit open the output, produces activity, and calls QvAudioDiagFinish before it reads
 * a file; a last reset keeps the output out of the next test. The raw PCM differs, since it picks
 * its file at its first frame. Some tests call the hooks directly, others go through the bus, the
 * processor or the host.
 */
#include "audio/sound_captures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/apu_tape.h"
#include "audio/audio_host.h"
#include "audio/audio_output.h"
#include "audio/cpu_timeline.h"
#include "audio/driver_upload.h"
#include "audio/snd_lockstep.h"
#include "audio/snes_apu.h"
#include "audio/snes_dsp.h"
#include "audio/snes_spc.h"
#include "audio/sound_driver_entry.h"
#include "audio/sound_machine.h"
#include "audio/state_buf.h"
#include "base/le.h"
#include "oracle/snes.h"
#include "support/apu_state.h"
#include "support/audio_host_rig.h"
#include "support/host_sound_data.h"
#include "support/temp_files.h"

namespace {

// One diagnostic switched on into a file of a fresh folder, set up, and the
// whole process-wide state reset again at the end.
struct Diag {
  // The order of the members matters: the path needs the folder, and the variable needs the path.
  // The destructor's body runs before the members go, so the reset comes while the folder still
  // exists.
  QvTestDir dir;
  std::string path;
  QvTestEnv env;
  // The comma expression resets the process-wide state before the variable is set, so nothing left
  // open by an earlier test survives into QvAudioDiagInit.
  Diag(const char* name, const char* file)
      : path(dir.File(file)), env(name, (QvTestAudioReset(), path.c_str())) {
    QvAudioDiagInit();
  }
  ~Diag() { QvTestAudioReset(); }
  // Finishing first is required: a pending sample hash or the coverage table is only written at
  // that point.
  std::vector<uint8_t> Finish() {
    QvAudioDiagFinish();
    return QvTestReadFile(path);
  }
};

// FNV-1a over the samples, computed apart from the capture's own hash. Each pair gives four bytes,
// left before right and low byte before high, so {1, 2} hashes 01 00 02 00.
uint32_t Fnv(const std::vector<std::pair<int16_t, int16_t>>& samples) {
  uint32_t h = 0x811C9DC5u;
  for (auto [l, r] : samples) {
    const uint8_t b[4] = {uint8_t(uint16_t(l)), uint8_t(uint16_t(l) >> 8), uint8_t(uint16_t(r)),
                          uint8_t(uint16_t(r) >> 8)};
    for (uint8_t x : b) h = (h ^ x) * 16777619u;
  }
  return h;
}

// Serialises the DSP with its own state routine to get the block expected inside an 'S' record.
// The bytes are copied out before the buffer is freed.
std::vector<uint8_t> DspState(QvSnesApu* apu) {
  QvStateBuf* b = QvStateBufNew(1, nullptr, 0);
  QvSnesDspState(apu->dsp, b);
  std::vector<uint8_t> bytes(b->bytes, b->bytes + b->position);
  QvStateBufFree(b);
  return bytes;
}

// ---- The mixer capture ----

TEST(MixerCapture, TheVarintIsSevenBitsAByteLowFirst) {
  // 300 is binary 10 0101100: the low seven bits 0x2C go out first with the continuation bit,
  // 0xAC, then 0x02. The largest 32-bit value needs five bytes, the last carrying its top four
  // bits, hence the size of the output array.
  struct Case {
    uint32_t value;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {{0, {0x00}},
                        {1, {0x01}},
                        {127, {0x7F}},
                        {128, {0x80, 0x01}},
                        {300, {0xAC, 0x02}},
                        {16384, {0x80, 0x80, 0x01}},
                        {0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}}};
  for (const Case& c : cases) {
    uint8_t out[5] = {};
    const int n = QvAudioMixerVarint(c.value, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.bytes) << c.value;
  }
}

TEST(MixerCapture, StartWritesTheHeaderAndTheApusStateAndFollowsIt) {
  QvTestApuModule a;
  // Four different bytes, so that a wrong byte order in the record would show.
  a.apu->cycles = 0x01020304;
  a.apu->ram[0x1234] = 0x99;
  a.apu->dsp->registers[0x5D] = 0x21;
  Diag d("QV_MIXER_CAPTURE", "mix.qvmx");
  ASSERT_EQ(QvAudioMixerOpen(), 1);
  QvAudioMixerStart(a.apu);
  EXPECT_EQ(QvAudioMixerFollowed(), a.apu);
  // Taken before the file is finished; the APU does not run in between, so this state and the
  // recorded one must agree.
  const std::vector<uint8_t> dsp = DspState(a.apu);
  const std::vector<uint8_t> f = d.Finish();
  // File header 8, then the 'S' record: its letter, the cycle count, the length of the DSP state,
  // the state itself and the 64 KB of RAM.
  ASSERT_EQ(f.size(), 8u + 1 + 4 + 4 + dsp.size() + 65536);
  EXPECT_EQ(0, memcmp(f.data(), "QVMX", 4));
  EXPECT_EQ(QvLe32(f.data() + 4), 1u);
  EXPECT_EQ(f[8], 'S');
  EXPECT_EQ(QvLe32(f.data() + 9), 0x01020304u);
  EXPECT_EQ(QvLe32(f.data() + 13), uint32_t(dsp.size()));
  // The other mixer tests use 681 as a constant to find where the records after the start begin,
  // so a change in the DSP state's size shows here first.
  EXPECT_EQ(dsp.size(), 681u);
  EXPECT_EQ(std::vector<uint8_t>(f.begin() + 17, f.begin() + 17 + long(dsp.size())), dsp);
  EXPECT_EQ(0, memcmp(f.data() + 17 + dsp.size(), a.apu->ram, 65536));
}

// Writes to RAM, the DSP address and a DSP register of the followed APU: an
// 'A' for every byte that changes, none for a byte written with its own
// value, a 'W' for the register and an 'R' for its read back; nothing from an
// APU the capture does not follow.
TEST(MixerCapture, TheProcessorsWritesAndDspAccessesBecomeRecords) {
  QvTestApuModule a, other;
  Diag d("QV_MIXER_CAPTURE", "mix.qvmx");
  QvAudioMixerStart(a.apu);
  // Everything up to the end of the start record: the 8-byte header, the letter, two 32-bit words,
  // the DSP state and the RAM.
  const size_t head = 8 + 1 + 8 + 681 + 65536;
  a.apu->ram[0x0300] = 0x56;
  QvSnesApuBusWrite(a.apu, 0x0300, 0x56);  // the value already there
  // The write before this one leaves no record but still spends a cycle, which is why this
  // record's difference is 2. An 'A' holds the difference as a varint, the address low byte first,
  // and the value.
  QvSnesApuBusWrite(a.apu, 0x0301, 0x57);
  QvSnesApuBusWrite(a.apu, 0x00F2, 0x0C);
  QvSnesApuBusWrite(a.apu, 0x00F3, 0x7F);
  QvSnesApuBusRead(a.apu, 0x00F3);
  QvSnesApuBusWrite(other.apu, 0x0301, 0x57);
  QvSnesApuBusWrite(other.apu, 0x00F3, 0x11);
  const std::vector<uint8_t> f = d.Finish();
  ASSERT_GE(f.size(), head);
  const std::vector<uint8_t> records(f.begin() + long(head), f.end());
  const std::vector<uint8_t> want = {
      'A', 2, 0x01, 0x03, 0x57,  // two cycles: the unchanged write's and its own
      'A', 1, 0xF2, 0x00, 0x0C,
      'A', 1, 0xF3, 0x00, 0x7F,
      'W', 0, 0x0C, 0x7F,        // in the same cycle, after the RAM record
      'R', 1, 0x0C, 0x7F,
      // Cycle 0 of the followed APU made one sample: its hash goes out at the end.
      'H', 1, 0, 0, 0};
  // The last four bytes are the hash of the sample; only its presence is checked here, its value
  // in the tests below.
  ASSERT_EQ(records.size(), want.size() + 4);
  EXPECT_EQ(std::vector<uint8_t>(records.begin(), records.end() - 4), want);
}

TEST(MixerCapture, TheCycleDifferenceIsTakenIn32Bits) {
  QvTestApuModule a;
  Diag d("QV_MIXER_CAPTURE", "mix.qvmx");
  a.apu->cycles = 0xFFFFFFF0u;
  QvAudioMixerStart(a.apu);
  a.apu->cycles = 0x10;
  // 0x10 - 0xFFFFFFF0 is 0x20 modulo 2^32, which fits one varint byte. The head is just the letter
  // and that difference, so the file grows by two bytes. No sample was made, so no hash record
  // follows.
  QvAudioMixerHead('W', a.apu);
  const std::vector<uint8_t> f = d.Finish();
  ASSERT_EQ(f.size(), 8u + 9 + 681 + 65536 + 2);
  EXPECT_EQ(f[f.size() - 2], 'W');
  EXPECT_EQ(f[f.size() - 1], 0x20);
}

// 10,000 samples: two hash records of 4,096 and, at the end, one of 1,808,
// each hash restarted after the record before it; samples of another APU
// are not hashed.
TEST(MixerCapture, TenThousandSamplesEndInHashRecordsOf4096And4096And1808) {
  QvTestApuModule a, other;
  Diag d("QV_MIXER_CAPTURE", "mix.qvmx");
  QvAudioMixerStart(a.apu);
  std::vector<std::pair<int16_t, int16_t>> all;
  for (int i = 0; i < 10000; i++) {
    // The products run past 16 bits and wrap, so the samples take both signs and vary in both
    // bytes.
    const int16_t l = int16_t(i * 37 - 20000), r = int16_t(-i * 11 + 300);
    all.push_back({l, r});
    QvSnesApuHooksGet()->sample(a.apu->dsp, l, r);
    // Interleaved with the followed samples, so hashing them by mistake would change both the
    // counts and the hashes.
    QvSnesApuHooksGet()->sample(other.apu->dsp, 5, 5);
  }
  const std::vector<uint8_t> f = d.Finish();
  const size_t head = 8 + 9 + 681 + 65536;
  // A hash record is 9 bytes: the letter, a 32-bit count and a 32-bit hash, with no cycle
  // difference.
  ASSERT_EQ(f.size(), head + 3 * 9);
  const uint32_t counts[] = {4096, 4096, 1808};
  size_t from = 0;
  for (int k = 0; k < 3; k++) {
    const uint8_t* r = f.data() + head + 9 * k;
    EXPECT_EQ(r[0], 'H');
    EXPECT_EQ(QvLe32(r + 1), counts[k]);
    const std::vector<std::pair<int16_t, int16_t>> part(all.begin() + long(from),
                                                         all.begin() + long(from + counts[k]));
    // Fnv starts afresh for each part, so a hash carried over from the record before would not
    // match.
    EXPECT_EQ(QvLe32(r + 5), Fnv(part)) << k;
    from += counts[k];
  }
}

TEST(MixerCapture, APendingHashGoesBeforeTheNextStartAndTheFreedApuIsNoLongerFollowed) {
  QvTestApuModule a, b;
  Diag d("QV_MIXER_CAPTURE", "mix.qvmx");
  QvAudioMixerStart(a.apu);
  QvSnesApuHooksGet()->sample(a.apu->dsp, 1, 2);
  // Starting on another APU must first write out the one sample still pending for the old one;
  // otherwise it would be lost or mixed into the new APU's hash.
  QvAudioMixerStart(b.apu);
  EXPECT_EQ(QvAudioMixerFollowed(), b.apu);
  QvSnesApuHooksGet()->sample(b.apu->dsp, 3, 4);
  QvAudioMixerRelease(a.apu);  // not followed: nothing
  EXPECT_EQ(QvAudioMixerFollowed(), b.apu);
  QvAudioMixerRelease(b.apu);
  EXPECT_EQ(QvAudioMixerFollowed(), nullptr);
  // No APU is followed any more, so this sample must leave nothing behind; the exact file size
  // below would show an extra record.
  QvSnesApuHooksGet()->sample(b.apu->dsp, 9, 9);
  const std::vector<uint8_t> f = d.Finish();
  // One start record without the file header, which appears once however often the capture is
  // restarted.
  const size_t s = 9 + 681 + 65536;
  ASSERT_EQ(f.size(), 8 + s + 9 + s + 9);
  const uint8_t* h1 = f.data() + 8 + s;
  EXPECT_EQ(h1[0], 'H');
  EXPECT_EQ(QvLe32(h1 + 1), 1u);
  EXPECT_EQ(QvLe32(h1 + 5), Fnv({{1, 2}}));
  EXPECT_EQ(h1[9], 'S');
  const uint8_t* h2 = f.data() + f.size() - 9;
  EXPECT_EQ(h2[0], 'H');
  EXPECT_EQ(QvLe32(h2 + 5), Fnv({{3, 4}}));
}

// Through the host with its slots empty: creation records the reference's
// state and freeing the host writes its pending hash.
TEST(MixerCapture, TheHostsEmptySlotsStartAndReleaseTheCapture) {
  QvTestDir dir;
  const std::string path = dir.File("host.qvmx");
  QvTestEnv env("QV_MIXER_CAPTURE", path.c_str());
  QvTestEnv side("QV_AUDIO_SPC", "ref");
  QvTestAudioReset();
  {
    // The assets are declared before the host is created and outlive it, since the host is freed
    // inside this block.
    QvTestSoundAssets assets({});
    QvAudioHost* h = QvAudioCreateInstant(nullptr, 0, &assets.container);
    ASSERT_NE(h, nullptr);
    // The test makes no call to QvAudioDiagInit itself: with the variable set, creating the host
    // has to be enough to open the capture and follow its reference APU.
    EXPECT_EQ(QvAudioMixerFollowed(), h->reference);
    QvAudioRunApu(h, 100);
    QvAudioFree(h);
    EXPECT_EQ(QvAudioMixerFollowed(), nullptr);
  }
  QvAudioDiagFinish();
  const std::vector<uint8_t> f = QvTestReadFile(path);
  ASSERT_GE(f.size(), 8u + 9 + 681 + 65536 + 9);
  EXPECT_EQ(f[8], 'S');
  const uint8_t* h = f.data() + f.size() - 9;
  EXPECT_EQ(h[0], 'H');
  EXPECT_GE(QvLe32(h + 1), 3u);  // a sample per 32 cycles of the run
  QvTestAudioReset();
}

TEST(MixerCapture, WithoutTheSwitchNothingIsOpenAndNothingFollowed) {
  QvTestAudioReset();
  QvTestApuModule a;
  // An empty value counts as off, the same as an unset variable.
  QvTestEnv env("QV_MIXER_CAPTURE", "");
  QvAudioDiagInit();
  EXPECT_EQ(QvAudioMixerOpen(), 0);
  QvAudioMixerStart(a.apu);
  EXPECT_EQ(QvAudioMixerFollowed(), nullptr);
  // With the capture off the sample hook stays null, so callers of the hook table must test a slot
  // before using it.
  EXPECT_EQ(QvSnesApuHooksGet()->sample, nullptr);
  QvTestAudioReset();
}

// ---- Coverage ----

TEST(Coverage, TheFileNamesEveryAddressCountedInOrderUnderTheProcessId) {
  QvTestDir dir;
  const std::string pattern = dir.File("cov-%d.txt");
  QvTestEnv env("QV_SPC_COVERAGE", pattern.c_str());
  QvTestAudioReset();
  QvAudioDiagInit();
  QvTestApuModule a;
  auto opcode = QvSnesApuHooksGet()->opcode;
  ASSERT_NE(opcode, nullptr);
  // Given out of order and with one address twice: the file must sort by address, add up the
  // repeats and leave out addresses that were not counted.
  opcode(a.apu, 0xFFC0);
  opcode(a.apu, 0x0200);
  opcode(a.apu, 0x0200);
  opcode(a.apu, 0x0000);
  QvAudioDiagFinish();
  const std::string name = dir.File(("cov-" + std::to_string(getpid()) + ".txt").c_str());
  const std::vector<uint8_t> f = QvTestReadFile(name);
  EXPECT_EQ(std::string(f.begin(), f.end()), "0000 1\n0200 2\nFFC0 1\n");
  QvTestAudioReset();
}

TEST(Coverage, TheApuRunCountsEachInstructionAtItsAddress) {
  QvTestDir dir;
  QvTestEnv env("QV_SPC_COVERAGE", dir.File("c").c_str());
  QvTestAudioReset();
  QvAudioDiagInit();
  QvTestApuModule a;
  // With the reset no longer pending, the run starts at the pc set below.
  a.apu->processor->resetPending = 0;
  a.apu->processor->pc = 0x0200;
  a.apu->ram[0x0200] = 0x00;  // NOP, 2 cycles
  a.apu->ram[0x0201] = 0x2F;  // BRA $0200
  // The branch offset counts from the next instruction: 0x0203 - 3 is 0x0200.
  a.apu->ram[0x0202] = 0xFD;
  QvSnesApuRun(a.apu, 60);
  const uint32_t* c = QvAudioCoverage();
  ASSERT_NE(c, nullptr);
  // NOP takes 2 cycles and BRA 4, so 60 cycles make ten passes. The branch's operand at 0x0202 is
  // fetched but is no instruction, so it stays at 0.
  EXPECT_EQ(c[0x0200], 10u);  // six cycles a pass
  EXPECT_EQ(c[0x0201], 10u);
  EXPECT_EQ(c[0x0202], 0u);
  QvTestAudioReset();
}

// Only the first %d is replaced. Other percent signs pass through as text, so a %s or %n in the
// variable cannot act as a conversion.
TEST(Coverage, TheNameTakesTheProcessIdByReplacementNotAsAFormat) {
  struct Case {
    const char* pattern;
    const char* want;
  };
  const Case cases[] = {{"cov.txt", "cov.txt"},
                        {"cov-%d.txt", "cov-4321.txt"},
                        {"%d-%d", "4321-%d"},
                        {"a%s%n%d", "a%s%n4321"},
                        {"%x%%", "%x%%"}};
  for (const Case& c : cases) {
    char out[64];
    EXPECT_EQ(QvAudioCoverageFileName(c.pattern, 4321, out, sizeof out), 1) << c.pattern;
    EXPECT_STREQ(out, c.want);
  }
  // Larger than the longest accepted name, so the refusals below come from the 1,024-character
  // limit and not from the buffer. A name that is too long also leaves the output empty.
  char out[1100];
  const std::string full(1024, 'x'), over(1025, 'x');
  EXPECT_EQ(QvAudioCoverageFileName(full.c_str(), 1, out, sizeof out), 1);
  EXPECT_EQ(QvAudioCoverageFileName(over.c_str(), 1, out, sizeof out), 0);
  EXPECT_STREQ(out, "");
  // The pattern has 1,022 characters, but replacing the two of %d by the five of 12345 makes
  // 1,025: the limit applies to the finished name.
  const std::string grows = std::string(1020, 'x') + "%d";
  EXPECT_EQ(QvAudioCoverageFileName(grows.c_str(), 12345, out, sizeof out), 0);
  EXPECT_EQ(QvAudioCoverageFileName(nullptr, 1, out, sizeof out), 0);
  EXPECT_EQ(QvAudioCoverageFileName("", 1, out, sizeof out), 0);
}

// ---- The DSP log ----

TEST(DspLog, TheReferencesWritesAndTheMachinesDspEventsAreLogged) {
  QvTestApuModule a;
  Diag d("QV_DSP_LOG", "dsp.log");
  ASSERT_EQ(QvAudioDspLogOpen(), 1);
  // Each bus write advances the clock by one cycle, so the address write lands on 1001 and the
  // data write on 1002, the cycle in the log.
  a.apu->cycles = 1000;
  QvSnesApuBusWrite(a.apu, 0x00F2, 0x4C);
  QvSnesApuBusWrite(a.apu, 0x00F3, 0x01);
  QvSnesApuBusWrite(a.apu, 0x00F2, 0x80);
  QvSnesApuBusWrite(a.apu, 0x00F3, 0x02);  // no register above $7F
  // A cycle beyond 32 bits must be printed whole. Of the two kinds sent here only 'D' is logged;
  // the 'P' event leaves no line.
  QvAudioDspLogEvent(nullptr, 'D', 0x2C, 0x7F, 123456789012ull);
  QvAudioDspLogEvent(nullptr, 'P', 0x01, 0x02, 5);
  const std::vector<uint8_t> f = d.Finish();
  EXPECT_EQ(std::string(f.begin(), f.end()), "0 1002 4C 01\n0 123456789012 2C 7F\n");
}

TEST(DspLog, TheHostAttachesTheLogToTheMachineOnlyWhenItIsOpen) {
  for (const char* value : {"", "on"}) {
    QvTestDir dir;
    // The empty path leaves the log switched off, and the sink must then stay unattached; the
    // other value gives a real file.
    const std::string path = value[0] ? dir.File("dsp.log") : std::string();
    QvTestEnv env("QV_DSP_LOG", path.c_str());
    QvTestEnv side("QV_AUDIO_SPC", "machine");
    QvTestAudioReset();
    {
      QvTestSoundAssets assets({});
      QvAudioHost* h = QvAudioCreateInstant(nullptr, 0, &assets.container);
      ASSERT_NE(h, nullptr);
      ASSERT_EQ(h->sideMode, 1);
      EXPECT_EQ(h->machine->eventSink == QvAudioDspLogEvent, value[0] != 0) << value;
      QvAudioFree(h);
    }
    QvTestAudioReset();
  }
}

// ---- The raw PCM ----

TEST(RawPcm, EveryFrameAppends534FramesTakenByNearestPosition) {
  QvTestDir dir;
  const std::string path = dir.File("out.pcm");
  QvTestEnv env("QV_AUDIO_PCM", path.c_str());
  QvTestAudioReset();
  for (int32_t count : {536, 534}) {
    std::vector<int16_t> in(size_t(2 * count));
    for (int32_t i = 0; i < count; i++) {
      // The left channel holds the frame's index and the right its negative minus one, so an
      // output sample tells which input frame and which channel it came from.
      in[size_t(2 * i)] = int16_t(i);
      in[size_t(2 * i + 1)] = int16_t(-i - 1);
    }
    QvAudioPcmFrame(in.data(), count);
    // Flushed after every frame.
    EXPECT_EQ(QvTestReadFile(path).size(), count == 536 ? 2136u : 4272u);
  }
  const std::vector<uint8_t> f = QvTestReadFile(path);
  auto at = [&](int frame, int j, int ch) { return int16_t(QvLe16(f.data() + 2136 * frame + 4 * j + 2 * ch)); };
  // 536 in: j -> int((j + 0.5) x 536 / 534).
  const int want536[][2] = {{0, 0}, {1, 1}, {133, 134}, {266, 267}, {267, 268}, {400, 402}, {533, 535}};
  // 133.5 x 536 / 534 is exactly 134, while the position before it gives 132, so input frame 133
  // is skipped; frame 401 goes the same way at 400. With 534 in, the mapping is one to one.
  for (auto [j, i] : want536) {
    EXPECT_EQ(at(0, j, 0), i) << j;
    EXPECT_EQ(at(0, j, 1), -i - 1) << j;
  }
  for (int j = 0; j < 534; j++) ASSERT_EQ(at(1, j, 0), j);
  QvTestAudioReset();
}

TEST(RawPcm, WithoutTheSwitchOrFramesNothingIsWritten) {
  QvTestDir dir;
  QvTestAudioReset();
  const int16_t frames[4] = {1, 2, 3, 4};
  // This first frame finds no switch, and that choice is kept: setting the variable afterwards has
  // no effect until the reset.
  QvAudioPcmFrame(frames, 2);
  {
    QvTestEnv env("QV_AUDIO_PCM", dir.File("late.pcm").c_str());
    QvAudioPcmFrame(frames, 2);  // the file is chosen at the first frame
  }
  EXPECT_TRUE(QvTestReadFile(dir.File("late.pcm")).empty());
  QvTestAudioReset();
  QvTestEnv env("QV_AUDIO_PCM", dir.File("none.pcm").c_str());
  // Neither a null buffer nor a count of zero may write anything; the size checked below is that
  // of the one valid call after them.
  QvAudioPcmFrame(nullptr, 2);
  QvAudioPcmFrame(frames, 0);
  QvAudioPcmFrame(frames, 2);
  EXPECT_EQ(QvTestReadFile(dir.File("none.pcm")).size(), 2136u);
  QvAudioOutputHooks hooks{};
  QvSoundCapturesOutputHooksFill(&hooks);
  ASSERT_NE(hooks.pcmFrame, nullptr);
  // The slot handed to the audio output appends to the same file, so the size doubles.
  hooks.pcmFrame(nullptr, frames, 2);
  EXPECT_EQ(QvTestReadFile(dir.File("none.pcm")).size(), 4272u);
  QvTestAudioReset();
}

// ---- Port traces ----

// MOV A,$F4; MOV $F5,A; BRA back: the first read and each read of a new value
// are traced with the instruction's address, every write to $F5 too.
TEST(PortTrace, TheReferenceTracesNewF4ValuesAndWritesToF4AndF5) {
  QvTestAudioReset();
  QvTestApuModule a;
  QvAudioPortTraceInstall(a.apu);
  uint8_t* ram = a.apu->ram;
  // The instructions take 3, 4 and 4 cycles, 11 a pass, and the branch goes from 0x0206 back 6 to
  // 0x0200.
  const uint8_t program[] = {0xE4, 0xF4, 0xC4, 0xF5, 0x2F, 0xFA};
  memcpy(ram + 0x0200, program, sizeof program);
  a.apu->processor->resetPending = 0;
  a.apu->processor->pc = 0x0200;
  a.apu->inputs[0] = 0x11;
  QvTestNotes notes;
  QvSnesApuRun(a.apu, 11);  // one pass
  QvSnesApuRun(a.apu, 11);  // the same value: only the write
  a.apu->inputs[0] = 0x22;
  // Three cycles cover just the read, so the new value is traced and no write follows.
  QvSnesApuRun(a.apu, 3);
  // The write of the second pass falls at 11 + 7 = 18 and the read of the third at 22 + 3 = 25.
  // The second pass's read has the old value and leaves no line.
  EXPECT_EQ(notes.text,
            "porttrace SPC reads $F4 = 11 at pc 0200 apuc=3\n"
            "porttrace SPC $F5 := 11 at pc 0202 apuc=7\n"
            "porttrace SPC $F5 := 11 at pc 0202 apuc=18\n"
            "porttrace SPC reads $F4 = 22 at pc 0200 apuc=25\n");
  // The trace wraps the bus and must still pass the write on to the port.
  EXPECT_EQ(a.apu->outputs[1], 0x11);
  QvTestAudioReset();
}

TEST(PortTrace, TheHostsEmptySlotWrapsTheReferenceBusInReferenceModeOnly) {
  for (const char* mode : {"ref", "machine"}) {
    QvTestEnv trace("QV_AUDIO_PORTTRACE", "1");
    QvTestEnv side("QV_AUDIO_SPC", mode);
    QvTestAudioReset();
    {
      QvTestSoundAssets assets({});
      QvTestNotes notes;
      QvAudioHost* h = QvAudioCreateInstant(nullptr, 0, &assets.container);
      ASSERT_NE(h, nullptr);
      // Installing the trace replaces the processor's read function, so a pointer that differs
      // from the plain bus read shows the wrap is in place.
      EXPECT_EQ(h->reference->processor->read != QvSnesApuBusRead, h->sideMode == 0) << mode;
      EXPECT_EQ(notes.Count("NOT PORTED"), 0);
      QvAudioFree(h);
    }
    QvTestAudioReset();
  }
}

// ---- Wiring ----

TEST(SoundCaptures, TheHostRecordGetsTheCaptureSlotsAndLeavesTheLockstepsEmpty) {
  // The record starts zeroed, so a slot still null after the fill is one the captures did not
  // claim.
  QvAudioHostHooks hooks{};
  QvSoundCapturesHostHooksFill(&hooks);
  EXPECT_NE(hooks.diagInit, nullptr);
  EXPECT_NE(hooks.mixerStart, nullptr);
  EXPECT_NE(hooks.mixerFlush, nullptr);
  EXPECT_NE(hooks.dspLogAttach, nullptr);
  EXPECT_NE(hooks.portTraceInstall, nullptr);
  EXPECT_EQ(hooks.lockstepOpen, nullptr);
  EXPECT_EQ(hooks.adoptApu, nullptr);
  // A null record must be accepted; the test passes by returning from this call.
  QvSoundCapturesHostHooksFill(nullptr);
}

}  // namespace
