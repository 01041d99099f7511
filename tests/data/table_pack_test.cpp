/*
 * Builds table packs in memory, breaks them in one place at a time, and checks what the loader
 * stores, refuses and says. A valid pack is a container with a header, a string pool, a list of
 * #define values and one record per registered table. Loading fills the registered tables and
 * variables and turns pool offsets into addresses. The first part covers loading, the next the
 * reason given for each break, then the checks that look at the header alone, and the last the
 * order in which a pack is searched for. The registry is process-wide, so the fixture resets it
 * before and after each test.
 */
#include "data/table_pack.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/le.h"
#include "data/asset_container.h"
#include "data/table_registry.h"
#include "support/container_writer.h"
#include "support/table_pack_writer.h"
#include "support/temp_files.h"

namespace {

// Every test starts with an empty registry, no QV_TABLES and this build's
// fingerprint, and leaves the registry empty again.
class TablePack : public ::testing::Test {
 protected:
  // The environment member is built before this runs, so a QV_TABLES of the user's own cannot
  // reach the test.
  void SetUp() override { QvTableTestReset(); }
  void TearDown() override { QvTableTestReset(); }
  QvTestEnv no_tables_env{"QV_TABLES", nullptr};
  QvTestDir dir;
};

std::string Write(const std::string& path, const std::vector<uint8_t>& bytes) { return QvTestWriteFile(path, bytes); }

// The reason of a failed load, or "" when it loaded.
std::string LoadReason(const std::string& path) {
  char err[512];
  // If a load failed without writing a reason, this text would come back and the comparison would
  // show it.
  strcpy(err, "untouched");
  if (QvTablePackLoad(path.c_str(), err, sizeof err)) return "";
  return err;
}

std::string Formatted(const char* fmt, const std::string& path) {
  // A format without "%s" ignores the extra argument, so one call serves both kinds of reason.
  char buf[2048];
  snprintf(buf, sizeof buf, fmt, path.c_str());
  return buf;
}

// The name must be a registered table: the descriptor is used without a null check. The result
// views the destination as raw bytes, so callers work with byte offsets and not with fields.
const uint8_t* Table(const char* name) { return static_cast<const uint8_t*>(QvTableDescFind(name)->dest); }

const char* PointerAt(const char* table, size_t off) {
  const char* p = nullptr;
  // Copied byte by byte because the table is seen as a byte array here; reading it through a cast
  // pointer would break the aliasing rules.
  memcpy(&p, Table(table) + off, sizeof p);
  return p;
}

// ---------------------------------------------------------------------------
// Loading a valid pack.

TEST_F(TablePack, LoadsEveryTableAndVariable) {
  QvTestTablePack p = QvTestTablePackMake();
  std::string path = Write(dir.File("qv_tables.dat"), QvTestTablePackFile(p));
  ASSERT_EQ(LoadReason(path), "");
  EXPECT_STREQ(QvTablePackPath(), path.c_str());
  for (size_t t = 0; t < qvTableDescs.size(); t++) {
    const QvTableDesc& d = qvTableDescs[t];
    // Marks the eight bytes of each pointer field. They hold addresses after the load and cannot
    // match the pattern in the pack.
    std::vector<bool> is_ptr(d.size, false);
    // Testing ptr_count first skips tables without pointers and keeps row_size out of the division
    // for them.
    for (uint64_t row = 0; d.ptr_count && row < d.size / d.row_size; row++)
      for (uint64_t f = 0; f < d.ptr_count; f++)
        for (int b = 0; b < 8; b++) is_ptr[row * d.row_size + d.ptr_offsets[f] + b] = true;
    const uint8_t* got = static_cast<const uint8_t*>(d.dest);
    // Counted per table, so a wrong table gives one failure with its name instead of one for each
    // byte.
    size_t wrong = 0;
    for (size_t j = 0; j < d.size; j++)
      if (!is_ptr[j] && got[j] != QvTestTableByte(t, j)) wrong++;
    EXPECT_EQ(wrong, 0u) << d.name;
  }
  for (size_t i = 0; i < qvTableDefines.size(); i++) {
    const QvTableDefine& d = qvTableDefines[i];
    // Just the two variable types have storage to compare. Other entries are constants of the
    // build, which the loader checks and does not store.
    if (d.type == kQvDefineInt32) {
      EXPECT_EQ(*static_cast<int32_t*>(d.dest), QvTestDefineValue(i)) << d.name;
    } else if (d.type == kQvDefineUint32) {
      EXPECT_EQ(*static_cast<uint32_t*>(d.dest), QvTestDefineValue(i)) << d.name;
    }
  }
  // Reads the variable by its own name as well, which proves that the registry's address is the
  // variable the program uses. The subtraction turns the found entry into its index.
  EXPECT_EQ(QV_OWANIM_BASE, uint32_t(QvTestDefineValue(QvTableDefineFind("QV_OWANIM_BASE") - qvTableDefines.data())));
}

TEST_F(TablePack, PointerFieldsBecomePoolAddressesOrNull) {
  QvTestTablePack p = QvTestTablePackMake();
  // qvBattleAnimKf: 9 rows of 32 bytes, pointers at 0 and 8 of each row.
  QvTestPackTable* kf = QvTestPackTableFind(p, "qvBattleAnimKf");
  ASSERT_EQ(kf->pointers.size(), 18u);
  // All bits set stands for a null pointer in the pack. Row 4, offset 8 is pointer 4 * 2 + 1 = 9.
  QvTestPackTableSet64(*kf, 4 * 32 + 8, ~uint64_t(0));  // pointer 9
  std::string path = Write(dir.File("qv_tables.dat"), QvTestTablePackFile(p));
  ASSERT_EQ(LoadReason(path), "");
  for (size_t k = 0; k < 18; k++) {
    // Two pointers a row: k = 9 gives 9 / 2 * 32 + 9 % 2 * 8 = 136, the field set to null above.
    const char* s = PointerAt("qvBattleAnimKf", k / 2 * 32 + k % 2 * 8);
    if (k == 9) {
      EXPECT_EQ(s, nullptr);
    } else {
      ASSERT_NE(s, nullptr) << k;
      EXPECT_EQ(std::string(s), QvTestPackString("qvBattleAnimKf", k));
    }
  }
  // This table is pointers alone, 8 bytes each, so entry 26 starts at byte 208.
  EXPECT_EQ(std::string(PointerAt("qvLoaderChapter", 26 * 8)), QvTestPackString("qvLoaderChapter", 26));
  // The rest of a row is data.
  EXPECT_EQ(Table("qvBattleAnimKf")[16], QvTestTableByte(QvTableDescFind("qvBattleAnimKf") - qvTableDescs.data(), 16));
}

TEST_F(TablePack, PoolIsKeptAfterTheFileIsGone) {
  QvTestTablePack p = QvTestTablePackMake();
  std::string path = Write(dir.File("qv_tables.dat"), QvTestTablePackFile(p));
  ASSERT_EQ(LoadReason(path), "");
  // The strings must still be readable afterwards, so the loader cannot point into anything tied
  // to the file.
  std::filesystem::remove(path);
  EXPECT_EQ(std::string(PointerAt("qvYsoltSparkKf", 16)), QvTestPackString("qvYsoltSparkKf", 1));
}

TEST_F(TablePack, EmptyPoolLoadsWhenEveryPointerIsNull) {
  QvTestTablePack p = QvTestTablePackMake();
  p.pool.clear();
  // With no pool, any real offset would be refused; the null marker is the one value that asks for
  // no string.
  for (QvTestPackTable& t : p.tables)
    for (uint32_t off : t.pointers) QvTestPackTableSet64(t, off, ~uint64_t(0));
  ASSERT_EQ(LoadReason(Write(dir.File("p.dat"), QvTestTablePackFile(p))), "");
  EXPECT_EQ(PointerAt("qvBattleStanceActor", 0), nullptr);
  EXPECT_EQ(PointerAt("qvYsoltAtkKf", 3 * 32 + 8), nullptr);
}

TEST_F(TablePack, LoadsFromInsideAnAssetContainer) {
  // The pack sits among other assets here. Its entries are found by kind, and the remembered path
  // is that of the container.
  std::string path = Write(dir.File("assets.dat"), QvTestTablePackInAssets(QvTestTablePackMake()));
  ASSERT_EQ(LoadReason(path), "");
  EXPECT_STREQ(QvTablePackPath(), path.c_str());
  EXPECT_EQ(std::string(PointerAt("qvLoaderEra", 0)), QvTestPackString("qvLoaderEra", 0));
}

TEST_F(TablePack, VariablesTakeTheWholeRangeOfTheirType) {
  QvTestTablePack p = QvTestTablePackMake();
  // The pack stores values wider than 32 bits, so the top of the unsigned range must arrive
  // without turning into -1. The other three are the remaining ends of both ranges; one step
  // beyond them is refused in the breaks below.
  QvTestPackDefineFind(p, "QV_OWANIM_BASE")->value = 4294967295LL;
  QvTestPackDefineFind(p, "QVROMCC_BASE")->value = 0;
  QvTestPackDefineFind(p, "QV_TAVIN_ATK_F0")->value = -2147483648LL;
  QvTestPackDefineFind(p, "QV_BRUX_IDLE_F0")->value = 2147483647LL;
  ASSERT_EQ(LoadReason(Write(dir.File("p.dat"), QvTestTablePackFile(p))), "");
  EXPECT_EQ(QV_OWANIM_BASE, 4294967295u);
  EXPECT_EQ(QVROMCC_BASE, 0u);
  EXPECT_EQ(QV_TAVIN_ATK_F0, INT32_MIN);
  EXPECT_EQ(QV_BRUX_IDLE_F0, INT32_MAX);
}

TEST_F(TablePack, SecondLoadReplacesTheFirst) {
  QvTestTablePack a = QvTestTablePackMake();
  ASSERT_EQ(LoadReason(Write(dir.File("a.dat"), QvTestTablePackFile(a))), "");
  QvTestTablePack b = QvTestTablePackMake();
  // Offset 16 is the third pointer of the table. The added string exists in the second pool alone,
  // so reading it proves that the pointers were renewed.
  QvTestPackTableSet64(*QvTestPackTableFind(b, "qvBattleStanceActor"), 16, QvTestPackPoolAdd(b, "second"));
  std::string path_b = Write(dir.File("b.dat"), QvTestTablePackFile(b));
  ASSERT_EQ(LoadReason(path_b), "");
  EXPECT_STREQ(QvTablePackPath(), path_b.c_str());
  // Read under the sanitizers: every pointer leads into the live pool.
  EXPECT_EQ(std::string(PointerAt("qvBattleStanceActor", 16)), "second");
  // An entry that is the same in both packs must move to the new pool as well.
  EXPECT_EQ(std::string(PointerAt("qvBattleStanceActor", 0)), QvTestPackString("qvBattleStanceActor", 0));
}

TEST_F(TablePack, FingerprintSetByTestIsTheOneRequired) {
  QvTestTablePack p = QvTestTablePackMake();
  std::string old_fp = Write(dir.File("old.dat"), QvTestTablePackFile(p));
  // Overrides the fingerprint for both the load and the header check. The file written before it
  // becomes foreign, and one carrying the new value is accepted.
  QvTableTestFingerprintSet(0x0123456789ABCDEFull);
  EXPECT_EQ(LoadReason(old_fp), "the pack's tables are laid out for another version of the generators");
  EXPECT_EQ(QvTableFileCheck(old_fp.c_str()), 0);
  p.fingerprint = 0x0123456789ABCDEFull;
  std::string new_fp = Write(dir.File("new.dat"), QvTestTablePackFile(p));
  EXPECT_EQ(LoadReason(new_fp), "");
  EXPECT_EQ(QvTableFileCheck(new_fp.c_str()), 1);
}

// A constexpr wrapper, so the parser can be tested in a static_assert. Failure and a parsed zero
// look alike here, which is why the checks below call the parser directly.
constexpr uint64_t ParsedOr0(const char* text) {
  uint64_t v = 0;
  return QvTableFingerprintParse(text, &v) ? v : 0;
}

TEST_F(TablePack, FingerprintSettingTextIsHexWithPrefix) {
  static_assert(ParsedOr0("0xff") == 255 && ParsedOr0("0xg") == 0);
  uint64_t v = 0;
  EXPECT_TRUE(QvTableFingerprintParse("0x0123456789abcdef", &v));
  EXPECT_EQ(v, 0x0123456789abcdefull);
  EXPECT_TRUE(QvTableFingerprintParse("0XFFFFFFFFFFFFFFFF", &v));
  EXPECT_EQ(v, ~uint64_t(0));
  EXPECT_TRUE(QvTableFingerprintParse("0x1", &v));
  EXPECT_EQ(v, 1u);
  // The prefix is required and at least one digit must follow. The long text has 17 digits and
  // equals 2 to the 64th, one more than fits.
  for (const char* bad : {"", "0x", "12", "0x1g", "0x10000000000000000", " 0x1", "x1"})
    EXPECT_FALSE(QvTableFingerprintParse(bad, &v)) << bad;
}

TEST_F(TablePack, RemembersAtMost1024CharactersOfThePath) {
  std::vector<uint8_t> bytes = QvTestTablePackFile(QvTestTablePackMake());
  std::string path(1100, 'p');
  for (size_t i = 0; i < path.size(); i++) path[i] = char('a' + i % 26);
  char err[64] = "";
  // Loaded from memory, so the path is merely a label and can be longer than a file system would
  // allow.
  ASSERT_EQ(QvTablePackLoadImage(path.c_str(), bytes.data(), bytes.size(), err, sizeof err), 1) << err;
  // The letters repeat every 26, so a cut at a wrong place or a shifted copy would show.
  EXPECT_EQ(std::string(QvTablePackPath()), path.substr(0, 1024));
}

TEST_F(TablePack, ReasonIsCutToTheBuffer) {
  QvTestTablePack p = QvTestTablePackMake();
  p.format = 2;
  std::string path = Write(dir.File("p.dat"), QvTestTablePackFile(p));
  char err[8];
  memset(err, 'x', sizeof err);
  EXPECT_EQ(QvTablePackLoad(path.c_str(), err, sizeof err), 0);
  // Seven characters of "pack format 2, ..." and the terminator fill the eight bytes.
  EXPECT_STREQ(err, "pack fo");
  // A null buffer of size 0 is allowed: the load still fails, just without a reason. With a real
  // buffer and size 0, not even the terminator may be written, as the last check shows.
  EXPECT_EQ(QvTablePackLoad(path.c_str(), nullptr, 0), 0);
  err[0] = 'x';
  EXPECT_EQ(QvTablePackLoad(path.c_str(), err, 0), 0);
  EXPECT_EQ(err[0], 'x');
}

// A load that fails part way keeps what it stored, but no table keeps an
// address into the pool copy it freed, nor a raw pool offset.
TEST_F(TablePack, FailedLoadLeavesNoPointerIntoItsPool) {
  QvTestTablePack p = QvTestTablePackMake();
  QvTestPackDefineFind(p, "QV_TAVIN_ATK_F0")->value = 77;
  QvTestPackTable* late = QvTestPackTableFind(p, "qvYsoltSparkKf");
  // An offset equal to the pool size is the first one outside. By the time this table is reached,
  // the variables and other tables have been stored, so the failure comes part way through.
  QvTestPackTableSet64(*late, 16, p.pool.size());
  EXPECT_EQ(LoadReason(Write(dir.File("p.dat"), QvTestTablePackFile(p))),
            "table qvYsoltSparkKf: string out of the pool");
  EXPECT_EQ(QV_TAVIN_ATK_F0, 77);
  EXPECT_EQ(Table("qvBattleSinTab")[5], QvTestTableByte(QvTableDescFind("qvBattleSinTab") - qvTableDescs.data(), 5));
  // This table was valid in the pack, yet its pointers are cleared: the pool copy they led into is
  // gone.
  EXPECT_EQ(PointerAt("qvBattleAnimKf", 0), nullptr);
  EXPECT_EQ(PointerAt("qvYsoltAtkKf", 8), nullptr);
  EXPECT_EQ(PointerAt("qvYsoltSparkKf", 0), nullptr);
  // The field that caused the failure is null too and does not keep the number from the pack.
  EXPECT_EQ(PointerAt("qvYsoltSparkKf", 16), nullptr);
  EXPECT_STREQ(QvTablePackPath(), "");
}

// ---------------------------------------------------------------------------
// Each break of a valid pack and the reason it gives.

struct PackBreak {
  const char* name;
  // A lambda without captures converts to this plain function pointer, so the rows can stay in a
  // constant array.
  void (*breakit)(QvTestTablePack& p);
  const char* reason;  // "%s" stands for the path
};
// Found by the test framework through its argument type; without it a failing case would be
// printed as raw bytes.
void PrintTo(const PackBreak& b, std::ostream* os) { *os << b.name; }

// The name must exist in the pack: the pointer is dereferenced unchecked. Once a row renames a
// table, its old name no longer finds it.
QvTestPackTable& T(QvTestTablePack& p, const char* name) { return *QvTestPackTableFind(p, name); }
// The length of the name with its terminator, rounded up to four: "qvOrgStart" has 10 characters,
// and 14 & ~3 is 12.
int Padded(const QvTestPackTable& t) { return int((t.name.size() + 4) & ~size_t(3)); }

// Each row starts from a fresh valid pack and expects the full text of the reason, so it also pins
// down which check speaks first. A resize is a difference from the normal length, not the length
// itself.
const PackBreak kPackBreaks[] = {
    {"HeaderMagic", [](QvTestTablePack& p) { p.magic[3] = 'X'; }, "'%s' holds no tables"},
    {"HeaderMissing", [](QvTestTablePack& p) { p.omit_header = true; }, "'%s' holds no tables"},
    {"Header31Bytes", [](QvTestTablePack& p) { p.header_resize = -1; }, "'%s' holds no tables"},
    {"Format2", [](QvTestTablePack& p) { p.format = 2; }, "pack format 2, this build reads 1"},
    {"Format0", [](QvTestTablePack& p) { p.format = 0; }, "pack format 0, this build reads 1"},
    {"PointerSize4", [](QvTestTablePack& p) { p.pointer_size = 4; }, "pack made for 4-byte pointers"},
    {"BigEndian", [](QvTestTablePack& p) { p.byte_order = 0; }, "pack is not little-endian"},
    {"TableCount202", [](QvTestTablePack& p) { p.table_count = 202; }, "pack holds 202 tables, this build has others"},
    {"TableCountHuge", [](QvTestTablePack& p) { p.table_count = 4000000000u; },
     "pack holds 4000000000 tables, this build has others"},
    {"Fingerprint", [](QvTestTablePack& p) { p.fingerprint ^= 1; },
     "the pack's tables are laid out for another version of the generators"},
    {"PoolMissing", [](QvTestTablePack& p) { p.omit_pool = true; }, "bad string pool"},
    {"PoolUnterminated", [](QvTestTablePack& p) { p.pool.back() = 'x'; }, "bad string pool"},
    {"PoolOneNonZeroByte", [](QvTestTablePack& p) { p.pool = {'x'}; }, "bad string pool"},
    {"DefinesMissing", [](QvTestTablePack& p) { p.omit_defines = true; }, "the pack's #defines are not this build's"},
    {"DefineList3Bytes", [](QvTestTablePack& p) { p.define_list_resize = 3 - int(QvTestPackDefineBytes(p).size()); },
     "the pack's #defines are not this build's"},
    {"DefineListCount150", [](QvTestTablePack& p) { p.define_list_count = 150; },
     "the pack's #defines are not this build's"},
    {"HeaderDefineCount150", [](QvTestTablePack& p) { p.define_count = 150; },
     "the pack's #defines are not this build's"},
    {"DefineListLastRecordTruncated", [](QvTestTablePack& p) { p.define_list_resize = -1; }, "bad #define list"},
    {"DefineListLastRecordMissing", [](QvTestTablePack& p) { p.defines.pop_back(); }, "bad #define list"},
    {"DefineListEndsInsideName",
     [](QvTestTablePack& p) { p.define_list_resize = -int(p.defines.back().name.size() + 9) + 2; }, "bad #define list"},
    {"DefineUnknown", [](QvTestTablePack& p) { p.defines[5].name = "QV_NOT_A_DEFINE"; },
     "#define QV_NOT_A_DEFINE is not in this build"},
    {"DefineNamePrefix", [](QvTestTablePack& p) { QvTestPackDefineFind(p, "QV_ANIM_NOBJ")->name = "QV_ANIM_NOB"; },
     "#define QV_ANIM_NOB is not in this build"},
    {"DefineTwice", [](QvTestTablePack& p) { p.defines[1].name = p.defines[0].name; },
     "#define QV_TITLE_SEED_BRICNT is twice in the pack"},
    {"ConstantDiffers", [](QvTestTablePack& p) { QvTestPackDefineFind(p, "QV_ANIM_NOBJ")->value = 61; },
     "#define QV_ANIM_NOBJ differs from this build (pack 61)"},
    {"ConstantNegative", [](QvTestTablePack& p) { QvTestPackDefineFind(p, "QV_OWANIM_SIZE")->value = -8192; },
     "#define QV_OWANIM_SIZE differs from this build (pack -8192)"},
    {"SignedAboveRange", [](QvTestTablePack& p) { QvTestPackDefineFind(p, "QV_TAVIN_ATK_F0")->value = 2147483648LL; },
     "#define QV_TAVIN_ATK_F0: the pack's 2147483648 does not fit its type"},
    {"SignedBelowRange", [](QvTestTablePack& p) { QvTestPackDefineFind(p, "QV_FX_HOLD")->value = -2147483649LL; },
     "#define QV_FX_HOLD: the pack's -2147483649 does not fit its type"},
    {"UnsignedMinusOne", [](QvTestTablePack& p) { QvTestPackDefineFind(p, "QV_OWANIM_BASE")->value = -1; },
     "#define QV_OWANIM_BASE: the pack's -1 does not fit its type"},
    {"UnsignedAboveRange", [](QvTestTablePack& p) { QvTestPackDefineFind(p, "QVROMC2_BASE")->value = 4294967296LL; },
     "#define QVROMC2_BASE: the pack's 4294967296 does not fit its type"},
    {"TableMissing", [](QvTestTablePack& p) { T(p, "qvBattleSinTab").omit = true; },
     "table qvBattleSinTab is not in the pack"},
    {"TableIndexPastTheLast", [](QvTestTablePack& p) { T(p, "techTabX").index = 203; },
     "table techTabX is not in the pack"},
    {"TableRecordEndsInsideName",
     [](QvTestTablePack& p) { T(p, "techTabPal").resize = -int(QvTestPackTableBytes(T(p, "techTabPal")).size()) + 5; },
     "table techTabPal is not in the pack"},
    {"TableNameDiffersInCase", [](QvTestTablePack& p) { T(p, "qvOrgLen").name = "qvOrglen"; },
     "table qvOrgLen is not in the pack"},
    {"TableShorterThanItsFixedFields",
     [](QvTestTablePack& p) {
       QvTestPackTable& t = T(p, "qvOrgStart");
       // Leaves the padded name and 15 bytes: 12 + 15 = 27. The name can still be matched, so the
       // reason is "truncated" and not a table missing from the pack.
       t.resize = Padded(t) + 15 - int(QvTestPackTableBytes(t).size());
     },
     "table qvOrgStart: truncated"},
    {"TableSizeField", [](QvTestTablePack& p) { T(p, "qvBattleSinTab").size = 1023; },
     "table qvBattleSinTab: the pack's is 1023 bytes"},
    {"TableSizeAndDataBothOther",
     [](QvTestTablePack& p) {
       // Field and data grow together, so the record agrees with itself and just the comparison
       // with the build's size can refuse it.
       T(p, "qvOrgLen").size = 6;
       T(p, "qvOrgLen").data.push_back(0);
     },
     "table qvOrgLen: the pack's is 6 bytes"},
    {"TableHash", [](QvTestTablePack& p) { T(p, "qvBattleSinTab").hash ^= 1ull << 63; },
     "table qvBattleSinTab: another layout"},
    {"TableRecordOneByteLonger", [](QvTestTablePack& p) { T(p, "qvBattleSinTab").resize = 1; },
     "table qvBattleSinTab: truncated"},
    {"TableRecordOneByteShorter", [](QvTestTablePack& p) { T(p, "qvBattleSinTab").resize = -1; },
     "table qvBattleSinTab: truncated"},
    {"PointerCountShort", [](QvTestTablePack& p) { T(p, "qvBattleAnimKf").pointers.pop_back(); },
     "table qvBattleAnimKf: its pointers are not this build's"},
    {"PointerCountExtra", [](QvTestTablePack& p) { T(p, "qvLoaderEra").pointers.push_back(0); },
     "table qvLoaderEra: its pointers are not this build's"},
    {"PointersOnATableWithout", [](QvTestTablePack& p) { T(p, "qvBattleSinTab").pointers.push_back(0); },
     "table qvBattleSinTab: its pointers are not this build's"},
    {"PointerOffset", [](QvTestTablePack& p) { T(p, "qvBattleAnimKf").pointers[3] += 8; },
     "table qvBattleAnimKf: its pointers are not this build's"},
    {"PointerOrder",
     [](QvTestTablePack& p) { std::swap(T(p, "qvYsoltAtkKf").pointers[0], T(p, "qvYsoltAtkKf").pointers[1]); },
     "table qvYsoltAtkKf: its pointers are not this build's"},
    {"StringAtPoolSize", [](QvTestTablePack& p) { QvTestPackTableSet64(T(p, "qvBruxAtkFace"), 48, p.pool.size()); },
     "table qvBruxAtkFace: string out of the pool"},
    {"StringFarOutOfPool", [](QvTestTablePack& p) { QvTestPackTableSet64(T(p, "qvBruxAtkFace"), 0, ~uint64_t(0) - 1); },
     "table qvBruxAtkFace: string out of the pool"},
    {"StringWithEmptyPool",
     [](QvTestTablePack& p) {
       p.pool.clear();
       for (QvTestPackTable& t : p.tables)
         for (uint32_t off : t.pointers) QvTestPackTableSet64(t, off, ~uint64_t(0));
       // With the pool empty and the other pointers null, even offset 0 has no string to lead to.
       QvTestPackTableSet64(T(p, "qvLoaderChapter"), 8, 0);
     },
     "table qvLoaderChapter: string out of the pool"},
};

// Takes the parameter through WithParamInterface because TablePack already derives from Test;
// TestWithParam would bring in a second Test base.
class TablePackBreak : public TablePack, public ::testing::WithParamInterface<PackBreak> {};

TEST_P(TablePackBreak, GivesItsReason) {
  QvTestTablePack p = QvTestTablePackMake();
  GetParam().breakit(p);
  std::string path = Write(dir.File("qv_tables.dat"), QvTestTablePackFile(p));
  // The path goes through Formatted because the temporary folder differs from run to run.
  EXPECT_EQ(LoadReason(path), Formatted(GetParam().reason, path));
  // A failed load leaves no path behind, so an empty path means that no pack is loaded.
  EXPECT_STREQ(QvTablePackPath(), "");
}

// The name field becomes part of the test name, so it has to be unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Reasons, TablePackBreak, ::testing::ValuesIn(kPackBreaks),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Breaks of the file itself.

TEST_F(TablePack, MissingFileCannotBeOpened) {
  std::string path = dir.File("none.dat");
  EXPECT_EQ(LoadReason(path), "cannot open '" + path + "'");
}

// A folder exists and can be opened, but reading from it fails, so the reason differs from that of
// a missing file.
TEST_F(TablePack, FolderCannotBeRead) { EXPECT_EQ(LoadReason(dir.path), "cannot read '" + dir.path + "'"); }

TEST_F(TablePack, ElevenBytesAreNotAPack) {
  // One byte short of the 12-byte container header: magic, version and entry count.
  std::vector<uint8_t> b = {'Q', 'V', 'A', 'S', 1, 0, 0, 0, 0, 0, 0};
  std::string path = Write(dir.File("p.dat"), b);
  EXPECT_EQ(LoadReason(path), "'" + path + "' is not a pack");
  EXPECT_EQ(LoadReason(Write(dir.File("e.dat"), {})), "'" + dir.File("e.dat") + "' is not a pack");
  char err[64];
  // The same bytes straight from memory get the same answer, with the given label in place of a
  // path.
  EXPECT_EQ(QvTablePackLoadImage("mem", b.data(), b.size(), err, sizeof err), 0);
  EXPECT_STREQ(err, "'mem' is not a pack");
}

TEST_F(TablePack, EmptyContainerHoldsNoTables) {
  // The framing is valid here and the entry count is 0, so the search for a header entry is what
  // fails.
  std::string path = Write(dir.File("p.dat"), QvTestContainerBytes(QvTestContainer{}));
  EXPECT_EQ(LoadReason(path), "'" + path + "' holds no tables");
}

TEST_F(TablePack, ContainerFramingIsChecked) {
  std::vector<uint8_t> good = QvTestTablePackFile(QvTestTablePackMake());
  std::vector<uint8_t> magic = good;
  magic[3] = 'X';
  std::string path = Write(dir.File("m.dat"), magic);
  EXPECT_EQ(LoadReason(path), "'" + path + "' is not a QVAS container");
  // A directory count one entry past the file's end, and one that would wrap 32 bits.
  for (uint32_t count : {uint32_t((good.size() - 12) / 16 + 1), 0x10000000u, 0xFFFFFFFFu}) {
    std::vector<uint8_t> b = good;
    // Bytes 8 to 11 hold the entry count, and an entry takes 16 bytes. 0x10000000 * 16 is 2 to the
    // 32nd, which is 0 in 32 bits, so an unwidened product would make that directory look empty
    // and valid.
    QvPutLe32(&b[8], count);
    path = Write(dir.File("c.dat"), b);
    EXPECT_EQ(LoadReason(path), "'" + path + "' is not a QVAS container") << count;
  }
}

// Directory entries are only taken when their payload lies inside the file.
TEST_F(TablePack, EntryPastTheFileIsNotTaken) {
  QvTestTablePack p = QvTestTablePackMake();
  QvTestContainer c;
  QvTestTablePackAddTo(c, p);
  std::vector<uint8_t> b = QvTestContainerBytes(c);
  // Entry 0 is the header: one byte past the end, then wrapping 32 bits.
  uint8_t* e = &b[QvTestContainerEntryAt(0)];
  // An entry keeps its payload's offset at byte 8 and its length at byte 12.
  uint32_t off = QvLe32(e + 8);
  // size - off would end exactly at the end of the file; the added 1 is the smallest overrun.
  QvPutLe32(e + 12, uint32_t(b.size() - off + 1));
  std::string path = Write(dir.File("a.dat"), b);
  EXPECT_EQ(LoadReason(path), "'" + path + "' holds no tables");
  // 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits, which would seem to lie inside the file. The sum has to
  // be made wider, or avoided.
  QvPutLe32(e + 8, 0xFFFFFFF0u);
  QvPutLe32(e + 12, 0x20);
  path = Write(dir.File("b.dat"), b);
  EXPECT_EQ(LoadReason(path), "'" + path + "' holds no tables");

  // The last table record, one byte too long for the file.
  std::vector<uint8_t> t = QvTestContainerBytes(c);
  // The list ends with the last table and two other entries. The check below guards this position,
  // in case the writer changes its order.
  size_t last_table = c.assets.size() - 3;
  ASSERT_EQ(c.assets[last_table].kind, kQvTablePackTableKind);
  e = &t[QvTestContainerEntryAt(last_table)];
  // The other entries are intact, so the load gets as far as this table and names it as absent.
  QvPutLe32(e + 12, uint32_t(t.size() - QvLe32(e + 8) + 1));
  EXPECT_EQ(LoadReason(Write(dir.File("t.dat"), t)), "table " + p.tables.back().name + " is not in the pack");
}

// An entry that lies outside the file does not hide a good one with the same key.
TEST_F(TablePack, LaterGoodEntrySeenPastABadOne) {
  QvTestContainer c;
  QvTestContainerAdd(c, kQvTablePackHeaderKind, 0, std::vector<uint8_t>(32, 0));
  QvTestTablePackAddTo(c, QvTestTablePackMake());
  std::vector<uint8_t> b = QvTestContainerBytes(c);
  // The first header entry now claims nearly 4 GB and is passed over. Had it been taken, its 32
  // zero bytes would have failed as a header.
  QvPutLe32(&b[QvTestContainerEntryAt(0) + 12], 0xFFFFFFFFu);
  EXPECT_EQ(LoadReason(Write(dir.File("p.dat"), b)), "");
}

TEST_F(TablePack, FirstEntryOfAKeyIsTheOneRead) {
  QvTestTablePack p = QvTestTablePackMake();
  QvTestTablePack other = p;
  other.format = 3;
  QvTestContainer c;
  // Both headers lie inside the file this time, so the order decides: format 3 is read and refused
  // although a good header follows.
  QvTestContainerAdd(c, kQvTablePackHeaderKind, 0, QvTestPackHeaderBytes(other));
  QvTestTablePackAddTo(c, p);
  EXPECT_EQ(LoadReason(Write(dir.File("p.dat"), QvTestContainerBytes(c))), "pack format 3, this build reads 1");
}

// ---------------------------------------------------------------------------
// QvTableFileHasPack and QvTableFileCheck.

TEST_F(TablePack, FileHasPackLooksForAHeaderEntry) {
  EXPECT_EQ(QvTableFileHasPack(Write(dir.File("a.dat"), QvTestTablePackFile(QvTestTablePackMake())).c_str()), 1);
  EXPECT_EQ(QvTableFileHasPack(Write(dir.File("b.dat"), QvTestTablePackInAssets(QvTestTablePackMake())).c_str()), 1);
  QvTestContainer no_pack;
  QvTestContainerAdd(no_pack, kQvAssetDataStamp, 0, QvTestStampBytes(1));
  // A table record alone does not make a pack; the header entry is what is looked for.
  QvTestContainerAdd(no_pack, kQvTablePackTableKind, 0, {1, 2, 3});
  EXPECT_EQ(QvTableFileHasPack(Write(dir.File("c.dat"), QvTestContainerBytes(no_pack)).c_str()), 0);
  // Read entry by entry: a header entry counts before the directory runs out,
  // and its payload is not looked at.
  QvTestContainer early;
  QvTestContainerAdd(early, kQvTablePackHeaderKind, 5, {});
  std::vector<uint8_t> b = QvTestContainerBytes(early);
  // The directory claims 1000 entries and the file has one. A full load would refuse such framing,
  // but this quick look finds the header entry first. The entry's index 5 and its empty payload do
  // not matter either.
  QvPutLe32(&b[8], 1000);
  EXPECT_EQ(QvTableFileHasPack(Write(dir.File("d.dat"), b).c_str()), 1);
  std::vector<uint8_t> magic = QvTestTablePackFile(QvTestTablePackMake());
  magic[0] = 'q';
  EXPECT_EQ(QvTableFileHasPack(Write(dir.File("e.dat"), magic).c_str()), 0);
  EXPECT_EQ(QvTableFileHasPack(dir.File("none.dat").c_str()), 0);
  EXPECT_EQ(QvTableFileHasPack(nullptr), 0);
}

struct HeaderBreak {
  const char* name;
  void (*breakit)(QvTestTablePack& p);
  int ok;
};
void PrintTo(const HeaderBreak& b, std::ostream* os) { *os << b.name; }

// The first four rows are accepted because the check reads a limited part of the header: define
// count, pool and #define list are left to the full load, which refuses them when they are wrong.
// Extra bytes after the 32 are allowed.
const HeaderBreak kHeaderBreaks[] = {
    {"Valid", [](QvTestTablePack&) {}, 1},
    {"DefineCountIgnored", [](QvTestTablePack& p) { p.define_count = 7; }, 1},
    {"RestOfPackIgnored", [](QvTestTablePack& p) { p.omit_pool = p.omit_defines = true; }, 1},
    {"LongerHeader", [](QvTestTablePack& p) { p.header_resize = 4; }, 1},
    {"Magic", [](QvTestTablePack& p) { p.magic[0] = 'X'; }, 0},
    {"Header31Bytes", [](QvTestTablePack& p) { p.header_resize = -1; }, 0},
    {"NoHeader", [](QvTestTablePack& p) { p.omit_header = true; }, 0},
    {"Format", [](QvTestTablePack& p) { p.format = 2; }, 0},
    {"PointerSize", [](QvTestTablePack& p) { p.pointer_size = 4; }, 0},
    {"ByteOrder", [](QvTestTablePack& p) { p.byte_order = 2; }, 0},
    {"TableCount", [](QvTestTablePack& p) { p.table_count = 204; }, 0},
    {"Fingerprint", [](QvTestTablePack& p) { p.fingerprint += 1; }, 0},
};

// A suite of its own rather than more TEST_P cases on TablePackBreak, because each suite runs with
// its own parameter type.
class TableFileCheck : public TablePack, public ::testing::WithParamInterface<HeaderBreak> {};

TEST_P(TableFileCheck, JudgesTheHeaderOnly) {
  QvTestTablePack p = QvTestTablePackMake();
  GetParam().breakit(p);
  EXPECT_EQ(QvTableFileCheck(Write(dir.File("p.dat"), QvTestTablePackFile(p)).c_str()), GetParam().ok);
}

INSTANTIATE_TEST_SUITE_P(Headers, TableFileCheck, ::testing::ValuesIn(kHeaderBreaks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TablePack, FileCheckRefusesWhatIsNotAContainer) {
  EXPECT_EQ(QvTableFileCheck(dir.File("none.dat").c_str()), 0);
  std::vector<uint8_t> b = QvTestTablePackFile(QvTestTablePackMake());
  // The header payload is still good, yet the answer is 0: the container framing is judged before
  // the header is looked for.
  QvPutLe32(&b[8], 0xFFFFFFFFu);
  EXPECT_EQ(QvTableFileCheck(Write(dir.File("c.dat"), b).c_str()), 0);
  EXPECT_EQ(QvTableFileCheck(Write(dir.File("s.dat"), {'Q', 'V'}).c_str()), 0);
}

// ---------------------------------------------------------------------------
// Finding the pack.

class TableLoad : public TablePack {
 protected:
  void SetUp() override {
    TablePack::SetUp();
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    old_cwd = buf;
    // The search ends in the working folder, so it has to be one whose content the test decides.
    // It also lets the tests use short relative paths.
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    pack = QvTestTablePackFile(QvTestTablePackMake());
  }
  void TearDown() override {
    // The working folder belongs to the whole process, so it is put back for the tests that
    // follow.
    EXPECT_EQ(chdir(old_cwd.c_str()), 0);
    TablePack::TearDown();
  }
  // Runs QvTableLoad on the arguments (program name first); the loaded path or
  // "FAIL: " and the reason.
  std::string Run(std::vector<const char*> args) {
    // The loader gets an argument list like main's, with the program's name in front. The pointers
    // are not copied here, so the strings behind them must outlive the call.
    args.insert(args.begin(), "orrindale");
    char err[512] = "";
    if (QvTableLoad(int(args.size()), args.data(), err, sizeof err)) return QvTablePackPath();
    return std::string("FAIL: ") + err;
  }
  std::string Put(const std::string& rel, const std::vector<uint8_t>& bytes) {
    std::filesystem::path full = std::filesystem::path(dir.path) / rel;
    // Tests can name nested folders without making them first.
    std::filesystem::create_directories(full.parent_path());
    Write(full.string(), bytes);
    // Returned relative, not full, because the tests pass it as an argument and expect the same
    // spelling back from QvTablePackPath.
    return rel;
  }
  // A valid container without a pack header, so the search has to pass it by and go on, not stop
  // with an error.
  std::vector<uint8_t> NoPackAssets() {
    QvTestContainer c;
    QvTestContainerAdd(c, kQvAssetDataStamp, 0, QvTestStampBytes(1));
    return QvTestContainerBytes(c);
  }
  std::string old_cwd;
  std::vector<uint8_t> pack;
};

// Includes the "FAIL: " that Run puts in front, so it can be compared with the result of Run as it
// is.
const char kNoPack[] =
    "FAIL: no table pack (qv_tables.dat beside the assets, or --tables <path>): run the setup on your ROM first "
    "(docs/ROM.md)";

TEST_F(TableLoad, TablesArgumentComesFirst) {
  // All four places hold a loadable pack, so the path that comes back depends on the order of the
  // search alone.
  Put("a.dat", pack);
  Put("env.dat", pack);
  Put("qv_tables.dat", pack);
  std::string assets = Put("d/assets.dat", QvTestTablePackInAssets(QvTestTablePackMake()));
  QvTestEnv env("QV_TABLES", "env.dat");
  EXPECT_EQ(Run({"--assets", assets.c_str(), "--tables", "a.dat"}), "a.dat");
}

TEST_F(TableLoad, LastValueOfEachArgumentCounts) {
  Put("b.dat", pack);
  Put("d/qv_tables.dat", pack);
  // The first value names a file that does not exist. Trying it would give a failure, so the
  // result shows that it is ignored.
  EXPECT_EQ(Run({"--tables", "missing.dat", "--tables", "b.dat"}), "b.dat");
  // "--assets" and "--datonly" set the same value: whichever comes later on the line decides, as
  // the swapped order below confirms.
  EXPECT_EQ(Run({"--assets", "x/assets.dat", "--datonly", "d/assets.dat"}), "d/qv_tables.dat");
  EXPECT_EQ(Run({"--datonly", "x/assets.dat", "--assets", "d/assets.dat"}), "d/qv_tables.dat");
}

TEST_F(TableLoad, FoundPackThatFailsIsTheAnswer) {
  Put("qv_tables.dat", pack);
  {
    QvTestEnv env("QV_TABLES", "qv_tables.dat");
    // A good pack waits both in the environment and in the working folder. Falling back to it
    // would hide a mistyped path, so the named file's failure is final.
    EXPECT_EQ(Run({"--tables", "missing.dat"}), "FAIL: cannot open 'missing.dat'");
    EXPECT_EQ(Run({"--tables", "missing.dat", "--assets", "qv_tables.dat"}), "FAIL: cannot open 'missing.dat'");
  }
  QvTableTestReset();  // QV_TABLES is read once a run
  std::vector<uint8_t> broken = pack;
  broken[0] = 'X';
  Put("d/qv_tables.dat", broken);
  // The same holds for a file that the search found by itself: the broken one beside the assets
  // ends the search, and the good one in the working folder is not tried.
  EXPECT_EQ(Run({"--assets", "d/assets.dat"}), "FAIL: 'd/qv_tables.dat' is not a QVAS container");
}

TEST_F(TableLoad, EnvironmentWhenNoTablesArgument) {
  Put("env.dat", pack);
  std::string assets = Put("assets.dat", QvTestTablePackInAssets(QvTestTablePackMake()));
  // The container holds a pack as well, so this places the environment ahead of the assets
  // argument.
  QvTestEnv env("QV_TABLES", "env.dat");
  EXPECT_EQ(Run({"--assets", assets.c_str()}), "env.dat");
}

TEST_F(TableLoad, EmptyEnvironmentIsSkipped) {
  std::string assets = Put("assets.dat", QvTestTablePackInAssets(QvTestTablePackMake()));
  // An empty value counts as unset; taken as a path, it would end in a failure to open.
  QvTestEnv env("QV_TABLES", "");
  EXPECT_EQ(Run({"--assets", assets.c_str()}), "assets.dat");
}

TEST_F(TableLoad, EmptyTablesArgumentSkipsTheEnvironment) {
  Put("env.dat", pack);
  QvTestEnv env("QV_TABLES", "env.dat");
  // An empty argument is still an argument: it names no file, but it keeps env.dat from being
  // used. Nothing else is there to find, so the search fails.
  EXPECT_EQ(Run({"--tables", ""}), kNoPack);
  std::string assets = Put("assets.dat", QvTestTablePackInAssets(QvTestTablePackMake()));
  // The search goes on after the environment, so the later places still count.
  EXPECT_EQ(Run({"--tables", "", "--assets", assets.c_str()}), "assets.dat");
}

TEST_F(TableLoad, ContainerHoldingAPackComesBeforeTheFileBesideIt) {
  std::string assets = Put("d/assets.dat", QvTestTablePackInAssets(QvTestTablePackMake()));
  // Both the container and its neighbour would load. The container wins because it has a pack
  // header of its own.
  Put("d/qv_tables.dat", pack);
  EXPECT_EQ(Run({"--assets", assets.c_str()}), "d/assets.dat");
}

TEST_F(TableLoad, FileBesideTheContainerComesBeforeTheWorkingFolder) {
  // The container exists but has no pack, which sends the search on to the folder around it.
  Put("d/e/assets.dat", NoPackAssets());
  Put("d/e/qv_tables.dat", pack);
  Put("qv_tables.dat", pack);
  EXPECT_EQ(Run({"--assets", "d/e/assets.dat"}), "d/e/qv_tables.dat");
  // The container need not exist for its folder to be looked in.
  EXPECT_EQ(Run({"--datonly", "d/e/gone.dat"}), "d/e/qv_tables.dat");
}

TEST_F(TableLoad, BackslashSeparatesTheFolderToo) {
  Put("w\\qv_tables.dat", pack);  // one file name here, a folder and a file there
  Put("qv_tables.dat", pack);
  // Were "/" the sole separator, this path would have no folder and the answer would be the bare
  // "qv_tables.dat", which is why that file is there too.
  EXPECT_EQ(Run({"--assets", "w\\assets.dat"}), "w\\qv_tables.dat");
  Put("v/w\\qv_tables.dat", pack);
  // The folder ends at the last separator of either kind. Cutting at "/" would look for
  // "v/qv_tables.dat", which does not exist.
  EXPECT_EQ(Run({"--assets", "v/w\\assets.dat"}), "v/w\\qv_tables.dat");
}

TEST_F(TableLoad, ContainerWithoutFolderGivesTheBareName) {
  Put("assets.dat", NoPackAssets());
  Put("qv_tables.dat", pack);
  // No separator means an empty folder part, and the path is reported without a "./" in front.
  EXPECT_EQ(Run({"--assets", "assets.dat"}), "qv_tables.dat");
}

TEST_F(TableLoad, FolderReaching1024CharactersIsSkipped) {
  // Folder parts (separator included) of 1,010 and 1,011 characters: with
  // "qv_tables.dat" the first makes 1,023, the second 1,024.
  auto folder = [](char c, size_t len) {
    std::string f;
    while (f.size() < len) {
      // Parts of at most 200 characters stay below the usual limit of 255 for one name. For 1010,
      // five parts with their separators make 1005, and the last is 4 characters and a separator.
      size_t n = std::min<size_t>(200, len - f.size() - 1);
      f += std::string(n, c) + "/";
    }
    return f;
  };
  std::string fits = folder('a', 1010), reaches = folder('b', 1011);
  ASSERT_EQ(fits.size(), 1010u);
  ASSERT_EQ(reaches.size(), 1011u);
  Put(fits + "qv_tables.dat", pack);
  Put(reaches + "qv_tables.dat", pack);
  Put("qv_tables.dat", pack);
  EXPECT_EQ(Run({"--assets", (fits + "assets.dat").c_str()}), fits + "qv_tables.dat");
  // The pack in the long folder exists, but its 1,024 characters leave no room for a terminator in
  // 1,024 bytes. The search moves on to the working folder instead of opening a cut path.
  EXPECT_EQ(Run({"--assets", (reaches + "assets.dat").c_str()}), "qv_tables.dat");
}

TEST_F(TableLoad, WorkingFolderLast) {
  Put("qv_tables.dat", pack);
  EXPECT_EQ(Run({}), "qv_tables.dat");
  // A folder that does not exist is no error; it simply offers no pack.
  EXPECT_EQ(Run({"--assets", "nowhere/assets.dat"}), "qv_tables.dat");
}

TEST_F(TableLoad, NothingFoundFails) {
  EXPECT_EQ(Run({}), kNoPack);
  // Options that the search does not know are ignored and do not change the reason.
  EXPECT_EQ(Run({"--assets", "nowhere/assets.dat", "--play", "x"}), kNoPack);
}

TEST_F(TableLoad, ArgumentsAreReadAsOverlappingPairs) {
  // Both packs load, so the returned path tells whether the "--tables" argument was taken up or
  // passed over.
  Put("qv_tables.dat", pack);
  Put("x.dat", pack);
  // "--tables" last has no value; a value may itself be an option name.
  EXPECT_EQ(Run({"--tables"}), "qv_tables.dat");
  // "--assets" takes "--tables" as its value, and "--tables" is then read again as an option with
  // the value "x.dat". Stepping two arguments at a time would miss it and give "qv_tables.dat".
  EXPECT_EQ(Run({"--assets", "--tables", "x.dat"}), "x.dat");
}

}  // namespace
