/*
 * Checks which ROM dumps are accepted, how the accepted bytes are kept, and how the
 * QV_ROM_MEMPATCH switch changes them. A dump passes on its size and SHA-1, with a 512-byte copier
 * header skipped first. Three copies are told apart: the program-wide image set by a load or a
 * blank, the private copy read on demand, and the unpatched verified copy. All three outlive a
 * single call, so the RomImage fixture resets them around each test and expects the digest of a
 * synthetic dump. Environment switches and the current folder are process state too, and are held
 * by scoped objects.
 */
#include "data/rom_image.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "qv_build_settings.h"
#include "data/rom_view.h"
#include "support/synthetic_rom.h"
#include "support/temp_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Runs the test inside a folder of its own, so the default file name finds
// only what the test puts there.
struct InFolder {
  std::string old;
  // A failed getcwd leaves old empty, and the destructor then has no folder to go back to.
  explicit InFolder(const std::string& path) {
    char buf[4096];
    if (getcwd(buf, sizeof buf)) old = buf;
    EXPECT_EQ(chdir(path.c_str()), 0);
  }
  // A destructor cannot return a result, so a failed return is recorded as a test failure; later
  // tests would otherwise run in the wrong folder.
  ~InFolder() {
    if (!old.empty() && chdir(old.c_str()) != 0) ADD_FAILURE() << "cannot return to " << old;
  }
};

// SHA-1 is 20 bytes, so the text takes 40 hex digits and a terminator, 41 in all.
std::string Digest(const uint8_t* p, size_t n) {
  char hex[41];
  QvSha1Hex(p, n, hex);
  return hex;
}

// Builds the whole refusal note, so tests compare it exactly. The expected digest is asked for at
// call time because the fixture replaces it; got is the text inside the parentheses, such as "0
// bytes".
std::string Mismatch(const std::string& name, const std::string& got) {
  return "[rom] " + name + " is not the supported ROM: Velmora Lanthorn (USA), 4194304 bytes, SHA-1 " +
         QvRomExpectedDigest() + "\n      (got " + got + "). Dump your own cartridge; see docs/ROM.md.\n";
}

// A trusted synthetic dump with marks at both ends, so a dump read from the
// wrong place or not moved down shows.
class RomImage : public testing::Test {
 protected:
  QvTestDir dir;
  // Declared after dir and so destroyed before it: the process leaves the folder before the
  // folder's own object goes away.
  InFolder here{dir.path};
  // Unset, together with the patch switch below, so values from the environment the tests are
  // started in cannot name a dump or change bytes. Tests that need a value set it in their own
  // scope.
  QvTestEnv no_rom{"QV_ROM", nullptr};
  QvTestEnv no_patch{"QV_ROM_MEMPATCH", nullptr};
  QvTestRom rom = MakeRom();

  static QvTestRom MakeRom() {
    QvTestRom r = QvTestRomMake();
    QvTestRomPutBlock(r, 0, {0x11, 0x22, 0x33, 0x44});
    // 0x3FFFFC + 4 = 0x400000, so the mark fills the last four bytes of the image.
    QvTestRomPutBlock(r, 0x3FFFFC, {0x55, 0x66, 0x77, 0x88});
    return r;
  }
  void SetUp() override {
    QvRomTestReset();
    QvTestRomTrust(rom);
  }
  void TearDown() override {
    QvRomTestReset();
    // A null digest takes away the test's digest, and the build setting counts again.
    QvRomTestDigestSet(nullptr);
  }

  // 0xEE differs from the dump's first mark 0x11, so a copy that still starts with the header
  // fails the comparison.
  Bytes WithHeader() const {
    Bytes b(512, 0xEE);
    b.insert(b.end(), rom.begin(), rom.end());
    return b;
  }
  // One bit flipped in the middle: the length stays right, so the digest alone can refuse it.
  Bytes Changed() const {
    Bytes b = rom;
    b[0x200000] ^= 1;
    return b;
  }
  std::string Write(const char* name, const Bytes& b) const { return QvTestWriteFile(dir.File(name), b); }
  // Tests for null and compares the length before memcmp, so a failed load gives false instead of
  // a read through a null pointer.
  static bool SameAsRom(const uint8_t* p, int32_t len, const QvTestRom& r) {
    return p && len == int32_t(r.size()) && memcmp(p, r.data(), r.size()) == 0;
  }
};

// ---- The check ----

struct CheckCase {
  const char* name;
  // A plain function pointer, which the table's lambdas convert to because they capture nothing.
  // The dump comes in as an argument since it belongs to the fixture and does not exist yet when
  // the table is built.
  Bytes (*make)(const QvTestRom& rom);
  bool passes;
  long skip;        // where the dump starts in the buffer when it passes
  const char* got;  // "(got ...)" text when refused; "%s" stands for the digest
};

// A length that leaves 512 after division by 1,024 is taken as having a header, and 512 bytes are
// dropped before the size is compared. A wrong size is reported without a digest; the digest
// appears only when the size is right.
const CheckCase kCheckCases[] = {
    {"Plain", [](const QvTestRom& r) { return Bytes(r); }, true, 0, nullptr},
    {"BehindCopierHeader",
     [](const QvTestRom& r) {
       Bytes b(512, 0xEE);
       b.insert(b.end(), r.begin(), r.end());
       return b;
     },
     true, 512, nullptr},
    // 4,193,792 mod 1,024 = 512: shortened to 4,193,280, never hashed.
    {"HalfAKilobyteShort", [](const QvTestRom& r) { return Bytes(r.begin(), r.end() - 512); }, false, 0,
     "4193280 bytes"},
    {"HeaderAlone", [](const QvTestRom&) { return Bytes(512, 0xEE); }, false, 0, "0 bytes"},
    {"OneByteChanged",
     [](const QvTestRom& r) {
       Bytes b(r);
       b[0x123456] ^= 0x40;
       return b;
     },
     false, 0, "4194304 bytes, SHA-1 %s"},
    // 4,194,304 mod 1,024 = 0: a header before a shorter dump is hashed with it.
    {"HeaderBeforeShorterDump",
     [](const QvTestRom& r) {
       Bytes b(512, 0xEE);
       b.insert(b.end(), r.begin(), r.end() - 512);
       return b;
     },
     false, 0, "4194304 bytes, SHA-1 %s"},
    {"OneKilobyteLong",
     [](const QvTestRom& r) {
       // 4,194,304 + 1,024 = 4,195,328, again a multiple of 1,024: no header is assumed and the
       // size alone refuses it.
       Bytes b(r);
       b.resize(b.size() + 1024);
       return b;
     },
     false, 0, "4195328 bytes"},
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class RomCheckCases : public RomImage, public testing::WithParamInterface<CheckCase> {};

// On success the result points into the caller's own buffer and len shrinks to the dump's size;
// with a header that is b.data() + 512 and 4,194,816 becomes 4,194,304.
TEST_P(RomCheckCases, PassesOnlyTheTrustedDumpAndSaysWhatItGot) {
  const CheckCase& c = GetParam();
  Bytes b = c.make(rom);
  long len = long(b.size());
  QvTestNotes notes;
  uint8_t* p = QvRomCheck(b.data(), &len, "dump.sfc");
  if (c.passes) {
    EXPECT_EQ(p, b.data() + c.skip);
    EXPECT_EQ(len, 4194304);
    EXPECT_EQ(notes.text, "");
    return;
  }
  EXPECT_EQ(p, nullptr);
  std::string got = c.got;
  size_t at = got.find("%s");
  // The digest covers the whole buffer, because the cases with "%s" have a length from which no
  // header is dropped.
  if (at != std::string::npos) got.replace(at, 2, Digest(b.data(), b.size()));
  EXPECT_EQ(notes.text, Mismatch("dump.sfc", got));
}

INSTANTIATE_TEST_SUITE_P(RomCheck, RomCheckCases, testing::ValuesIn(kCheckCases),
                         [](const testing::TestParamInfo<CheckCase>& i) { return std::string(i.param.name); });

// Only one byte stands behind the pointer, so reading by the given length would leave the buffer.
// The null name also shows up in the note as "the ROM".
TEST_F(RomImage, CheckTakesNoHeaderFromANegativeLength) {
  // -512 mod 1,024 is -512 by the truncating remainder: nothing is dropped and
  // nothing is read.
  uint8_t byte = 0;
  long len = -512;
  QvTestNotes notes;
  EXPECT_EQ(QvRomCheck(&byte, &len, nullptr), nullptr);
  EXPECT_EQ(notes.text, Mismatch("the ROM", "-512 bytes"));
}

// The length is a valid one, so the missing buffer alone decides the result, and it is refused
// without a note.
TEST_F(RomImage, CheckOfNoBufferSaysNothing) {
  long len = 4194304;
  QvTestNotes notes;
  EXPECT_EQ(QvRomCheck(nullptr, &len, "x"), nullptr);
  EXPECT_EQ(notes.text, "");
}

const char* const kNoDigest =
    "[rom] %s is refused: this build takes no dump until its digest is set (configure it with "
    "-DQV_ROM_SHA1=<the supported dump's SHA-1>; see docs/ROM.md).\n";

// kNoDigest has one "%s", the name as the note shows it; the tests pass "the ROM" here for a null
// name.
std::string NoDigest(const char* name) {
  char line[512];
  snprintf(line, sizeof line, kNoDigest, name);
  return line;
}

// A build without a digest says why it refuses, never "SHA-1 " and nothing after it.
TEST_F(RomImage, EmptyDigestRefusesEveryDumpAndSaysTheDigestIsNotSet) {
  // An empty digest is not the same as a null one: empty acts like a build with no digest set,
  // null returns to the build setting.
  QvRomTestDigestSet("");
  // 1,000 bytes is also a wrong size, yet the expected note is the one about the digest: the
  // digest is looked at before the length.
  const std::vector<uint8_t> small(1000, 0);
  const struct {
    const char* name;
    const uint8_t* bytes;
    long len;
    const char* named;
  } cases[] = {{"dump.sfc", rom.data(), long(rom.size()), "dump.sfc"},
               {"small.sfc", small.data(), long(small.size()), "small.sfc"},
               {nullptr, rom.data(), long(rom.size()), "the ROM"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.named);
    long len = k.len;
    // A fresh capture for each case, so the exact comparison sees one note and not those of
    // earlier cases.
    QvTestNotes notes;
    EXPECT_EQ(QvRomCheck(const_cast<uint8_t*>(k.bytes), &len, k.name), nullptr);
    EXPECT_EQ(notes.text, NoDigest(k.named));
    EXPECT_EQ(notes.text.find("SHA-1 \n"), std::string::npos);
  }
}

TEST_F(RomImage, ExpectedDigestIsTheBuildSettingUnlessATestSetsOne) {
  QvRomTestDigestSet(nullptr);
  EXPECT_STREQ(QvRomExpectedDigest(), QV_BUILD_ROM_SHA1);
  // The refusal can be checked only in a build configured without a digest. In other builds the
  // test ends with the comparison above.
  if (QV_BUILD_ROM_SHA1[0] == '\0') {
    long len = long(rom.size());
    QvTestNotes notes;
    EXPECT_EQ(QvRomCheck(rom.data(), &len, "dump.sfc"), nullptr);
    EXPECT_EQ(notes.text, NoDigest("dump.sfc"));
  }
}

// ---- The program-wide image ----

TEST_F(RomImage, LoadMovesTheDumpBehindAHeaderToTheStart) {
  ASSERT_EQ(QvRomLoad(Write("h.sfc", WithHeader()).c_str()), 1);
  int32_t len = 0;
  const uint8_t* p = QvRomImageGet(&len);
  EXPECT_TRUE(SameAsRom(p, len, rom));
  EXPECT_EQ(QvRomImageRecord()->bytes, p);
  EXPECT_EQ(QvRomImageRecord()->blank, 0);
}

// A missing file and a null path fail without a note of their own; a wrong dump is named. None of
// these failures blocks the good load at the end.
TEST_F(RomImage, FailedLoadLeavesNoImageAndALaterLoadMayStillSucceed) {
  QvTestNotes notes;
  EXPECT_EQ(QvRomLoad(dir.File("missing.sfc").c_str()), 0);
  EXPECT_EQ(notes.text, "");
  EXPECT_EQ(QvRomLoad(Write("bad.sfc", Changed()).c_str()), 0);
  EXPECT_NE(notes.text.find("bad.sfc is not the supported ROM"), std::string::npos);
  EXPECT_EQ(QvRomLoad(nullptr), 0);
  // Starts at 99 to show that the getter writes 0 when there is no image, rather than leaving the
  // caller's value.
  int32_t len = 99;
  EXPECT_EQ(QvRomImageGet(&len), nullptr);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(QvRomLoad(Write("good.sfc", rom).c_str()), 1);
  EXPECT_NE(QvRomImageGet(nullptr), nullptr);
}

TEST_F(RomImage, ImageIsSetOnceAndLaterLoadsReadNothing) {
  ASSERT_EQ(QvRomLoad(Write("a.sfc", rom).c_str()), 1);
  const uint8_t* first = QvRomImageGet(nullptr);
  QvTestNotes notes;
  // Returns 1 although the file holds a wrong dump: an image is already there, so the file is not
  // opened and no note appears. QvRomBlank below succeeds the same way without blanking anything.
  EXPECT_EQ(QvRomLoad(Write("bad.sfc", Changed()).c_str()), 1);
  EXPECT_EQ(QvRomBlank(), 1);
  EXPECT_EQ(notes.text, "");
  EXPECT_EQ(QvRomImageGet(nullptr), first);
  EXPECT_EQ(QvRomImageRecord()->blank, 0);
}

TEST_F(RomImage, LoadAppliesThePatchSwitch) {
  // The offset is hexadecimal, so "10" means byte 0x10, or 16.
  QvTestEnv patch("QV_ROM_MEMPATCH", "10=AB");
  QvTestNotes notes;
  ASSERT_EQ(QvRomLoad(Write("a.sfc", rom).c_str()), 1);
  EXPECT_EQ(QvRomImageGet(nullptr)[0x10], 0xAB);
  EXPECT_EQ(notes.text, "[rom] QV_ROM_MEMPATCH: 1 byte(s) instrumented in memory\n");
}

TEST_F(RomImage, BlankIsZeroFilledAndServesAsTheVerifiedCopy) {
  ASSERT_EQ(QvRomBlank(), 1);
  int32_t len = 0;
  const uint8_t* p = QvRomImageGet(&len);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(len, 4194304);
  EXPECT_EQ(QvRomImageRecord()->blank, 1);
  // Steps of 4,093 give 1,025 samples, the last at 4,191,232. The odd step moves the sample within
  // each 4,096-byte page, and the final byte is checked on its own below.
  for (int32_t i = 0; i < len; i += 4093) ASSERT_EQ(p[i], 0) << i;
  EXPECT_EQ(p[len - 1], 0);
  int32_t vlen = 0;
  EXPECT_EQ(QvRomGet(&vlen), p);  // no file is looked for, so no exit
  EXPECT_EQ(vlen, len);
}

// A blank image counts as loaded for QvRomLoad, which reports success and reads nothing.
// QvRomGetOrLoad does not settle for it and reads the real dump named by QV_ROM into a separate
// copy.
TEST_F(RomImage, LoadAfterBlankKeepsTheBlankImageButGetOrLoadReadsTheDump) {
  std::string path = Write("a.sfc", rom);
  ASSERT_EQ(QvRomBlank(), 1);
  const uint8_t* blank = QvRomImageGet(nullptr);
  EXPECT_EQ(QvRomLoad(path.c_str()), 1);
  EXPECT_EQ(QvRomImageGet(nullptr), blank);
  EXPECT_EQ(QvRomImageRecord()->blank, 1);
  QvTestEnv env("QV_ROM", path.c_str());
  int32_t len = 0;
  const uint8_t* p = QvRomGetOrLoad(&len);
  EXPECT_NE(p, blank);
  EXPECT_TRUE(SameAsRom(p, len, rom));
}

// ---- The private copy ----

TEST_F(RomImage, GetOrLoadGivesTheProgramImageWhenOneIsLoaded) {
  ASSERT_EQ(QvRomLoad(Write("a.sfc", rom).c_str()), 1);
  int32_t len = 0;
  EXPECT_EQ(QvRomGetOrLoad(&len), QvRomImageGet(nullptr));
  EXPECT_EQ(len, 4194304);
}

TEST_F(RomImage, GetOrLoadReadsQvRomBehindAHeaderAndPatchesIt) {
  QvTestEnv env("QV_ROM", Write("h.sfc", WithHeader()).c_str());
  // "|=" sets bits instead of replacing the byte. The result equals 0xC0 only because the
  // synthetic dump has no other bits set at 0x20.
  QvTestEnv patch("QV_ROM_MEMPATCH", "20|=C0");
  QvTestNotes notes;
  int32_t len = 0;
  const uint8_t* p = QvRomGetOrLoad(&len);
  QvTestRom want = rom;
  want[0x20] = 0xC0;
  EXPECT_TRUE(SameAsRom(p, len, want));
  EXPECT_EQ(notes.text, "[rom] QV_ROM_MEMPATCH: 1 byte(s) instrumented in memory\n");
  EXPECT_EQ(QvRomImageGet(nullptr), nullptr);  // the private copy is not the program's image
  // The length argument may be null, and the second call gives the same copy without reading the
  // file again.
  EXPECT_EQ(QvRomGetOrLoad(nullptr), p);
}

// A refused QV_ROM does not end the search: the refusal is noted, then the default name is tried
// in the current folder, which here is the test's own.
TEST_F(RomImage, GetOrLoadFallsBackToTheDefaultNameWhenQvRomIsRefused) {
  QvTestEnv env("QV_ROM", Write("bad.sfc", Changed()).c_str());
  Write(kQvRomDefaultName, rom);
  QvTestNotes notes;
  int32_t len = 0;
  const uint8_t* p = QvRomGetOrLoad(&len);
  EXPECT_TRUE(SameAsRom(p, len, rom));
  EXPECT_NE(notes.text.find("bad.sfc is not the supported ROM"), std::string::npos);
}

TEST_F(RomImage, GetOrLoadTriesOnlyOnce) {
  int32_t len = 99;
  EXPECT_EQ(QvRomGetOrLoad(&len), nullptr);
  EXPECT_EQ(len, 0);
  // The right dump is now in place, but the first failure is remembered, so the second call still
  // gives null and writes a length of 0.
  Write(kQvRomDefaultName, rom);
  len = 99;
  EXPECT_EQ(QvRomGetOrLoad(&len), nullptr);
  EXPECT_EQ(len, 0);
}

// ---- The verified copy ----

TEST_F(RomImage, VerifyKeepsTheDumpWhereTheFileHasIt) {
  // If the patch were applied, the first byte would turn from 0x11 to 0xFF and the comparison
  // would fail.
  QvTestEnv patch("QV_ROM_MEMPATCH", "0=FF");
  int32_t len = 0;
  const uint8_t* p = QvRomVerify(Write("h.sfc", WithHeader()).c_str(), &len);
  EXPECT_TRUE(SameAsRom(p, len, rom));  // unpatched, header skipped
}

// The null path is tried with len at 99 to show that the length is zeroed, and the wrong dump
// again after resetting it. An empty path counts as no path.
TEST_F(RomImage, VerifyGivesNothingForNoPathAMissingFileOrAWrongDump) {
  int32_t len = 99;
  EXPECT_EQ(QvRomVerify(nullptr, &len), nullptr);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(QvRomVerify("", &len), nullptr);
  EXPECT_EQ(QvRomVerify(dir.File("missing.sfc").c_str(), &len), nullptr);
  QvTestNotes notes;
  len = 99;
  EXPECT_EQ(QvRomVerify(Write("bad.sfc", Changed()).c_str(), &len), nullptr);
  EXPECT_EQ(len, 0);
  EXPECT_NE(notes.text.find("bad.sfc is not the supported ROM"), std::string::npos);
}

// Each of the first two sources holds a wrong dump, so the search has to go on to the default
// file, and the order of the two refusal notes shows the order of the attempts.
TEST_F(RomImage, GetTriesQvRomThenTheRememberedPathThenTheDefaultName) {
  std::string remembered = Write("loaded.sfc", rom);
  ASSERT_EQ(QvRomLoad(remembered.c_str()), 1);
  Write("loaded.sfc", Changed());  // the file changed after the load
  QvTestEnv env("QV_ROM", Write("named.sfc", Changed()).c_str());
  Write(kQvRomDefaultName, WithHeader());
  QvTestNotes notes;
  int32_t len = 0;
  const uint8_t* p = QvRomGet(&len);
  EXPECT_TRUE(SameAsRom(p, len, rom));
  size_t named = notes.text.find("named.sfc is not");
  size_t loaded = notes.text.find("loaded.sfc is not");
  ASSERT_NE(named, std::string::npos);
  ASSERT_NE(loaded, std::string::npos);
  EXPECT_LT(named, loaded);
  // Kept: a later call reads nothing.
  std::filesystem::remove(dir.File(kQvRomDefaultName));
  EXPECT_EQ(QvRomGet(nullptr), p);
}

using RomImageDeathTest = RomImage;

// The default file exists but is wrong, so its refusal is printed first. The pattern is searched
// for within the child's stderr, which allows that earlier text, and "$" requires the final
// message to come last.
TEST_F(RomImageDeathTest, GetWithoutADumpEndsTheProcessWithCodeOne) {
  Write(kQvRomDefaultName, Changed());
  EXPECT_EXIT(QvRomGet(nullptr), testing::ExitedWithCode(1),
              "\\[rom\\] no ROM: put your dump of Velmora Lanthorn \\(USA\\) at Velmora_Lanthorn_USA_SNES\\.sfc or "
              "name it with QV_ROM=<path> \\(docs/ROM\\.md\\)\\.\n$");
}

// The path is the folder's length plus 402 for the two long directories, then 151 for the slash
// and file name. The name is cut in its middle as long as the test folder's path has at most 116
// characters, which the assertion on the last slash checks.
TEST_F(RomImage, RememberedPathIsCutTo519Characters) {
  // A load from a long path, then only the file named by its first 519
  // characters is left: the verified copy is found there.
  std::string deep = dir.path + "/" + std::string(200, 'd') + "/" + std::string(200, 'e');
  std::filesystem::create_directories(deep);
  std::string full = deep + "/" + std::string(150, 'r');
  ASSERT_GT(full.size(), 519u);
  std::string cut = full.substr(0, 519);
  ASSERT_EQ(cut.rfind('/'), deep.size());  // the cut falls inside the file name
  QvTestWriteFile(full, rom);
  ASSERT_EQ(QvRomLoad(full.c_str()), 1);
  // With the full name gone, no default file and QV_ROM unset, the shortened name is the one place
  // left to find a dump.
  std::filesystem::remove(full);
  QvTestWriteFile(cut, WithHeader());
  int32_t len = 0;
  const uint8_t* p = QvRomGet(&len);
  EXPECT_TRUE(SameAsRom(p, len, rom));
}

TEST_F(RomImageDeathTest, LoadAndVerifyKeepTheCensusCopies) {
  // In a child process: guarded images stay guarded for the rest of a run.
  std::string path = Write("a.sfc", rom);
  std::string headed = Write("h.sfc", WithHeader());
  // Runs inside EXPECT_EXIT, so what it does to the images ends with the child. Failures cannot be
  // reported to the parent as ordinary expectations, so they are gathered in ok and sent as the
  // exit code.
  auto child = [&] {
    QvTestEnv census("QV_ROM_CENSUS", dir.File("census.txt").c_str());
    QvRomViewTestReset();
    bool ok;
    std::string said;
    {
      QvTestNotes notes;
      ok = QvRomLoad(path.c_str()) == 1;
      int32_t len = 0, vlen = 0;
      const uint8_t* p = QvRomImageGet(&len);
      const uint8_t* v = QvRomVerify(headed.c_str(), &vlen);
      // v differs from p: the verified copy is a buffer of its own, even though both files hold
      // the same dump.
      ok = ok && p == QvRomImageRecord()->bytes && SameAsRom(p, len, rom) && SameAsRom(v, vlen, rom) && v != p;
      said = notes.text;
    }
    ok = ok && said.find("[rom] census: the battle image (4194304 bytes) is guarded") != std::string::npos &&
         said.find("[rom] census: the rom_verify image (4194304 bytes) is guarded") != std::string::npos;
    // EXPECT_EXIT matches against the child's stderr, so the captured notes are printed there
    // again; they also show what was said if the child fails.
    fputs(said.c_str(), stderr);
    exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(child(), testing::ExitedWithCode(0), "battle image");
}

// ---- The patch switch ----

struct PatchCase {
  const char* name;
  const char* value;
  int32_t len;
  // Offset and final value, not the value in the switch: 0x80 set by "|=" over the fill 0x11 is
  // listed as 0x91.
  std::vector<std::pair<int32_t, uint8_t>> after;  // bytes changed from the fill
  // Bytes written inside the image, which is also the number in the note.
  int count;
};

// Not zero, so "|=" can be told from "=": 0x11 | 0x80 gives 0x91, where a plain store would give
// 0x80.
constexpr uint8_t kFill = 0x11;

// Items are separated by commas, with hexadecimal offsets and two digits per byte. A missing
// offset or "=" stops the whole list, while odd text after the bytes ends that item only. Bytes
// outside the image are skipped one by one: "E=010203" in 16 bytes writes 0xE and 0xF and drops
// the third, and "-1=AABB" drops AA at -1 and writes BB at 0.
const PatchCase kPatchCases[] = {
    {"StoreAndOr", "1C0=EAEA,2000|=80", 0x4000, {{0x1C0, 0xEA}, {0x1C1, 0xEA}, {0x2000, 0x91}}, 3},
    {"OffsetsPastTheImageNotCounted", "10=AB,3FFFFF=01,400000=02", 4194304, {{0x10, 0xAB}, {0x3FFFFF, 0x01}}, 2},
    {"NoDigitsChangesNothing", "zz=00", 64, {}, 0},
    {"LoneDigitEndsTheItemOnly", "10=ABC,20=01", 64, {{0x10, 0xAB}, {0x20, 0x01}}, 2},
    {"StopsAtAnItemWithoutEquals", "10=01,20:02,30=03", 64, {{0x10, 0x01}}, 1},
    {"StopsAtAnItemWithoutOffset", "10=01,,30=03", 64, {{0x10, 0x01}}, 1},
    {"StopsAtOrWithoutEquals", "10=01,20|02,30=03", 64, {{0x10, 0x01}}, 1},
    {"TextAfterTheBytesEndsTheItem", "10=01zz,11=02,", 64, {{0x10, 0x01}, {0x11, 0x02}}, 2},
    {"NoBytesChangesNothing", "10=,11|=", 64, {}, 0},
    {"RunAcrossTheEndKeepsTheInsideBytes", "E=010203", 16, {{0xE, 0x01}, {0xF, 0x02}}, 2},
    {"NegativeOffsetReachesTheStart", "-1=AABB", 16, {{0, 0xBB}}, 1},
    {"PrefixAndEitherCase", "0x1f=aB", 64, {{0x1F, 0xAB}}, 1},
    {"OffsetAtTheTopOfTheRange", "7FFFFFFFFFFFFFFF=0102", 16, {}, 0},
    {"OffsetBeyondTheRange", "FFFFFFFFFFFFFFFFFFFF=01,0=02", 16, {{0, 0x02}}, 1},
    {"OffsetAtTheBottomOfTheRange", "-8000000000000000=01,1=02", 16, {{1, 0x02}}, 1},
};

void PrintTo(const PatchCase& c, std::ostream* os) { *os << c.name << ": " << c.value; }

class RomMemPatchCases : public testing::TestWithParam<PatchCase> {};

// The expected image is the fill plus the listed changes, and the whole buffer is compared, so a
// stray write elsewhere fails as well as a missing one. A count of 0 must leave no note.
TEST_P(RomMemPatchCases, ChangesExactlyTheBytesItNamesInsideTheImage) {
  const PatchCase& c = GetParam();
  QvTestEnv patch("QV_ROM_MEMPATCH", c.value);
  Bytes image(size_t(c.len), kFill);
  Bytes want = image;
  for (auto [off, v] : c.after) want[size_t(off)] = v;
  QvTestNotes notes;
  EXPECT_EQ(QvRomMemPatch(image.data(), c.len), c.count);
  EXPECT_TRUE(image == want);
  if (c.count > 0) {
    char line[96];
    snprintf(line, sizeof line, "[rom] QV_ROM_MEMPATCH: %d byte(s) instrumented in memory\n", c.count);
    EXPECT_EQ(notes.text, line);
  } else {
    EXPECT_EQ(notes.text, "");
  }
}

INSTANTIATE_TEST_SUITE_P(RomMemPatch, RomMemPatchCases, testing::ValuesIn(kPatchCases),
                         [](const testing::TestParamInfo<PatchCase>& i) { return std::string(i.param.name); });

TEST(RomMemPatch, DoesNothingWithoutAValueOrAnImage) {
  Bytes image(16, kFill);
  QvTestNotes notes;
  {
    QvTestEnv unset("QV_ROM_MEMPATCH", nullptr);
    EXPECT_EQ(QvRomMemPatch(image.data(), 16), 0);
  }
  {
    QvTestEnv empty("QV_ROM_MEMPATCH", "");
    EXPECT_EQ(QvRomMemPatch(image.data(), 16), 0);
  }
  // From here the switch holds a valid item, so only the null image and the zero length can
  // explain the result of 0.
  QvTestEnv set("QV_ROM_MEMPATCH", "0=00");
  EXPECT_EQ(QvRomMemPatch(nullptr, 16), 0);
  EXPECT_EQ(QvRomMemPatch(image.data(), 0), 0);
  EXPECT_TRUE(image == Bytes(16, kFill));
  EXPECT_EQ(notes.text, "");
}

// Byte 1 keeps 0xAA after the second call: a changed switch takes effect at once, and earlier
// writes are not undone.
TEST(RomMemPatch, ReadsTheSwitchAtEachCall) {
  Bytes image(16, 0);
  {
    QvTestEnv first("QV_ROM_MEMPATCH", "1=AA");
    EXPECT_EQ(QvRomMemPatch(image.data(), 16), 1);
  }
  QvTestEnv second("QV_ROM_MEMPATCH", "2=BB");
  EXPECT_EQ(QvRomMemPatch(image.data(), 16), 1);
  EXPECT_EQ(image[1], 0xAA);
  EXPECT_EQ(image[2], 0xBB);
}

// Both items leave a zero byte at zero, yet the result is 2: the count is of writes made, not of
// bytes that differ afterwards.
TEST(RomMemPatch, CountsEveryByteWrittenEvenWhenItHeldTheValue) {
  Bytes image(16, 0);
  QvTestEnv patch("QV_ROM_MEMPATCH", "0=00,1|=00");
  EXPECT_EQ(QvRomMemPatch(image.data(), 16), 2);
}

}  // namespace
