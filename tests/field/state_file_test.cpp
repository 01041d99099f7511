/*
 * Checks that a field state saved to a file comes back whole, and that a file the engine cannot
 * use changes nothing. A file is a 12-byte header, the raw state record, a 32-byte block owned by
 * the caller and the work RAM image, with an optional VRAM chunk after them. Most tests save a
 * good file through the fixture, edit its bytes or the live state, then load or peek and compare
 * raw bytes. Save gives 1 or 0, load 2 or 0, and peek the location number or -1. The last tests
 * run a loaded state on and compare it with a run that was not interrupted.
 */
#include "field/state_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/le.h"
#include "field/adopt_wram.h"
#include "field/field_state.h"
#include "field/field_tick.h"
#include "field/vm.h"
#include "field/wram.h"
#include "support/state_file_seeds.h"
#include "support/synthetic_location.h"
#include "support/synthetic_script.h"
#include "support/temp_files.h"

namespace {

struct StateFree {
  void operator()(QvFieldState* s) const { QvFieldStateFree(s); }
};
using State = std::unique_ptr<QvFieldState, StateFree>;

// Offsets of the fields that hold addresses of the running process. They mean nothing in a file or
// in another state, so saving writes them as zero and comparisons between two states must blank
// them first.
constexpr size_t kPointerAt[5] = {offsetof(QvFieldState, script), offsetof(QvFieldState, code),
                                  offsetof(QvFieldState, wram), offsetof(QvFieldState, collisionHook),
                                  offsetof(QvFieldState, collisionHookCtx)};

// Copies the whole record, pointers included, so a comparison notices a change in a field that no
// test names.
std::vector<uint8_t> RecordBytes(const QvFieldState* s) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(s);
  return std::vector<uint8_t>(p, p + sizeof *s);
}
std::vector<uint8_t> ImageBytes(const QvFieldState* s) {
  return std::vector<uint8_t>(s->wram->bytes, s->wram->bytes + kQvWramSize);
}
// Folders count as well as files. A temporary left beside the target by a failed save would raise
// the number.
size_t FilesIn(const std::string& dir) {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) n += e.path().empty() ? 0 : 1;
  return n;
}
int Collide(void*, int, int) { return 0; }

class StateFile : public testing::Test {
 protected:
  QvTestNotes notes;
  QvTestDir dir;
  State s;
  uint8_t caller[32];

  void SetUp() override {
    QvFieldEngineReset();
    QvVmRoutesDefaults(QvVmRoutesGet());
    QvVmTraceTestReset();
    s = Make(QvTestStateFileSeedScript());
    ASSERT_NE(s, nullptr);
    // The 32 bytes run from 0xA0 to 0xBF without a repeat, so a block written or read at a shifted
    // position cannot compare equal.
    for (int i = 0; i < 32; i++) caller[i] = uint8_t(0xA0 + i);
    // Values that show where each part lands.
    s->objects[1].pixelX = 0x1234;
    s->posY[1] = 77.5;
    s->dialogueString = 0x55;
    s->padHeld = 0xBEEF;
    // The peek takes the location number from this word, which is why the tests below expect 0x21
    // from it.
    QvWramWrite16(s->wram, 0x7E0100, 0x0021);
    QvWramWrite8(s->wram, 0x7FFFFF, 0x9C);
    // Gives the last two of the five pointers a value, so the save test can tell a zeroed pointer
    // from one that was null already.
    QvFieldCollisionHookSet(s.get(), Collide, this);
  }
  static State Make(const std::vector<uint8_t>& b) {
    return State(QvFieldStateCreate(nullptr, b.data(), int32_t(b.size()), nullptr));
  }
  // Writes good.qvfs and returns its bytes. Tests also load that file by name after calling this,
  // and a second call replaces it.
  std::vector<uint8_t> Saved() {
    const std::string path = dir.File("good.qvfs");
    EXPECT_EQ(QvFieldStateSave(s.get(), path.c_str(), caller), 1);
    return QvTestReadFile(path);
  }
};

// ---- Saving ----

TEST_F(StateFile, SaveWritesHeaderRecordCallerBlockAndImageWithPointersZeroed) {
  const std::vector<uint8_t> f = Saved();
  // 12 for the header, 22856 for the record, 32 for the caller block and 131072 for the image. The
  // record therefore starts at 12, the caller block at 22868 and the image at 22900.
  ASSERT_EQ(f.size(), size_t(153972));
  EXPECT_EQ(memcmp(f.data(), "QVFS", 4), 0);
  EXPECT_EQ(QvLe32(&f[4]), 4u);
  EXPECT_EQ(QvLe32(&f[8]), 22856u);
  std::vector<uint8_t> rec = RecordBytes(s.get());
  for (size_t at : kPointerAt) {
    EXPECT_NE(QvLe64(&rec[at]), 0u) << at;  // the state has all five
    EXPECT_EQ(QvLe64(&f[12 + at]), 0u) << at;
    // Blanked in the copy too, so that the comparison below covers the rest of the record byte for
    // byte.
    memset(&rec[at], 0, 8);
  }
  EXPECT_TRUE(std::equal(rec.begin(), rec.end(), f.begin() + 12));
  EXPECT_EQ(memcmp(&f[22868], caller, 32), 0);
  EXPECT_TRUE(std::equal(s->wram->bytes, s->wram->bytes + kQvWramSize, f.begin() + 22900));
  // Image offset 0x100 is file offset 22900 + 256 = 23156; the last byte of the file is $7FFFFF.
  EXPECT_EQ(QvLe16(&f[23156]), 0x0021);
  EXPECT_EQ(f[153971], 0x9C);
}

TEST_F(StateFile, SaveWithoutCallerBlockWritesZerosAndLeavesNoTemporary) {
  const std::string path = dir.File("z.qvfs");
  ASSERT_EQ(QvFieldStateSave(s.get(), path.c_str(), nullptr), 1);
  const std::vector<uint8_t> f = QvTestReadFile(path);
  ASSERT_EQ(f.size(), size_t(153972));
  for (int i = 0; i < 32; i++) EXPECT_EQ(f[size_t(22868 + i)], 0) << i;
  EXPECT_EQ(FilesIn(dir.path), 1u);
}

TEST_F(StateFile, FailedSavesLeaveThePreviousFileAndNoTemporary) {
  const std::vector<uint8_t> good = Saved();
  const std::string path = dir.File("good.qvfs");
  s->dialogueString = 0x66;  // a save that went through would differ

  QvWram* image = s->wram;
  // Only parked: the state owns its image, so the pointer has to be back before the state is used
  // again or freed.
  s->wram = nullptr;
  EXPECT_EQ(QvFieldStateSave(s.get(), path.c_str(), caller), 0);
  s->wram = image;
  EXPECT_EQ(QvTestReadFile(path), good);
  EXPECT_EQ(FilesIn(dir.path), 1u);

  // A short write: the file-size limit stops the temporary at 100,000 bytes.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
  // write fail with an error that the save can report.
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Enough for the header, record and caller block, which end at 22900, so the write breaks off
  // inside the image. Only the soft limit is lowered; the hard one stays, so the old value can be
  // set again.
  small.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int shortWrite = QvFieldStateSave(s.get(), path.c_str(), caller);
  // The limit holds for the whole process, so it is lifted before anything else writes a file, and
  // while the signal is still ignored.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(shortWrite, 0);
  EXPECT_EQ(QvTestReadFile(path), good);
  EXPECT_EQ(FilesIn(dir.path), 1u);

  // The target is a folder: the rename fails and the temporary goes.
  const std::string folder = dir.File("folder.qvfs");
  std::filesystem::create_directory(folder);
  EXPECT_EQ(QvFieldStateSave(s.get(), folder.c_str(), caller), 0);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  // The good file and the folder itself.
  EXPECT_EQ(FilesIn(dir.path), 2u);

  EXPECT_EQ(QvFieldStateSave(s.get(), dir.File("none/x.qvfs").c_str(), caller), 0);
  EXPECT_EQ(QvFieldStateSave(nullptr, path.c_str(), caller), 0);
  EXPECT_EQ(QvFieldStateSave(s.get(), nullptr, caller), 0);
  EXPECT_EQ(QvTestReadFile(path), good);
  EXPECT_EQ(FilesIn(dir.path), 2u);
}

// ---- Loading ----

TEST_F(StateFile, LoadReplacesTheRecordAndImageButKeepsScriptCodeHooksAndImagePointer) {
  const std::vector<uint8_t> saved = Saved();
  const std::vector<uint8_t> before = RecordBytes(s.get());
  const std::vector<uint8_t> image = ImageBytes(s.get());
  uint8_t* script = s->script;
  uint8_t* code = s->code;
  QvWram* w = s->wram;
  s->objects[1].pixelX = 1;
  s->posY[1] = 0;
  s->dialogueString = 0;
  QvWramWrite8(w, 0x7FFFFF, 0);
  QvWramWrite8(w, 0x7E0100, 0x77);
  // The context now differs from the one present at the save. Afterwards it must be this one:
  // neither the earlier pointer nor the file's zeros.
  QvFieldCollisionHookSet(s.get(), Collide, caller);  // the file has zeros here

  uint8_t out[32] = {};
  EXPECT_EQ(QvFieldStateLoad(s.get(), dir.File("good.qvfs").c_str(), out), 2);
  EXPECT_EQ(s->script, script);
  EXPECT_EQ(s->code, code);
  EXPECT_EQ(s->wram, w);
  EXPECT_EQ(s->ownsWram, 1u);
  EXPECT_EQ(s->collisionHook, Collide);  // the hooks of the location now
  EXPECT_EQ(s->collisionHookCtx, static_cast<void*>(caller));
  // The record as it was at the save, except for the hook context, which was replaced since and
  // which the load keeps.
  std::vector<uint8_t> expect = before;
  const void* ctx = caller;
  memcpy(&expect[offsetof(QvFieldState, collisionHookCtx)], &ctx, sizeof ctx);
  EXPECT_EQ(RecordBytes(s.get()), expect);
  EXPECT_EQ(ImageBytes(s.get()), image);
  EXPECT_EQ(memcmp(out, caller, 32), 0);
  EXPECT_EQ(notes.text.find("[state]"), std::string::npos);
  // No caller block asked for.
  EXPECT_EQ(QvFieldStateLoad(s.get(), dir.File("good.qvfs").c_str(), nullptr), 2);
}

TEST_F(StateFile, LoadWithTheVramChunkAndPeekOfItAreAccepted) {
  QvTestStateFileSeeds(dir.path.c_str());
  EXPECT_EQ(QvFieldStateLoad(s.get(), dir.File("vram.qvfs").c_str(), caller), 2);
  EXPECT_EQ(QvFieldStatePeek(dir.File("vram.qvfs").c_str(), nullptr), 0x21);
  EXPECT_EQ(QvFieldStateLoad(s.get(), dir.File("v4.qvfs").c_str(), caller), 2);
}

// One way to spoil a good file. The load has to refuse each of them; peekRefuses says whether the
// peek does too, which is so for faults in the header or the length but not for values inside the
// record.
struct BadFile {
  const char* name;
  void (*spoil)(std::vector<uint8_t>& f);
  bool peekRefuses;
  const char* line;  // said by the load, or null
};

void Put32(std::vector<uint8_t>& f, size_t at, uint32_t v) { QvPutLe32(&f[at], v); }
// A record field of the file, at its offset in the record.
void Rec(std::vector<uint8_t>& f, size_t at, int32_t v) { Put32(f, 12 + at, uint32_t(v)); }
// Offset of a field in entry n of the vm array. The stride of 68 bytes is written out, so it has
// to follow a change in the size of an entry. Rec adds the 12 bytes of the header on top.
constexpr size_t Vm(int n, size_t field) { return offsetof(QvFieldState, vm) + 68 * size_t(n) + field; }
constexpr size_t Cycle(int n, size_t field) {
  return offsetof(QvFieldState, palCycle) + sizeof(QvFieldPalCycle) * size_t(n) + field;
}
constexpr size_t kCamera = offsetof(QvFieldState, cameraHost);
constexpr size_t kLayerBase = offsetof(QvFieldState, layerBase);
// Fills entry 1 and switches it on. The switch matters: the counter of an idle entry is not
// checked, as the test of the limits shows with entry 0.
void ActiveCycle(std::vector<uint8_t>& f, int32_t framesMinusOne, int32_t counter, int32_t frame) {
  Rec(f, Cycle(1, offsetof(QvFieldPalCycle, active)), 1);
  Rec(f, Cycle(1, offsetof(QvFieldPalCycle, framesMinusOne)), framesMinusOne);
  Rec(f, Cycle(1, offsetof(QvFieldPalCycle, period)), 0);
  Rec(f, Cycle(1, offsetof(QvFieldPalCycle, counter)), counter);
  Rec(f, Cycle(1, offsetof(QvFieldPalCycle, frame)), frame);
}

// Appends a tag, a 32-bit length and a body. The stated length and the real body size are separate
// arguments so that they can disagree: 65536 with 65535 makes a chunk cut one byte short.
void Chunk(std::vector<uint8_t>& f, const char* tag, uint32_t len, size_t bytes) {
  f.insert(f.end(), tag, tag + 4);
  f.resize(f.size() + 4);
  Put32(f, f.size() - 4, len);
  f.resize(f.size() + bytes, 0x11);
}

// Each entry breaks one rule of an otherwise good file. Versions 2 and 5 sit just outside the
// accepted 3 and 4, and the cuts fall once in each part: 10 in the header, 5012 in the record,
// 22884 in the caller block, 100000 in the image. The names become test names, so they must be
// unique and free of spaces and punctuation.
const BadFile kBadFiles[] = {
    {"WrongMagic", [](std::vector<uint8_t>& f) { f[3] = 'X'; }, true, nullptr},
    {"Version2", [](std::vector<uint8_t>& f) { Put32(f, 4, 2); }, true,
     "[state] version mismatch: state v2, engine v4\n"},
    {"Version5", [](std::vector<uint8_t>& f) { Put32(f, 4, 5); }, true,
     "[state] version mismatch: state v5, engine v4\n"},
    {"RecordSize22855", [](std::vector<uint8_t>& f) { Put32(f, 8, 22855); }, true, nullptr},
    {"Empty", [](std::vector<uint8_t>& f) { f.clear(); }, true, nullptr},
    {"CutInTheHeader", [](std::vector<uint8_t>& f) { f.resize(10); }, true, nullptr},
    {"HeaderOnly", [](std::vector<uint8_t>& f) { f.resize(12); }, true, nullptr},
    {"CutInTheRecord", [](std::vector<uint8_t>& f) { f.resize(12 + 5000); }, true, nullptr},
    {"CutInTheCallerBlock", [](std::vector<uint8_t>& f) { f.resize(22868 + 16); }, true, nullptr},
    {"CutInTheImage", [](std::vector<uint8_t>& f) { f.resize(100000); }, true, nullptr},
    {"OneByteShort", [](std::vector<uint8_t>& f) { f.pop_back(); }, true, nullptr},
    {"OneByteLong", [](std::vector<uint8_t>& f) { f.push_back(0); }, true, nullptr},
    {"VramChunkWrongTag", [](std::vector<uint8_t>& f) { Chunk(f, "VRAN", 65536, 65536); }, true, nullptr},
    {"VramChunkWrongLength", [](std::vector<uint8_t>& f) { Chunk(f, "VRAM", 65535, 65536); }, true, nullptr},
    {"VramChunkCut", [](std::vector<uint8_t>& f) { Chunk(f, "VRAM", 65536, 65535); }, true, nullptr},
    {"VramChunkOneByteLong", [](std::vector<uint8_t>& f) { Chunk(f, "VRAM", 65536, 65537); }, true, nullptr},
    {"VramChunkHeaderOnly", [](std::vector<uint8_t>& f) { Chunk(f, "VRAM", 65536, 0); }, true, nullptr},
    {"OtherObjectCount",
     [](std::vector<uint8_t>& f) { Put32(f, 12 + offsetof(QvFieldState, objectCount), 3); }, false, nullptr},
    // Record values the tick cannot use: each would overflow 32 bits in it.
    {"LevelEight", [](std::vector<uint8_t>& f) { Rec(f, Vm(1, offsetof(QvVmObject, level)), 8); }, false, nullptr},
    {"LevelNegative", [](std::vector<uint8_t>& f) { Rec(f, Vm(0, offsetof(QvVmObject, level)), -1); }, false,
     nullptr},
    {"LevelAtTheTop",
     [](std::vector<uint8_t>& f) {
       Rec(f, Vm(0, offsetof(QvVmObject, ip)), 1);  // a return op
       Rec(f, Vm(0, offsetof(QvVmObject, level)), INT32_MAX);
     },
     false, nullptr},
    {"CallOpAtNearTheTop",
     [](std::vector<uint8_t>& f) {
       Rec(f, Vm(1, offsetof(QvVmObject, callTarget)), 0);
       // The first value refused; INT32_MAX - 3 still loads, as adding 3 to it just reaches
       // INT32_MAX.
       Rec(f, Vm(1, offsetof(QvVmObject, callOpAt)), INT32_MAX - 2);
     },
     false, nullptr},
    {"PalCycleCounterAtTheTop", [](std::vector<uint8_t>& f) { ActiveCycle(f, 3, INT32_MAX, 0); }, false, nullptr},
    {"PalCycleFramesAtTheTop", [](std::vector<uint8_t>& f) { ActiveCycle(f, INT32_MAX, 0, 0); }, false, nullptr},
    {"PalCycleFrameAtTheTop", [](std::vector<uint8_t>& f) { ActiveCycle(f, 3, 0, INT32_MAX); }, false, nullptr},
    {"CameraFollowXAtTheBottom",
     [](std::vector<uint8_t>& f) {
       // Switches the camera's follow on. Without it the point at +8 and +12 is not checked and
       // the file would load.
       Rec(f, kCamera + 16, 1);
       // One below the lowest X that loads, INT32_MIN + 0x7FFFF.
       Rec(f, kCamera + 8, INT32_MIN + 0x7FFFE);
     },
     false, nullptr},
    {"CameraFollowYAtTheBottom",
     [](std::vector<uint8_t>& f) {
       Rec(f, kCamera + 16, 1);
       Rec(f, kCamera + 12, INT32_MIN);
     },
     false, nullptr},
    {"LayerBaseAtTheTop", [](std::vector<uint8_t>& f) { Rec(f, kLayerBase + 4, 0x40000000); }, false, nullptr},
    {"LayerBaseAtTheBottom", [](std::vector<uint8_t>& f) { Rec(f, kLayerBase + 12, -0x40000000); }, false,
     nullptr},
};

// StateFile already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class StateFileRefused : public StateFile, public testing::WithParamInterface<BadFile> {};

TEST_P(StateFileRefused, LoadChangesNothingAndPeekAgrees) {
  const BadFile& c = GetParam();
  std::vector<uint8_t> f = Saved();
  c.spoil(f);
  const std::string path = QvTestWriteFile(dir.File("bad.qvfs"), f);
  // The state moves on after the save, so an applied file would show.
  s->objects[0].pixelY = 999;
  QvWramWrite8(s->wram, 0x7E0200, 0x42);
  const std::vector<uint8_t> record = RecordBytes(s.get());
  const std::vector<uint8_t> image = ImageBytes(s.get());
  // A fill that differs from the caller bytes 0xA0 to 0xBF, so a block copied out before the
  // refusal would show.
  uint8_t out[32];
  memset(out, 0xEE, sizeof out);

  EXPECT_EQ(QvFieldStateLoad(s.get(), path.c_str(), out), 0);
  EXPECT_EQ(RecordBytes(s.get()), record);
  EXPECT_EQ(ImageBytes(s.get()), image);
  for (uint8_t b : out) EXPECT_EQ(b, 0xEE);
  if (c.line) {
    // A version mismatch is the only refusal in the table that logs a [state] line; the others
    // must stay quiet.
    EXPECT_EQ(notes.Count(c.line), 1) << notes.text;
  } else {
    EXPECT_EQ(notes.text.find("[state]"), std::string::npos) << notes.text;
  }

  uint8_t flags[512];
  memset(flags, 0xEE, sizeof flags);
  if (c.peekRefuses) {
    EXPECT_EQ(QvFieldStatePeek(path.c_str(), flags), -1);
    for (uint8_t b : flags) EXPECT_EQ(b, 0xEE);
  } else {
    // The peek does not judge the record, so it still reads the location from the intact image.
    EXPECT_EQ(QvFieldStatePeek(path.c_str(), flags), 0x21);
  }
  // The peek is silent.
  EXPECT_EQ(notes.Count("[state] version mismatch"), c.line ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, StateFileRefused, testing::ValuesIn(kBadFiles),
                         [](const testing::TestParamInfo<BadFile>& i) { return std::string(i.param.name); });

TEST_F(StateFile, MissingFilesAndNullArgumentsAreRefused) {
  const std::string none = dir.File("none.qvfs");
  EXPECT_EQ(QvFieldStateLoad(s.get(), none.c_str(), caller), 0);
  EXPECT_EQ(QvFieldStatePeek(none.c_str(), nullptr), -1);
  EXPECT_EQ(QvFieldStatePeek(nullptr, nullptr), -1);
  // A folder can exist and even be opened on some systems, yet holds no bytes to read as a state.
  EXPECT_EQ(QvFieldStatePeek(dir.path.c_str(), nullptr), -1);  // a folder
  Saved();
  EXPECT_EQ(QvFieldStateLoad(nullptr, dir.File("good.qvfs").c_str(), caller), 0);
  EXPECT_EQ(QvFieldStateLoad(s.get(), nullptr, caller), 0);
  // A state without an image has nowhere to put the file's.
  QvWram* image = s->wram;
  s->wram = nullptr;
  const std::vector<uint8_t> record = RecordBytes(s.get());
  EXPECT_EQ(QvFieldStateLoad(s.get(), dir.File("good.qvfs").c_str(), caller), 0);
  EXPECT_EQ(RecordBytes(s.get()), record);
  s->wram = image;
}

TEST_F(StateFile, Version3RebuildsThePriorityRowFromTheMirrors) {
  s->objects[0].priorityMirror = 0x21;
  s->objects[1].priorityMirror = 0;
  QvWramWrite8(s->wram, 0x7E0F80, 0x05);
  QvWramWrite8(s->wram, 0x7E0F82, 0x06);
  QvWramWrite8(s->wram, 0x7E0F84, 0x07);  // object 2 does not exist
  QvWramWrite8(s->wram, 0x7E0F81, 0x09);
  std::vector<uint8_t> f = Saved();
  const std::string v4 = dir.File("good.qvfs");
  // The same bytes with only the version number changed, so any difference between the two loads
  // comes from the version.
  Put32(f, 4, 3);
  const std::string v3 = QvTestWriteFile(dir.File("v3.qvfs"), f);

  EXPECT_EQ(QvFieldStateLoad(s.get(), v4.c_str(), caller), 2);
  EXPECT_EQ(QvWramRead8(s->wram, 0x7E0F80), 0x05);  // version 4 keeps the image's row
  // Checked before the version 3 load, which adds a [state] line of its own.
  EXPECT_EQ(notes.text.find("[state]"), std::string::npos);

  EXPECT_EQ(QvFieldStateLoad(s.get(), v3.c_str(), caller), 2);
  EXPECT_EQ(QvWramRead8(s->wram, 0x7E0F80), 0x21);
  // The row has one byte per object, two addresses apart. Object 0 gets its mirror 0x21 as it is,
  // but a mirror of 0 comes back as 0x80, not 0. The odd bytes and the places past the last object
  // keep what the image held.
  EXPECT_EQ(QvWramRead8(s->wram, 0x7E0F82), 0x80);
  EXPECT_EQ(QvWramRead8(s->wram, 0x7E0F84), 0x07);
  EXPECT_EQ(QvWramRead8(s->wram, 0x7E0F81), 0x09);
  EXPECT_EQ(notes.Count("[state] v3 state: $0F80 sprite-priority row rebuilt from the engine mirror (2 objects)\n"), 1)
      << notes.text;
}

TEST_F(StateFile, PeekGivesTheLocationAndTheFlagBlock) {
  // Only the low nine bits are the location: 0x0E05 & 0x1FF = 5.
  QvWramWrite16(s->wram, 0x7E0100, 0x0E05);
  for (uint32_t i = 0; i < 512; i++) QvWramWrite8(s->wram, 0x7F0000 + i, (i * 3 + 1) & 0xFF);
  QvWramWrite8(s->wram, 0x7F0200, 0xFF);  // past the block
  Saved();
  // One byte more than the 512 the peek fills, as a guard: it must keep 0xEE although the image
  // holds 0xFF at that place.
  uint8_t flags[513];
  memset(flags, 0xEE, sizeof flags);
  EXPECT_EQ(QvFieldStatePeek(dir.File("good.qvfs").c_str(), flags), 5);
  for (uint32_t i = 0; i < 512; i++) ASSERT_EQ(flags[i], (i * 3 + 1) & 0xFF) << i;
  EXPECT_EQ(flags[512], 0xEE);
  EXPECT_EQ(QvFieldStatePeek(dir.File("good.qvfs").c_str(), nullptr), 5);
}

TEST_F(StateFile, LoadKeepsTheLengthsOfTheScriptItKeeps) {
  // Another location with the same object count but a longer script.
  QvTestScript sc(2);
  for (int n = 0; n < 2; n++) {
    sc.Func(n, 0);
    sc.Ops({0x00});
  }
  sc.Fill(0xB2, 9000);
  State big = Make(sc.Bytes());
  ASSERT_NE(big, nullptr);
  // Without a real difference in length the checks at the end would pass even if the load took the
  // file's values.
  ASSERT_GT(big->codeLen, s->codeLen);
  const std::string path = dir.File("big.qvfs");
  ASSERT_EQ(QvFieldStateSave(big.get(), path.c_str(), caller), 1);
  const int32_t scriptLen = s->scriptLen, codeLen = s->codeLen;
  const uint32_t tableSize = s->tableSize;
  // The file's record carries the longer lengths. The state keeps its own, shorter script and
  // code, so taking those lengths would let it read past the end of both.
  EXPECT_EQ(QvFieldStateLoad(s.get(), path.c_str(), caller), 2);
  EXPECT_EQ(s->scriptLen, scriptLen);
  EXPECT_EQ(s->codeLen, codeLen);
  EXPECT_EQ(s->tableSize, tableSize);
}

TEST_F(StateFile, SeedsAreFilesTheReaderTakes) {
  QvTestStateFileSeeds(dir.path.c_str());
  for (const char* name : {"v4.qvfs", "v3.qvfs", "vram.qvfs", "location.qvfs"}) {
    // The seeds have to be accepted in both ways in; one that was refused would exercise little
    // more than the header checks.
    EXPECT_EQ(QvFieldStateLoad(s.get(), dir.File(name).c_str(), caller), 2) << name;
    EXPECT_GE(QvFieldStatePeek(dir.File(name).c_str(), nullptr), 0) << name;
  }
  EXPECT_EQ(QvFieldStatePeek(dir.File("location.qvfs").c_str(), nullptr), 5);
}

// Counterpart of the refused table: each value is the last one that still passes. Together they
// pin the limits from both sides, so a check made one step stricter fails here and one made looser
// fails there.
TEST_F(StateFile, RecordValuesJustInsideTheirLimitsLoadAndTick) {
  std::vector<uint8_t> f = Saved();
  // Levels run from 0 to 7; the table has 8 and -1 refused.
  Rec(f, Vm(0, offsetof(QvVmObject, level)), 7);
  Rec(f, Vm(1, offsetof(QvVmObject, level)), 0);
  Rec(f, Vm(0, offsetof(QvVmObject, callOpAt)), INT32_MAX - 3);
  Rec(f, Vm(1, offsetof(QvVmObject, callOpAt)), -1);
  // Objects past the count are never run.
  Rec(f, Vm(2, offsetof(QvVmObject, level)), INT32_MAX);
  Rec(f, Vm(2, offsetof(QvVmObject, callOpAt)), INT32_MAX);
  // One below the top in all three fields, so a single step up still fits in 32 bits.
  ActiveCycle(f, INT32_MAX - 1, INT32_MAX - 1, INT32_MAX - 1);
  // An idle cycle is not counted.
  Rec(f, Cycle(0, offsetof(QvFieldPalCycle, counter)), INT32_MAX);
  Rec(f, kCamera + 16, 1);
  Rec(f, kCamera + 8, INT32_MIN + 0x7FFFF);
  Rec(f, kCamera + 12, INT32_MAX);
  // Layer bases pass strictly between -0x40000000 and 0x40000000. Offsets 0 and 8 are layerBase[0]
  // and layerBase[2], as the entries are four bytes wide.
  Rec(f, kLayerBase + 0, 0x3FFFFFFF);
  Rec(f, kLayerBase + 8, -0x3FFFFFFF);
  const std::string path = QvTestWriteFile(dir.File("edge.qvfs"), f);
  ASSERT_EQ(QvFieldStateLoad(s.get(), path.c_str(), caller), 2);
  EXPECT_EQ(s->vm[0].level, 7);
  EXPECT_EQ(s->vm[0].callOpAt, INT32_MAX - 3);
  EXPECT_EQ(s->layerBase[2], -0x3FFFFFFF);
  // Loading alone would not show that the limits are tight enough; the ticks do the arithmetic on
  // these values.
  for (int i = 0; i < 4; i++) QvFieldTick(s.get());
  // The follow-off camera point is not used, whatever it holds.
  Rec(f, kCamera + 16, 0);
  // Far below the lowest X accepted while the follow is on, and still loaded because the switch
  // above is now 0.
  Rec(f, kCamera + 8, INT32_MIN);
  QvTestWriteFile(path, f);
  EXPECT_EQ(QvFieldStateLoad(s.get(), path.c_str(), caller), 2);
}

// A state rebuilt from an emulated console's work RAM saves into a file the
// load takes back unchanged.
TEST_F(StateFile, AdoptedImageSavesAndLoadsBack) {
  std::vector<uint8_t> image(kQvWramSize);
  // The product alone would repeat every 256 bytes. The shifted index changes the pattern every
  // 512, so a block moved by a page or more is likely to be noticed.
  for (size_t i = 0; i < image.size(); i++) image[i] = uint8_t((i * 37) ^ (i >> 9));
  // Levels, call slots and the dialogue bytes the adoption reads.
  for (uint32_t n = 0; n < 2; n++) {
    // Gives 0xFD for object 0 and 0xFE for object 1: the low three bits hold 5 and 6, with the
    // upper five all set.
    image[0x1C00 + 2 * n] = uint8_t(0xF8 | (5 + n));
    image[0x10980 + 2 * n] = 1;
  }
  image[0x0129] = 3;
  image[0x012E] = 2;
  QvFieldAdoptWram(s.get(), image.data());
  for (int i = 0; i < 3; i++) QvFieldTick(s.get());
  const std::vector<uint8_t> record = RecordBytes(s.get());
  const std::vector<uint8_t> adopted = ImageBytes(s.get());
  const std::string path = dir.File("adopted.qvfs");
  ASSERT_EQ(QvFieldStateSave(s.get(), path.c_str(), caller), 1);
  // Built from the same script, since the load keeps the receiver's script and needs the object
  // count to match.
  State other = Make(QvTestStateFileSeedScript());
  ASSERT_NE(other, nullptr);
  QvFieldCollisionHookSet(other.get(), Collide, this);
  ASSERT_EQ(QvFieldStateLoad(other.get(), path.c_str(), caller), 2);
  std::vector<uint8_t> got = RecordBytes(other.get());
  std::vector<uint8_t> want = record;
  // The two states have their own buffers, so their addresses differ even when all else is equal.
  for (size_t at : kPointerAt) {
    memset(&got[at], 0, 8);
    memset(&want[at], 0, 8);
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ(ImageBytes(other.get()), adopted);
}

// ---- A saved location runs on as if it had never stopped ----

// Saved after 100 ticks, and also early, while the scripts still wait and
// call (object 0 waits on object 1's call until about frame 4).
class StateFileRun : public testing::TestWithParam<int> {};

TEST_P(StateFileRun, LoadedFreshRunsOnLikeTheUnbrokenRun) {
  const int kBefore = GetParam();
  QvTestNotes notes;
  QvTestDir dir;
  const std::string path = dir.File("run.qvfs");
  constexpr int kMore = 200;
  uint8_t callerOut[32] = {};
  const uint8_t callerIn[32] = {1, 2, 3, 4};
  std::vector<uint8_t> unbroken;
  std::vector<uint8_t> unbrokenRecord;
  int location = -1;
  {
    // This world lives only in the inner block. It is gone before the second one is loaded, so the
    // resumed run can draw on nothing but the file and a fresh location.
    auto world = QvTestFieldWorldLoad(QvTestFieldLocationStandard());
    ASSERT_EQ(world->loaded, 1);
    QvFieldState* s = world->State();
    for (int i = 0; i < kBefore; i++) QvFieldTick(s);
    location = QvWramRead16(s->wram, 0x7E0100) & 0x1FF;
    ASSERT_EQ(QvFieldStateSave(s, path.c_str(), callerIn), 1);
    for (int i = 0; i < kMore; i++) QvFieldTick(s);
    unbroken = ImageBytes(s);
    unbrokenRecord = RecordBytes(s);
  }
  // The run moved on after the save, so a stale image would show.
  const std::vector<uint8_t> file = QvTestReadFile(path);
  // Guards the test itself: if the 200 further ticks changed nothing, a load that did nothing
  // could pass as well.
  ASSERT_FALSE(std::equal(unbroken.begin(), unbroken.end(), file.begin() + 22900));
  auto world = QvTestFieldWorldLoad(QvTestFieldLocationStandard());
  ASSERT_EQ(world->loaded, 1);
  QvFieldState* s = world->State();
  EXPECT_EQ(QvFieldStatePeek(path.c_str(), nullptr), location);
  ASSERT_EQ(QvFieldStateLoad(s, path.c_str(), callerOut), 2);
  EXPECT_EQ(memcmp(callerOut, callerIn, 32), 0);
  for (int i = 0; i < kMore; i++) QvFieldTick(s);
  const std::vector<uint8_t> resumed = ImageBytes(s);
  ASSERT_EQ(resumed.size(), unbroken.size());
  size_t differ = 0, first = 0;
  for (size_t i = 0; i < resumed.size(); i++) {
    // Counts every differing byte but keeps only the first position: differences at 0x100 and
    // 0x200 give 2 and 0x100, reported as $7E0100.
    if (resumed[i] != unbroken[i] && differ++ == 0) first = i;
  }
  EXPECT_EQ(differ, 0u) << "first at $" << std::hex << (0x7E0000 + first);
  // The record too, its pointers aside.
  std::vector<uint8_t> record = RecordBytes(s);
  // The second world has its own addresses, so these fields are blanked on both sides before the
  // records are compared.
  for (size_t at : kPointerAt) {
    memset(&record[at], 0, 8);
    memset(&unbrokenRecord[at], 0, 8);
  }
  EXPECT_EQ(record, unbrokenRecord);
}

// The small numbers save while object 0 is still waiting or has just gone on, so half-finished
// calls and waits pass through the file; 100 covers a location that has been running for a while.
INSTANTIATE_TEST_SUITE_P(SavedAfter, StateFileRun, testing::Values(100, 1, 2, 3, 5, 8));

}  // namespace
