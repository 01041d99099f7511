#include "field/sound_ops.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "field/field_sound_hooks.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/vm.h"
#include "field/wram.h"
#include "oracle/load_cycles.h"
#include "support/op_run.h"
#include "support/synthetic_location.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"

namespace {

using Bytes4 = std::array<uint8_t, 4>;

struct StateFree {
  void operator()(QvFieldState* s) const { QvFieldStateFree(s); }
};
using State = std::unique_ptr<QvFieldState, StateFree>;

// Creating the state already runs the init phase of the script, so hooks, ports and the deferral
// switch have to be set before this call.
State Make(const QvTestScript& sc) {
  const std::vector<uint8_t> b = sc.Bytes();
  return State(QvFieldStateCreate(nullptr, b.data(), int32_t(b.size()), nullptr));
}

void SoundOpsInstall() {
  QvFieldEngineHooks h{};
  h.soundRun = QvFieldSoundOpRun;
  h.soundInit = QvFieldSoundOpInit;
  QvFieldEngineHooksSet(&h);
}

Bytes4 Posted(const QvFieldSoundLog& log, int k) {
  const QvFieldSoundPost& p = log.posts[k];
  return {p.bytes[0], p.bytes[1], p.bytes[2], p.bytes[3]};
}

// Shows what an op left in memory, whereas Posted shows the bytes as they were at the post. The
// two differ in byte 0, which goes back to 0 after the post.
Bytes4 Mailbox(const QvFieldState* s) {
  Bytes4 b{};
  for (uint32_t k = 0; k < 4; k++) b[k] = QvWramRead8(s->wram, kQvSoundMailbox + k);
  return b;
}

class SoundOps : public testing::Test {
 protected:
  QvTestNotes notes;
  QvFieldSoundLog log{};

  void SetUp() override {
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvVmTraceTestReset();
    QvLoadCyclesReset();
    SoundOpsInstall();
  }
  void TearDown() override { QvLoadCyclesReset(); }
  // The hooks keep a pointer to the fixture's log, so lines, nmis and ports may still be changed
  // after this call and count for the next post.
  void Listen() {
    const QvFieldSoundHooks h = QvFieldSoundLogHooks(&log);
    QvFieldSoundHooksSet(&h);
  }
  // The mailbox parameters as something earlier left them.
  static void MailboxPaint(const QvTestOpRun& r) {
    // Three different values, so that a post reveals which parameters the op wrote itself: $EA
    // writes just $1E01, and its post still carries $BB and $CC.
    r.Set(0x7E1E01, 0xAA);
    r.Set(0x7E1E02, 0xBB);
    r.Set(0x7E1E03, 0xCC);
  }
};

// ---- The posts of the run phase ----

struct PostCase {
  const char* name;
  std::vector<uint8_t> op;
  std::vector<Bytes4> posts;  // $1E00-$1E03 at each post
  Bytes4 after;               // the mailbox after the op
  uint8_t song;               // $29AE after the op ($EE untouched)
};

void PrintTo(const PostCase& c, std::ostream* os) { *os << c.name; }

class SoundPosts : public SoundOps, public testing::WithParamInterface<PostCase> {};

TEST_P(SoundPosts, TheOpPostsItsCommandsInOrderAndEndsTheFrame) {
  const PostCase& c = GetParam();
  QvTestOpRun r(c.op);
  Listen();
  log.lines = 10;
  MailboxPaint(r);
  r.Set(0x7E29AE, 0xEE);
  // With 10 lines a post, the three posts of $EB start at 12, 22 and 32 and leave soundLine at 42.
  r.s->soundLine = 12;
  EXPECT_EQ(r.Step(), 1);
  EXPECT_EQ(r.Ip(), r.at + int32_t(c.op.size()));
  ASSERT_EQ(log.count, int32_t(c.posts.size()));
  for (size_t k = 0; k < c.posts.size(); k++) {
    EXPECT_EQ(Posted(log, int(k)), c.posts[k]) << k;
    EXPECT_EQ(log.posts[k].line, 12 + 10 * int32_t(k)) << k;  // each post starts where the last ended
  }
  EXPECT_EQ(Mailbox(r.s), c.after);
  EXPECT_EQ(r.Ram(0x7E29AE), c.song);
  EXPECT_EQ(r.s->soundPosted, 1);
  EXPECT_EQ(r.s->soundNmis, 0);
  EXPECT_EQ(r.s->soundLine, 12 + 10 * int32_t(c.posts.size()));
  EXPECT_EQ(r.s->soundOpAt, r.at);
}

// Byte 0 is the command. $E8 puts its operand in $1E01 and $80 in $1E02; $EB becomes the commands
// $81, $82 and $83, of which the first alone carries the operands; $EC takes even its command from
// the code. The zero case shows that command 0 is posted like any other value.
INSTANTIATE_TEST_SUITE_P(
    Ops, SoundPosts,
    testing::Values(PostCase{"sfxpost", {0xE8, 0x42}, {{0x18, 0x42, 0x80, 0xCC}}, {0x00, 0x42, 0x80, 0xCC}, 0xEE},
                    PostCase{"songpost", {0xEA, 0x07}, {{0x10, 0x07, 0xBB, 0xCC}}, {0x00, 0x07, 0xBB, 0xCC}, 0x07},
                    PostCase{"sndtriple",
                             {0xEB, 0x05, 0x06},
                             {{0x81, 0x05, 0x06, 0xFF}, {0x82, 0x00, 0xFF, 0xFF}, {0x83, 0x00, 0xFF, 0xFF}},
                             {0x00, 0x00, 0xFF, 0xFF},
                             0xEE},
                    PostCase{"sndraw", {0xEC, 0x14, 0x33, 0x44}, {{0x14, 0x33, 0x44, 0xCC}}, {0x00, 0x33, 0x44, 0xCC},
                             0xEE},
                    PostCase{"sndrawzero", {0xEC, 0x00, 0x33, 0x44}, {{0x00, 0x33, 0x44, 0xCC}},
                             {0x00, 0x33, 0x44, 0xCC}, 0xEE}),
    [](const testing::TestParamInfo<PostCase>& i) { return std::string(i.param.name); });

// A result holds the line in its low ten bits and the blanks crossed from bit 10 up. The frame's
// blank count adds up over posts: 1 before, 3 after the first op, 5 after the second.
TEST_F(SoundOps, APostCrossingTwoBlanksFromLine200AddsTwoToTheFramesBlanks) {
  QvTestOpRun r({0xE8, 0x42, 0xE8, 0x43});
  Listen();
  log.nmis = 2;
  log.lines = 900;
  r.s->soundLine = 200;
  r.s->soundNmis = 1;  // an earlier post of the frame
  const int32_t at = r.at;
  EXPECT_EQ(QvVmSoundOp(r.s->wram, r.s->codeLen, r.s->code, at, 0xE8, 200), 2 * 1024 + 76);  // 1,100 wraps to 76
  EXPECT_EQ(r.Step(), 1);
  EXPECT_EQ(r.s->soundNmis, 3);
  EXPECT_EQ(r.s->soundLine, 76);
  EXPECT_EQ(r.s->soundOpAt, at);
  EXPECT_EQ(r.Step(), 1);  // the next one starts from the line the last ended on
  EXPECT_EQ(log.posts[2].line, 76);
  EXPECT_EQ(r.s->soundNmis, 5);
  EXPECT_EQ(r.s->soundLine, (76 + 900) & 0x3FF);
  EXPECT_EQ(r.s->soundOpAt, at + 2);
}

// A sound side that refuses the posts named in `fail` (by their order) and
// takes one blank and 20 lines for every other.
struct Picky {
  std::vector<int> fail;
  int calls = 0;
};

// Takes its number before the check, so a refused call uses up a position too. The line passed in
// must be free of blanks, as one blank is added on top of it.
int32_t PickyPost(void* context, QvWram*, int32_t line, int32_t) {
  Picky* p = static_cast<Picky*>(context);
  const int k = p->calls++;
  for (int f : p->fail)
    if (f == k) return -1;
  return 1024 + line + 20;
}

struct TripleCase {
  std::vector<int> fail;
  int32_t result;
};

void PrintTo(const TripleCase& c, std::ostream* os) { *os << c.fail.size() << " failing"; }

class SoundTriple : public SoundOps, public testing::WithParamInterface<TripleCase> {};

// A refused post adds neither blanks nor lines, and the next one starts from the same line. With
// post 0 refused, the others go from 100 to 120 to 140, which gives 2 * 1024 + 140. The result is
// -1 only when all three are refused.
TEST_P(SoundTriple, OnlyTheSuccessfulPostsCount) {
  QvTestOpRun r({0xEB, 0x01, 0x02});
  Picky picky{GetParam().fail};
  const QvFieldSoundHooks h{&picky, PickyPost, nullptr, nullptr};
  QvFieldSoundHooksSet(&h);
  EXPECT_EQ(QvVmSoundOp(r.s->wram, r.s->codeLen, r.s->code, r.at, 0xEB, 100), GetParam().result);
  EXPECT_EQ(picky.calls, 3);  // every post is tried
  EXPECT_EQ(r.Ram(0x7E1E00), 0);
}

INSTANTIATE_TEST_SUITE_P(Failures, SoundTriple,
                         testing::Values(TripleCase{{}, 3 * 1024 + 160}, TripleCase{{0}, 2 * 1024 + 140},
                                         TripleCase{{0, 1}, 1 * 1024 + 120}, TripleCase{{1}, 2 * 1024 + 140},
                                         TripleCase{{0, 1, 2}, -1}));

TEST_F(SoundOps, AnOpWhosePostsAllFailAdvancesWithoutMarkingThePost) {
  QvTestOpRun r({0xEB, 0x01, 0x02});
  Picky picky{{0, 1, 2}};
  const QvFieldSoundHooks h{&picky, PickyPost, nullptr, nullptr};
  QvFieldSoundHooksSet(&h);
  // 40 and -7 are marks that must survive: a result of -1 holds no line to store, yet the op is
  // still stepped over.
  r.s->soundLine = 40;
  r.s->soundOpAt = -7;
  EXPECT_EQ(r.Step(), 1);
  EXPECT_EQ(r.Ip(), r.at + 3);
  EXPECT_EQ(r.s->soundPosted, 0);
  EXPECT_EQ(r.s->soundLine, 40);
  EXPECT_EQ(r.s->soundNmis, 0);
  EXPECT_EQ(r.s->soundOpAt, -7);
}

// The op is passed apart from the code, so the $E8 at offset 0 does not make the call post. The -1
// equals that of a refused post, but here the command byte stays at $55 because no post was tried.
TEST_F(SoundOps, OnlyThePostingOpsPost) {
  QvTestOpRun r({0xE9, 0x00});
  Listen();
  const uint8_t code[] = {0xE8, 0x01, 0xE9, 0xED, 0xEE, 0x10, 0x00};
  for (uint8_t op : {uint8_t(0xE9), uint8_t(0xED), uint8_t(0xEE), uint8_t(0x00), uint8_t(0x18)}) {
    r.Set(0x7E1E00, 0x55);
    EXPECT_EQ(QvVmSoundOp(r.s->wram, sizeof code, code, 0, op, 12), -1) << int(op);
    EXPECT_EQ(r.Ram(0x7E1E00), 0x55) << int(op);  // not touched
  }
  EXPECT_EQ(log.count, 0);
  EXPECT_EQ(QvVmSoundOp(nullptr, sizeof code, code, 0, 0xE8, 12), -1);
  // A route offered another op leaves it to the interpreter.
  EXPECT_EQ(QvFieldSoundOpRun(nullptr, r.s, 0, r.at, 1), kQvVmUnrouted);
  int32_t next = 99;
  EXPECT_EQ(QvFieldSoundOpInit(nullptr, r.s, 0, r.at, 1, &next), 0);
  EXPECT_EQ(next, 99);
}

// ---- Bad input ----

TEST_F(SoundOps, OperandsPastTheCodeReadZero) {
  QvTestOpRun r({0xE9});
  Listen();
  r.Set(0x7E1E03, 0x77);
  const uint8_t code[] = {0x01, 0xEC, 0x21};  // $EC missing two operands
  // The operands would be at offsets 2 to 4, but the length is 3, so $21 is followed by two zeros.
  // $1E03 is not an operand of $EC and keeps its $77.
  EXPECT_EQ(QvVmSoundOp(r.s->wram, sizeof code, code, 1, 0xEC, 12), 12);
  EXPECT_EQ(Posted(log, 0), (Bytes4{0x21, 0x00, 0x00, 0x77}));
  EXPECT_EQ(QvVmSoundOp(r.s->wram, 0, nullptr, 0, 0xE8, 12), 12);  // no code at all
  EXPECT_EQ(Posted(log, 1), (Bytes4{0x18, 0x00, 0x80, 0x77}));
}

TEST_F(SoundOps, RoutesRefuseObjectsAndOffsetsOutsideTheState) {
  QvTestOpRun r({0xE8, 0x42});
  Listen();
  int32_t next = 99;
  const int32_t at = r.at;
  EXPECT_EQ(QvFieldSoundOpRun(nullptr, r.s, 1, at, 2), kQvVmUnrouted);  // one object only
  EXPECT_EQ(QvFieldSoundOpRun(nullptr, r.s, -1, at, 2), kQvVmUnrouted);
  EXPECT_EQ(QvFieldSoundOpRun(nullptr, r.s, 64, at, 2), kQvVmUnrouted);
  EXPECT_EQ(QvFieldSoundOpRun(nullptr, r.s, 0, -1, 2), kQvVmUnrouted);
  EXPECT_EQ(QvFieldSoundOpRun(nullptr, r.s, 0, r.s->codeLen - 1, 2), kQvVmUnrouted);  // runs past the end
  EXPECT_EQ(QvFieldSoundOpRun(nullptr, nullptr, 0, at, 2), kQvVmUnrouted);
  EXPECT_EQ(QvFieldSoundOpInit(nullptr, r.s, 5, at, 2, &next), 0);
  EXPECT_EQ(QvFieldSoundOpInit(nullptr, r.s, 0, r.s->codeLen, 2, &next), 0);
  EXPECT_EQ(QvFieldSoundOpInit(nullptr, r.s, 0, at, 2, nullptr), 0);
  EXPECT_EQ(next, 99);
  EXPECT_EQ(log.count, 0);
  EXPECT_EQ(r.Ip(), at);
}

TEST_F(SoundOps, AnOpCutShortByTheEndOfTheCodeEndsTheObjectUnposted) {
  QvTestOpRun r({0xE9});
  Listen();
  const int32_t at = r.s->codeLen - 2;  // $EC with two of its three operands
  r.s->code[at] = 0xEC;
  r.s->code[at + 1] = 0x14;
  r.s->vm[0].ip = at;
  EXPECT_EQ(r.Step(), 1);
  // An ip of -1 marks the object as ended. The direct call reads missing operands as zero, but a
  // step does not post a cut-short op at all.
  EXPECT_EQ(r.Ip(), -1);
  EXPECT_EQ(log.count, 0);
}

// ---- No sound side ----

struct QuietCase {
  std::vector<uint8_t> op;
};

void PrintTo(const QuietCase& c, std::ostream* os) { *os << "op " << std::hex << int(c.op[0]); }

class SoundQuiet : public SoundOps, public testing::WithParamInterface<QuietCase> {};

// With no sound side there is no port to wait for, so $ED and $EE let the object go on at once
// instead of holding it forever.
TEST_P(SoundQuiet, WithoutHooksTheOpAdvancesAtOnceAndEndsTheFrame) {
  QvTestOpRun r(GetParam().op);
  QvFieldSoundHooksSet(nullptr);
  const std::string said = notes.text;
  r.Set(0x7E1E00, 0x77);
  r.s->soundLine = 12;
  EXPECT_EQ(r.Step(), 1);
  EXPECT_EQ(r.Ip(), r.at + int32_t(GetParam().op.size()));
  EXPECT_EQ(r.s->soundPosted, 0);
  EXPECT_EQ(r.s->soundLine, 12);
  EXPECT_EQ(r.s->soundNmis, 0);
  const uint8_t op = GetParam().op[0];
  EXPECT_EQ(r.Ram(0x7E1E00), op == 0xED || op == 0xEE ? 0x77 : 0x00);  // a failed post still clears it
  EXPECT_EQ(notes.text, said);  // quietly
}

INSTANTIATE_TEST_SUITE_P(Ops, SoundQuiet,
                         testing::Values(QuietCase{{0xE8, 0x01}}, QuietCase{{0xEA, 0x02}},
                                         QuietCase{{0xEB, 0x03, 0x04}}, QuietCase{{0xEC, 0x05, 0x06, 0x07}},
                                         QuietCase{{0xED}}, QuietCase{{0xEE}}));

TEST_F(SoundOps, WithoutHooksASongStillNamesItsSong) {
  QvTestOpRun r({0xEA, 0x2C});
  QvFieldSoundHooksSet(nullptr);
  r.Step();
  EXPECT_EQ(r.Ram(0x7E29AE), 0x2C);
  EXPECT_EQ(r.Ram(0x7E1E01), 0x2C);
}

// ---- The waits ----

struct WaitCase {
  const char* name;
  uint8_t op;
  int port;                      // the port the test changes
  std::vector<uint8_t> values;   // its value in each frame
  std::vector<int> advanced;     // the op is behind the object after the frame
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class SoundWaits : public SoundOps, public testing::WithParamInterface<WaitCase> {};

TEST_P(SoundWaits, TheWaitEndsEveryFrameAndAdvancesOnceThePortIsIdle) {
  const WaitCase& c = GetParam();
  QvTestOpRun r({c.op, 0xE9});
  Listen();
  // A wait that read the wrong port would be held by these, so the advance proves that the op
  // looks at c.port.
  for (uint8_t& p : log.ports) p = 0xFF;  // the other ports busy throughout
  for (size_t f = 0; f < c.values.size(); f++) {
    log.ports[c.port] = c.values[f];
    EXPECT_EQ(r.Step(), 1) << f;
    EXPECT_EQ(r.Ip(), c.advanced[f] ? r.at + 1 : r.at) << f;
    // Another Step would run the $E9 behind the wait.
    if (c.advanced[f]) break;
  }
  EXPECT_EQ(log.count, 0);
}

// $ED needs the whole byte of port 1 to be zero, so $80 and $01 both hold it. $EE tests the low
// four bits of port 3: $31 leaves 1 and holds, while $F0 and $A0 leave 0 and release it.
INSTANTIATE_TEST_SUITE_P(
    Ports, SoundWaits,
    testing::Values(WaitCase{"apu1", 0xED, 1, {0x80, 0x01, 0x01, 0x00}, {0, 0, 0, 1}},
                    WaitCase{"apu1AtOnce", 0xED, 1, {0x00}, {1}},
                    WaitCase{"soundLowNibble", 0xEE, 3, {0x05, 0x31, 0x0F, 0xF0}, {0, 0, 0, 1}},
                    WaitCase{"soundHighNibbleIgnored", 0xEE, 3, {0xA0}, {1}}),
    [](const testing::TestParamInfo<WaitCase>& i) { return std::string(i.param.name); });

// ---- The init phase ----

TEST_F(SoundOps, TheInitPhasePostsFromLine12AndStepsOverTheWaits) {
  Listen();
  log.lines = 50;
  log.nmis = 1;
  log.ports[1] = 0x33;  // the waits would hold in the run phase
  log.ports[3] = 0x03;
  QvTestScript sc(1);
  sc.Func(0, 0);
  sc.Ops({0xE8, 0x11, 0xEA, 0x22, 0xED, 0xEE, 0xEB, 0x01, 0x02, 0xEC, 0x30, 0x31, 0x32, 0xE8, 0x12, 0x00});
  State s = Make(sc);
  // The creation's quieting command comes first.
  ASSERT_EQ(log.count, 1 + 7);
  EXPECT_EQ(Posted(log, 0)[0], 0x81);
  // Parameters carry over between ops. $EA writes just $1E01, so its post still has the $80 that
  // the $E8 before it put in $1E02.
  const std::vector<Bytes4> want = {{0x18, 0x11, 0x80, 0xFF}, {0x10, 0x22, 0x80, 0xFF}, {0x81, 0x01, 0x02, 0xFF},
                                    {0x82, 0x00, 0xFF, 0xFF}, {0x83, 0x00, 0xFF, 0xFF}, {0x30, 0x31, 0x32, 0xFF},
                                    {0x18, 0x12, 0x80, 0xFF}};
  for (size_t k = 0; k < want.size(); k++) EXPECT_EQ(Posted(log, int(k) + 1), want[k]) << k;
  // Every op posts from line 12, whatever the last post took; the $EB's
  // three posts follow one another.
  const std::vector<int32_t> lines = {12, 12, 12, 62, 112, 12, 12};
  for (size_t k = 0; k < lines.size(); k++) EXPECT_EQ(log.posts[k + 1].line, lines[k]) << k;
  EXPECT_EQ(QvWramRead8(s->wram, 0x7E29AE), 0x22);
  EXPECT_EQ(QvWramRead8(s->wram, 0x7E1E00), 0);
  // The result is not kept for the frame tick.
  EXPECT_EQ(s->soundPosted, 0);
  EXPECT_EQ(s->soundNmis, 0);
}

TEST_F(SoundOps, DeferredInitPostsAreReplayedInTheirOrder) {
  Listen();
  log.lines = 5;
  QvFieldInitSoundDefer(1);
  QvLoadCyclesAdd(5000);
  QvTestScript sc(3);
  sc.Func(0, 0);
  sc.Ops({0xE8, 0x11, 0xEB, 0x01, 0x02, 0x00});
  sc.Func(1, 0);
  sc.Ops({0x00});
  sc.Func(2, 0);
  sc.Ops({0xEC, 0x40, 0x41, 0x42, 0xEA, 0x09, 0x00});
  State s = Make(sc);
  QvFieldInitSoundDefer(0);
  EXPECT_EQ(log.count, 1);  // only the creation's own post went out
  ASSERT_EQ(QvFieldDeferredSoundCount(), 6);
  // Stamped back by the objects still to come and the load's tail.
  const std::vector<int32_t> stamps = {5000 - 2 * 460 - 2160, 5000 - 2 * 460 - 2160, 5000 - 2 * 460 - 2160,
                                       5000 - 2 * 460 - 2160, 5000 - 2160,           5000 - 2160};
  // The load clock stands at 5,000. Object 0 has two objects still to come, so its four posts get
  // 5,000 - 920 - 2,160 = 1,920; object 2 is the last and gets 2,840.
  for (int k = 0; k < 6; k++) EXPECT_EQ(QvFieldDeferredSoundTime(k), stamps[size_t(k)]) << k;

  log.count = 0;
  EXPECT_EQ(QvFieldDeferredSoundPost(s.get(), 2), 12 + 2 * 5);
  EXPECT_EQ(QvFieldDeferredSoundPost(s.get(), 10), 12 + 4 * 5);
  ASSERT_EQ(log.count, 6);
  const std::vector<Bytes4> want = {{0x18, 0x11, 0x80, 0xFF}, {0x81, 0x01, 0x02, 0xFF}, {0x82, 0x00, 0xFF, 0xFF},
                                    {0x83, 0x00, 0xFF, 0xFF}, {0x40, 0x41, 0x42, 0xFF}, {0x10, 0x09, 0x42, 0xFF}};
  for (size_t k = 0; k < want.size(); k++) EXPECT_EQ(Posted(log, int(k)), want[k]) << k;
  EXPECT_EQ(QvFieldDeferredSoundCount(), 0);
}

TEST_F(SoundOps, ADeferredSongOpGetsItsReplyBytesAtOnce) {
  Listen();
  log.songReplyOn = 1;
  log.songReply[0] = 0x12;
  log.songReply[1] = 0x34;
  QvFieldInitSoundDefer(1);
  QvTestScript sc(1);
  sc.Func(0, 0);
  sc.Ops({0xEA, 0x05, 0x00});
  State s = Make(sc);
  QvFieldInitSoundDefer(0);
  EXPECT_EQ(Mailbox(s.get()), (Bytes4{0x00, 0x05, 0x12, 0x34}));
  ASSERT_EQ(QvFieldDeferredSoundCount(), 1);
  // The command is in the low byte and its first parameter in the next, so $10 with song 5 reads
  // as $0510.
  EXPECT_EQ(QvFieldEngineGet()->deferred[0].bytes & 0xFFFF, 0x0510u);
}

// ---- The run-ahead frame ----

TEST_F(SoundOps, ARunAheadFrameDoesNotPostAndNotesTheAttempt) {
  QvTestOpRun r({0xE8, 0x42});
  Listen();
  r.s->soundLine = 12;
  // The flag belongs to the engine and not to the state, so it is taken back right after the
  // single step.
  QvFieldEngineGet()->runAhead = 1;
  EXPECT_EQ(r.Step(), 1);
  QvFieldEngineGet()->runAhead = 0;
  EXPECT_EQ(log.count, 0);
  EXPECT_EQ(QvFieldEngineGet()->runAheadPosted, 1);
  EXPECT_EQ(r.s->soundPosted, 0);
  EXPECT_EQ(r.Ip(), r.at + 2);
  EXPECT_EQ(r.Ram(0x7E1E00), 0);
}

// ---- With the frame tick ----

TEST_F(SoundOps, TheFrameTickHoldsTheFieldForTheBlanksTheOpCrossed) {
  QvTestFieldLocation loc = QvTestFieldLocationStandard();
  QvTestScript sc(1);
  sc.Func(0, 0);
  // The leading $00 ends the init phase, which leaves ip on the $E8 after the load.
  sc.Ops({0x00, 0xE8, 0x42, 0xAD, 0xFF});
  loc.script = sc.Bytes();
  auto world = QvTestFieldWorldLoad(loc);
  ASSERT_EQ(world->loaded, 1);
  QvFieldState* s = world->State();
  ASSERT_NE(s, nullptr);
  SoundOpsInstall();
  // Attached after the load, so the log counts just the posts of the ticks below.
  Listen();
  log.nmis = 2;
  log.lines = 30;
  s->objects[0].moveAnim = 1;
  const int32_t at = s->vm[0].ip;
  ASSERT_EQ(s->code[at], 0xE8);

  // One post that crosses two blanks costs two held ticks. The first posts and parks the object on
  // its op, the second only holds, the third puts ip behind the op without running further, and
  // the fourth reaches the $AD wait. Parking on the op must not post it twice, hence the final
  // count of 1.
  QvFieldTick(s);
  ASSERT_EQ(log.count, 1);
  EXPECT_EQ(log.posts[0].line, 12);
  EXPECT_EQ(s->frameHeld, 1);
  EXPECT_EQ(s->soundHoldFrames, 2);
  EXPECT_EQ(s->vm[0].ip, at);  // parked on its op while held
  QvFieldTick(s);
  EXPECT_EQ(s->frameHeld, 1);
  EXPECT_EQ(s->vm[0].pauseCount, 0);
  QvFieldTick(s);  // resumes after the poster: it is back behind its op
  EXPECT_EQ(s->frameHeld, 0);
  EXPECT_EQ(s->vm[0].ip, at + 2);
  EXPECT_EQ(s->vm[0].pauseCount, 0);
  QvFieldTick(s);  // a fresh frame: on to the wait, nothing posted again
  EXPECT_EQ(s->vm[0].ip, at + 2);
  EXPECT_EQ(s->vm[0].pauseCount, 1);
  EXPECT_EQ(log.count, 1);
}

}  // namespace
