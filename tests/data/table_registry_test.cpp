/*
 * Holds the table registry to a second listing of the same facts, so that a change to a table,
 * constant or variable has to be made in both places. The table list is copied, sorted by name and
 * compared by index with qvTableDescs, while the constants and then the variables are compared
 * with qvTableDefines in the order they are typed. A separate group of checks edits one layout at
 * a time and derives the fingerprint again, partly at compile time, to show that the edit changes
 * it. The tests only read the lists and the registry, so they can run in any order.
 */
#include "data/table_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "data/table_pack.h"
#include "qv_build_settings.h"

namespace {

// One expected table: size is the whole table in bytes, row_size the bytes in one row, and
// ptr_offsets the places within a row that hold pointers. For example, qvBattleAnimKf has 288
// bytes in rows of 32, which makes 9 rows, each with pointers at offsets 0 and 8. An empty
// ptr_offsets means the rows hold no pointers.
struct ListedTable {
  const char* name;
  uint64_t size;
  uint32_t row_size;
  std::vector<uint32_t> ptr_offsets;
};

// The tables as listed for this build, in the list's own order (not sorted),
// typed apart from data/table_registry.inc so that a slip in either shows.
const std::vector<ListedTable>& Listed() {
  // Built on the first call and then shared as const, so a caller that needs another order must
  // sort a copy. Several sizes agree with constants listed further down, and no test ties the two
  // together: qvAtbSelFrame0 is 57344 = 256 * 224 (QV_ATBSEL_W by QV_ATBSEL_HGT), and
  // qvBattleAnimObj is 720 = 60 * 12 (QV_ANIM_NOBJ rows). When one side of such a pair changes,
  // check the other by hand.
  static const std::vector<ListedTable> list = {
      {"CFG_CHECKBOX_CHECKED", 1024, 1, {}},
      {"CFG_CHECKBOX_EMPTY", 1024, 1, {}},
      {"CFG_FACE_LEFT", 512, 1, {}},
      {"CFG_FACE_RIGHT", 512, 1, {}},
      {"CFG_ICON_BATTLEGAUGE", 1024, 1, {}},
      {"CFG_ICON_BATTLEMODE", 1024, 1, {}},
      {"CFG_ICON_BATTLESPEED", 1024, 1, {}},
      {"CFG_ICON_CONTROLPAD", 1024, 1, {}},
      {"CFG_ICON_SAVEBATTLE", 1024, 1, {}},
      {"CFG_ICON_SAVEMENU", 1024, 1, {}},
      {"CFG_ICON_SAVESKILL", 1024, 1, {}},
      {"CFG_ICON_SKILLINFO", 1024, 1, {}},
      {"CFG_ICON_STEREO", 1024, 1, {}},
      {"CFG_ICON_WINDOWCOLOR", 1024, 1, {}},
      {"qvAnimengTavinAtkByPose", 6, 1, {}},
      {"qvAnimengTavinCrit", 20, 2, {}},
      {"qvAnimengTavinIdleByState", 3, 1, {}},
      {"qvAnimengE3Tavin", 546, 42, {}},
      {"qvAnimengE3Tobb", 42, 42, {}},
      {"qvAnimengE3Brux", 3840, 120, {}},
      {"qvAnimengE3Penna", 462, 42, {}},
      {"qvAnimengE3Ysolt", 252, 42, {}},
      {"qvAnimengBruxAtk", 12, 3, {}},
      {"qvAnimengBruxFlurryPair", 12, 3, {}},
      {"qvAnimengBruxFrontSwing", 9, 3, {}},
      {"qvAnimengBruxSongSway", 4, 1, {}},
      {"qvAnimengPennaAtkLadder", 8, 1, {}},
      {"qvAnimengYsoltAtkByPose", 4, 1, {}},
      {"qvAnimengSheetTavin", 3230, 34, {}},
      {"qvAnimengSheetTobb", 306, 34, {}},
      {"qvAnimengSheetBrux", 11264, 1, {}},
      {"qvAnimengSheetPenna", 2924, 34, {}},
      {"qvAnimengSheetYsolt", 1904, 34, {}},
      {"qvAnimengWinBrux", 32, 8, {}},
      {"qvAtbSelEmpty", 13608, 1, {}},
      {"qvAtbSelFrame0", 57344, 1, {}},
      {"qvAtbSelPal", 246, 1, {}},
      {"qvAtbSelPatch1", 13608, 1, {}},
      {"qvAtbSelPen", 60, 1, {}},
      {"qvAtbSelPenN", 4, 1, {}},
      {"qvBattleAnimKf", 288, 32, {0, 8}},
      {"qvBattleAnimObj", 720, 12, {}},
      {"qvBattleAnimPal", 256, 2, {}},
      {"qvBattleAnimTiles", 46080, 1, {}},
      {"qvBattleAtanTab", 1024, 1, {}},
      {"qvBattleDissolveDither", 64, 1, {}},
      {"qvBattleFaceTab", 1024, 1, {}},
      {"qvBattleFxDigitPal", 32, 2, {}},
      {"qvBattleFxDigitTile", 320, 1, {}},
      {"qvBattleFxFlashPal", 32, 2, {}},
      {"qvBattleFxHealPal", 32, 2, {}},
      {"qvBattleFxMissTile", 64, 1, {}},
      {"qvBattleFxRiseDY", 25, 1, {}},
      {"qvBattleSinTab", 1024, 1, {}},
      {"qvBattleStanceActor", 48, 16, {0}},
      {"qvBattleStanceObj", 240, 12, {}},
      {"qvBattleStanceObjPal", 256, 2, {}},
      {"qvBattleStanceObjTiles", 5120, 1, {}},
      {"qvCfgDefaults", 12, 1, {}},
      {"qvCfgNav", 126, 1, {}},
      {"qvCharBase", 640, 1, {}},
      {"qvCollSlopeBF5", 22, 1, {}},
      {"qvCollSlopeC0B", 22, 1, {}},
      {"qvCollSlopeC21", 22, 1, {}},
      {"qvCredBgPtr", 10, 2, {}},
      {"qvCredFont", 2048, 2, {}},
      {"qvCredOamPtr", 10, 2, {}},
      {"qvCredText", 386, 1, {}},
      {"qvTavinAttackTraj", 364, 4, {}},
      {"qvTavinIdleAddKf", 72, 24, {0}},
      {"qvTavinIdleAddObj", 144, 12, {}},
      {"qvTavinIdleAddTiles", 15360, 1, {}},
      {"qvTavinIdleBob", 420, 4, {}},
      {"qvTavinIdleStateToKf", 3, 1, {}},
      {"qvEqRuen", 200, 2, {}},
      {"qvEqBonusIdx", 242, 1, {}},
      {"qvEqBonusSet", 512, 2, {}},
      {"qvEqMask", 242, 1, {}},
      {"qvEqPower", 148, 1, {}},
      {"qvEqRange", 8, 1, {}},
      {"qvEqSheetOff", 4, 1, {}},
      {"qvEqStatCap", 7, 1, {}},
      {"qvEqStatOff", 7, 1, {}},
      {"qvBruxAtkCell", 360, 6, {}},
      {"qvBruxAtkFace", 72, 24, {0}},
      {"qvBruxAtkTiles0", 5120, 1, {}},
      {"qvBruxAtkTiles1", 5120, 1, {}},
      {"qvBruxAtkTiles2", 5120, 1, {}},
      {"qvBruxAtkTiles3", 5120, 1, {}},
      {"qvBruxAtkTiles4", 5120, 1, {}},
      {"qvBruxIdleTraj", 726, 6, {}},
      {"qvBruxIdleTrajV2", 720, 6, {}},
      {"qvBruxSwipeKf", 72, 24, {0}},
      {"qvBruxSwipeObj", 432, 12, {}},
      {"qvBruxSwipeTiles", 15360, 1, {}},
      {"qvMosselAtkTraj", 50, 1, {}},
      {"qvMosselAttackKf", 24, 6, {}},
      {"qvMosselAttackTiles", 256, 1, {}},
      {"qvMosselCursor", 12, 4, {}},
      {"qvMosselIdle", 84, 28, {}},
      {"qvMosselObjPal", 32, 2, {}},
      {"qvMosselObjTiles", 4096, 1, {}},
      {"qvItemCat", 3072, 1, {}},
      {"qvItemDesc", 8712, 1, {}},
      {"qvItemFxAll", 20, 1, {}},
      {"qvItemFxAmt", 40, 2, {}},
      {"qvItemFxDbf", 20, 1, {}},
      {"qvItemFxKind", 20, 1, {}},
      {"qvItemFxNib", 20, 1, {}},
      {"qvItemFxPool", 20, 1, {}},
      {"qvItemNav", 90, 1, {}},
      {"qvItemOverlayWinTM", 448, 2, {}},
      {"qvItemProp", 243, 1, {}},
      {"qvLoaderChapThr", 26, 1, {}},
      {"qvLoaderChapter", 216, 8, {0}},
      {"qvLoaderEra", 64, 8, {0}},
      {"qvLoaderEraOf", 512, 1, {}},
      {"qvLoaderIcon", 7168, 4, {}},
      {"qvLoaderNumeral", 3072, 4, {}},
      {"qvLoaderVwfTone", 12, 1, {}},
      {"qvYsoltAtkKf", 128, 32, {0, 8}},
      {"qvYsoltAtkObj", 192, 12, {}},
      {"qvYsoltAtkTiles", 20480, 1, {}},
      {"qvYsoltAtkTraj", 316, 4, {}},
      {"qvYsoltSparkKf", 64, 16, {0}},
      {"qvYsoltSparkTiles", 512, 1, {}},
      {"qvMenuArrow", 1024, 1, {}},
      {"qvMenuChromeEnteredTM", 10752, 2, {}},
      {"qvMenuChromeEquipListTM", 1792, 2, {}},
      {"qvMenuChromeEquipTM", 1792, 2, {}},
      {"qvMenuChromeExchTM", 1792, 2, {}},
      {"qvMenuChromeLoaderPal", 384, 1, {}},
      {"qvMenuChromeLoaderTM", 4096, 2, {}},
      {"qvMenuChromePal", 384, 1, {}},
      {"qvMenuChromeRibbonTM", 10752, 2, {}},
      {"qvMenuChromeSavePal", 384, 1, {}},
      {"qvMenuChromeShopEquipTM", 1792, 2, {}},
      {"qvMenuChromeShopTM", 1792, 2, {}},
      {"qvMenuChromeTile", 15360, 1, {}},
      {"qvMenuFontC9FC", 256, 1, {}},
      {"qvMenuIconBase", 6144, 1, {}},
      {"qvMenuIconSel", 6144, 1, {}},
      {"qvMenuLoaderBand", 18, 6, {}},
      {"qvMenuWinList", 160, 1, {}},
      {"qvOrgLen", 5, 1, {}},
      {"qvOrgStart", 5, 1, {}},
      {"qvOwAnimC3", 8192, 1, {}},
      {"qvOwGullMap", 12, 4, {}},
      {"qvPlacardEra", 36, 2, {}},
      {"qvPlacardPx", 23040, 1, {}},
      {"qvRegroupD9", 32, 1, {}},
      {"qvRegroupReturn", 32, 1, {}},
      {"qvRegroupTail", 6, 1, {}},
      {"qvRomC2", 2163, 1, {}},
      {"qvRomCC", 6685, 1, {}},
      {"qvRomCfg", 380, 1, {}},
      {"qvRomMaxCnt", 8, 1, {}},
      {"qvShopNarrowTiles", 2176, 1, {}},
      {"qvShopTextPal", 96, 1, {}},
      {"qvTechBound", 38, 1, {}},
      {"qvTechCastPose", 7, 1, {}},
      {"qvTechDesc", 3904, 1, {}},
      {"qvTechFx", 117, 1, {}},
      {"qvTechGroupMask", 37, 1, {}},
      {"qvTechMpCost", 256, 1, {}},
      {"qvTechMpIdx", 444, 1, {}},
      {"qvTechNextCap", 8, 1, {}},
      {"qvTechNib", 117, 1, {}},
      {"qvTechRng", 272, 1, {}},
      {"qvTechTabWin", 6, 1, {}},
      {"qvTitleM7Chr", 9600, 1, {}},
      {"qvTitleM7Map", 216, 1, {}},
      {"qvTitlePal0", 512, 2, {}},
      {"qvTitlePkg", 467, 1, {}},
      {"qvTitleScript", 148, 1, {}},
      {"qvTitleSeedCell", 38, 2, {}},
      {"qvTitleSeedCtr", 32, 2, {}},
      {"qvTitleSeedOam", 544, 1, {}},
      {"qvTitleSeedPalShadow", 512, 2, {}},
      {"qvTitleSeedReg", 32, 2, {}},
      {"qvTitleSeedScratch", 10, 1, {}},
      {"qvTitleSeedSlide", 10, 2, {}},
      {"qvTitleSeedTask", 32, 2, {}},
      {"qvTitleSeedTgt", 10, 2, {}},
      {"qvTitleSeedVbl", 16, 2, {}},
      {"qvTitleSeedWave", 128, 2, {}},
      {"qvTitleSin", 1024, 1, {}},
      {"qvTitleSlidePkg", 10, 2, {}},
      {"qvTitleSlideSpd", 10, 2, {}},
      {"qvTitleVram", 24576, 2, {}},
      {"dlgCursorRGBA", 768, 1, {}},
      {"gen_opt0_icon_accessory", 64, 1, {}},
      {"gen_opt0_icon_armor", 64, 1, {}},
      {"gen_opt0_icon_helm", 64, 1, {}},
      {"gen_opt0_icon_tiles", 640, 1, {}},
      {"gen_opt0_icon_weapon", 64, 1, {}},
      {"gen_opt0_pal0", 64, 4, {}},
      {"itemCursorIdx", 256, 1, {}},
      {"itemCursorPal", 48, 1, {}},
      {"itemCursorRGBA", 1024, 1, {}},
      {"techTabPal", 96, 1, {}},
      {"techTabTiles", 768, 1, {}},
      {"techTabX", 6, 2, {}},
  };
  return list;
}

// Expected name and value of a define that is a compile-time constant and has no storage behind
// it.
struct ListedConstant {
  const char* name;
  int64_t value;
};
// Order counts here, unlike in the table list: entry i is compared with qvTableDefines[i] and
// nothing is sorted first. A new constant must go at the same position as in the registry.
const ListedConstant kListedConstants[] = {
    {"QV_ANIM_NOBJ", 60},
    {"QV_ANIM_NKF", 9},
    {"QV_ANIM_NTILE", 160},
    {"QV_TAVIN_ATK_N", 91},
    {"QV_BRUX_IDLE_N", 121},
    {"QV_TAVIN_BOB_N", 105},
    {"QV_ANIMENG_E3_BRUX_N", 32},
    {"QV_ANIMENG_E3_TAVIN_N", 13},
    {"QV_ANIMENG_E3_YSOLT_N", 6},
    {"QV_ANIMENG_E3_PENNA_N", 11},
    {"QV_ANIMENG_E3_TOBB_N", 1},
    {"QV_ANIMENG_TAVIN_CRIT_N", 10},
    {"QV_ANIMENG_PENNA_ATK_N", 8},
    {"QV_ANIMENG_SHEET_BRUX_N", 352},
    {"QV_ANIMENG_SHEET_TAVIN_N", 95},
    {"QV_ANIMENG_SHEET_YSOLT_N", 56},
    {"QV_ANIMENG_SHEET_PENNA_N", 86},
    {"QV_ANIMENG_SHEET_TOBB_N", 9},
    {"QV_ATBSEL_W", 256},
    {"QV_ATBSEL_HGT", 224},
    {"QV_ATBSEL_NPAL", 82},
    {"QV_ATBSEL_PATCH_W", 168},
    {"QV_ATBSEL_PATCH_H", 81},
    {"QV_ATBSEL_NLINES", 2},
    {"QV_ATBSEL_MAXSTEP", 15},
    {"QV_ATBSEL_EMPTY_W", 168},
    {"QV_ATBSEL_EMPTY_H", 81},
    {"QVTAVINIDLEADD_NOBJ", 12},
    {"QVTAVINIDLEADD_NKF", 3},
    {"QVBRUXSWIPE_NOBJ", 36},
    {"QVBRUXSWIPE_NKF", 3},
    {"QV_BRUX_IDLE2_N", 120},
    {"QV_FX_RISE_N", 25},
    {"QV_BRUX_ATK_NFACE", 3},
    {"QV_BRUX_ATK_NTILE", 160},
    {"QV_MOSSEL_NSLOT", 3},
    {"QV_MOSSEL_NTILE", 128},
    {"QV_MOSSEL_ATK_N", 25},
    {"QV_YSOLTATK_NOBJ", 16},
    {"QV_YSOLTATK_NKF", 4},
    {"QV_YSOLTSPARK_NKF", 4},
    {"QV_YSOLTATK_TRAJ_N", 79},
    {"QV_STANCE_NOBJ", 20},
    {"QV_STANCE_NACTOR", 3},
    {"QV_STANCE_NTILE", 160},
    {"QV_COLL_SLOPE_N", 22},
    {"QV_MENU_CHROME_NTILE", 240},
    {"QV_MENU_CHROME_TMW", 32},
    {"QV_MENU_CHROME_TMH", 28},
    {"ITFX_N", 20},
    {"QV_MENU_LOADER_TMH", 64},
    {"QV_MENU_LOADER_NBAND", 3},
    {"QV_LOADER_CHAPTERS", 27},
    {"QV_MENU_WINLIST_N", 10},
    {"QV_OWANIM_SIZE", 8192},
    {"QV_PLACARD_N", 6},
    {"QV_PLACARD_MAXW", 60},
};

// Expected name and signedness of a define backed by a 32-bit variable. There is no value to list,
// since the registry entry of a variable carries 0 and points at the storage instead.
struct ListedVariable {
  const char* name;
  bool is_unsigned;
};
// Also compared by position, with entry 0 here matching the registry entry that follows the last
// constant. is_unsigned selects between kQvDefineUint32 and kQvDefineInt32 in the comparison.
const ListedVariable kListedVariables[] = {
    {"QV_TAVIN_ATK_F0", false},
    {"QV_BRUX_IDLE_F0", false},
    {"QV_TAVIN_BOB_F0", false},
    {"QV_ANIMENG_BRUX_HURT", false},
    {"QV_ANIMENG_BRUX_HURT_DWELL", false},
    {"QV_ANIMENG_BRUX_FLURRY_DWELL", false},
    {"QV_ANIMENG_BRUX_FLURRY_CYCLES", false},
    {"QV_ANIMENG_BRUX_FLURRY_WINDUP", false},
    {"QV_ANIMENG_BRUX_SONG_ARMSOUT", false},
    {"QV_ANIMENG_BRUX_SONG_SWAY_DWELL", false},
    {"QV_ANIMENG_BRUX_SONG_LIT0", false},
    {"QV_ANIMENG_BRUX_SONG_LIT1", false},
    {"QV_ANIMENG_TAVIN_FOOT_X", false},
    {"QV_ANIMENG_TAVIN_FOOT_Y", false},
    {"QV_ANIMENG_TAVIN_ATK_FOOT_Y", false},
    {"QV_ANIMENG_YSOLT_FOOT_X", false},
    {"QV_ANIMENG_YSOLT_FOOT_Y", false},
    {"QV_ANIMENG_TAVIN_STANCE", false},
    {"QV_ANIMENG_TAVIN_ATK_STRIKE2", false},
    {"QV_ANIMENG_YSOLT_STANCE", false},
    {"QV_ANIMENG_YSOLT_FLINCH", false},
    {"QV_ANIMENG_PENNA_STANCE", false},
    {"QV_ANIMENG_PENNA_STANCE_ALT", false},
    {"QV_ANIMENG_TOBB_STANCE", false},
    {"QV_ATBSEL_PATCH_X", false},
    {"QV_ATBSEL_PATCH_Y", false},
    {"QV_ATBSEL_TEXT_X", false},
    {"QV_ATBSEL_EMPTY_X", false},
    {"QV_ATBSEL_EMPTY_Y", false},
    {"QV_BRUX_IDLE2_F0", false},
    {"QV_DISSOLVE_STEPS", false},
    {"QV_DISSOLVE_RATE_PX", false},
    {"QV_FX_DIGIT_BASE", false},
    {"QV_FX_DIGIT_W", false},
    {"QV_FX_DIGIT_PAL", false},
    {"QV_FX_FLASH_PAL", false},
    {"QV_FX_MISS_BASE", false},
    {"QV_FX_MISS_NTILE", false},
    {"QV_FX_HOLD", false},
    {"QV_FX_LIFETIME", false},
    {"QV_YSOLTATK_TRAJ_F0", false},
    {"QV_YSOLTATK_STRIKE_F", false},
    {"QV_CHARBASE_STRIDE", false},
    {"QV_CHARBASE_COUNT", false},
    {"NG_PAN_FRAMES", false},
    {"NG_PAN_START_X", false},
    {"NG_PAN_START_Y", false},
    {"DLGCURSOR_W", false},
    {"DLGCURSOR_H", false},
    {"QV_MENU_CHROME_TILE0", false},
    {"ITEMCURSOR_W", false},
    {"ITEMCURSOR_H", false},
    {"ITFX_NONE", false},
    {"ITFX_HP", false},
    {"ITFX_MP", false},
    {"ITFX_FULL", false},
    {"ITFX_TAB", false},
    {"ITFX_BASE", false},
    {"QV_LOADER_ICON_TRANSPARENT", true},
    {"QVROMCC_BASE", true},
    {"QVROMC2_BASE", true},
    {"QVROMCFG_BASE", true},
    {"QVROMMAXCNT_BASE", true},
    {"QVITEMNAV_BASE", true},
    {"QVCFGNAV_BASE", true},
    {"QVCFGDEFAULTS_BASE", true},
    {"QVMENUFONTC9FC_BASE", true},
    {"TECH_TAB_Y", false},
    {"QV_MENU_WINLIST_SHOP", false},
    {"QV_OWANIM_BASE", true},
    {"QV_PLACARD_H", false},
    {"QV_OWGULLMAP_N", false},
    {"QV_CRED_FONT_WORDS", false},
    {"QV_CRED_TEXT_BASE", false},
    {"QV_CRED_PAGES", false},
    {"QV_TITLE_M7_TILES", false},
    {"QV_TITLE_M7_MAP_R0", false},
    {"QV_TITLE_M7_MAP_C0", false},
    {"QV_TITLE_M7_MAP_W", false},
    {"QV_TITLE_M7_MAP_H", false},
    {"QV_TITLE_M7_X", false},
    {"QV_TITLE_M7_Y", false},
    {"QV_TITLE_VRAM_BASE", false},
    {"QV_TITLE_VRAM_WORDS", false},
    {"QV_TITLE_SCRIPT_BASE", false},
    {"QV_TITLE_PKG_BASE", false},
    {"QV_TITLE_SEED_IP", false},
    {"QV_TITLE_SEED_RET", false},
    {"QV_TITLE_SEED_SNDBUSY", false},
    {"QV_TITLE_SEED_SNDCUR", false},
    {"QV_TITLE_SEED_SNDREQ", false},
    {"QV_TITLE_SEED_BRI", false},
    {"QV_TITLE_SEED_BRIPER", false},
    {"QV_TITLE_SEED_BRICNT", false},
};

// Orders names by byte value, the same order the registry is tested for. Capitals come before
// small letters, so the CFG_ names sort ahead of dlgCursorRGBA and the qv names, and a name sorts
// before a longer one that begins with it, as qvBruxIdleTraj does before qvBruxIdleTrajV2.
bool ByteLess(const char* a, const char* b) { return strcmp(a, b) < 0; }

// Pairs the two listings by index once both are in name order. A table missing on one side would
// shift every later pair, so the counts are settled before any entry is compared.
TEST(TableRegistry, MatchesTheListedTablesEntryForEntry) {
  // A copy, because the shared list is const and the sort below reorders it in place.
  std::vector<ListedTable> want = Listed();
  // Pins the length of the typed list itself, so an entry dropped from both the list and the
  // registry still fails. Adding or removing a table means changing this number as well.
  ASSERT_EQ(want.size(), 203u);
  std::sort(want.begin(), want.end(),
            [](const ListedTable& a, const ListedTable& b) { return ByteLess(a.name, b.name); });
  // Has to be an ASSERT: it leaves the test on a mismatch, and the loop below uses one index for
  // both sequences.
  ASSERT_EQ(qvTableDescs.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) {
    const QvTableDesc& d = qvTableDescs[i];
    // Adds the table's name to any failure inside this pass, since the size and row comparisons
    // would otherwise print bare numbers.
    SCOPED_TRACE(want[i].name);
    EXPECT_STREQ(d.name, want[i].name);
    EXPECT_EQ(d.size, want[i].size);
    EXPECT_EQ(d.row_size, want[i].row_size);
    // Stops the test when the pointer counts differ, because the loop at the end of this pass runs
    // to d.ptr_count and would read beyond the expected offsets if the registry had more.
    ASSERT_EQ(d.ptr_count, want[i].ptr_offsets.size());
    // A table without pointer fields must carry a null ptr_offsets, and one with pointer fields
    // must not. Both directions are checked by comparing the two conditions.
    EXPECT_EQ(d.ptr_offsets == nullptr, want[i].ptr_offsets.empty());
    for (size_t k = 0; k < d.ptr_count; k++) EXPECT_EQ(d.ptr_offsets[k], want[i].ptr_offsets[k]);
  }
}

// Strictly less is required between neighbours, which rules out duplicate names as well as wrong
// order.
TEST(TableRegistry, IsSortedByNameAndFindsEachTableByName) {
  for (size_t i = 1; i < qvTableDescs.size(); i++)
    EXPECT_LT(strcmp(qvTableDescs[i - 1].name, qvTableDescs[i].name), 0) << qvTableDescs[i].name;
  // Compares addresses, so the lookup has to return the registry's own element and not an equal
  // one elsewhere. The loop variable must stay a reference, because the address of a copy would
  // never match.
  for (const QvTableDesc& d : qvTableDescs) EXPECT_EQ(QvTableDescFind(d.name), &d) << d.name;
  // One letter short of qvBattleSinTab, so a lookup that accepted a prefix would fail here. The
  // next line has the right letters in the wrong case, which must miss too.
  EXPECT_EQ(QvTableDescFind("qvBattleSinTa"), nullptr);
  EXPECT_EQ(QvTableDescFind("qvbattlesintab"), nullptr);
  EXPECT_EQ(QvTableDescFind(""), nullptr);
}

// Checks storage in two ways: a few arrays by their declared size and address, then all tables
// together for alignment and overlap using the sizes in their descriptors.
TEST(TableRegistry, EachTableOwnsStorageOfExactlyItsSize) {
  // Compile-time checks that the declared arrays have the listed byte sizes. For techTabX the 6
  // bytes are three rows of 2, so this is a size in bytes and not a count of elements.
  static_assert(sizeof(qvBattleSinTab) == 1024);
  static_assert(sizeof(qvAtbSelFrame0) == 57344);
  static_assert(sizeof(CFG_FACE_LEFT) == 512);
  static_assert(sizeof(techTabX) == 6);
  // Ties a descriptor found by name to the array that code refers to by the same name. Without
  // this, dest could point at some other block of the right size and the remaining checks would
  // still pass.
  EXPECT_EQ(QvTableDescFind("qvBattleSinTab")->dest, static_cast<void*>(qvBattleSinTab));
  EXPECT_EQ(QvTableDescFind("CFG_ICON_WINDOWCOLOR")->dest, static_cast<void*>(CFG_ICON_WINDOWCOLOR));
  EXPECT_EQ(QvTableDescFind("gen_opt0_pal0")->dest, static_cast<void*>(gen_opt0_pal0));
  // Disjoint, and 8-aligned so that pointer fields are aligned.
  std::vector<const QvTableDesc*> by_addr;
  for (const QvTableDesc& d : qvTableDescs) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(d.dest) % 8, 0u) << d.name;
    by_addr.push_back(&d);
  }
  // In address order only neighbours need comparing: if each table ends at or before the start of
  // the next, no two tables anywhere overlap.
  std::sort(by_addr.begin(), by_addr.end(), [](auto* a, auto* b) { return a->dest < b->dest; });
  // Touching is allowed, hence less-or-equal. Gaps are normal as well: techTabX is 6 bytes long,
  // so with 8-byte alignment the next table can start no earlier than 8 bytes after it.
  for (size_t i = 1; i < by_addr.size(); i++)
    EXPECT_LE(static_cast<uint8_t*>(by_addr[i - 1]->dest) + by_addr[i - 1]->size, by_addr[i]->dest)
        << by_addr[i - 1]->name;
}

// Relies on qvTableDescs and kQvTableLayouts being in the same order, since descriptor i is
// checked against layout i.
TEST(TableRegistry, LayoutHashesAreDistinctAndTakenOverTheLayouts) {
  std::set<uint64_t> seen;
  for (size_t i = 0; i < qvTableDescs.size(); i++) {
    EXPECT_EQ(qvTableDescs[i].hash, QvTableLayoutHash(kQvTableLayouts[i]));
    // The insert reports false when the hash is already present. Many tables differ in name alone,
    // such as CFG_CHECKBOX_CHECKED and CFG_CHECKBOX_EMPTY with 1024 bytes in rows of 1 each, so
    // this holds only if the name goes into the hash.
    EXPECT_TRUE(seen.insert(qvTableDescs[i].hash).second) << qvTableDescs[i].name;
  }
  // An FNV hash that has taken in no bytes is still equal to its basis, so this catches a
  // fingerprint derived from nothing.
  EXPECT_NE(kQvTableLayoutFingerprint, kQvFnvBasis);
}

// The registry with one table's layout changed, as a build with that change
// would derive it.
struct Change {
  // Index into kQvTableLayouts, which is in name order. In the fields that follow, 0 for size or
  // row_size, -1 for ptr and nullptr for name all mean leave as it is, so a change to a size of 0
  // can't be expressed.
  int table;
  uint64_t size;
  uint32_t row_size;
  int ptr;  // pointer field whose offset moves by 8, or -1
  const char* name;
};
// Copies all the layouts, edits the one at c.table and runs the registry's own derivation over the
// copy. It is constexpr so that the static_asserts below can call it, and it also runs at run time
// in FingerprintFollowsEveryTablesLayout.
constexpr uint64_t FingerprintWith(Change c) {
  std::array<QvTableLayout, kQvTableCount> l{};
  for (int i = 0; i < kQvTableCount; i++) l[i] = kQvTableLayouts[i];
  QvTableLayout& t = l[c.table];
  if (c.size) t.size = c.size;
  if (c.row_size) t.row_size = c.row_size;
  // Moves one pointer field by the width of a pointer. With ptr 1 on qvBattleAnimKf the offsets
  // {0, 8} become {0, 16}.
  if (c.ptr >= 0) t.ptr_offsets[c.ptr] += 8;
  if (c.name) t.name = c.name;
  return QvTableFingerprintOf(l.data(), l.size());
}
// Finds a table's position at compile time, so the checks below don't depend on fixed indexes that
// shift when a table is added. It uses the registry's Compare because strcmp can't be called in a
// constant expression. Returns -1 when no name matches.
constexpr int IndexOf(const char* name) {
  for (int i = 0; i < kQvTableCount; i++)
    if (qv_table_registry_detail::Compare(kQvTableLayouts[i].name, name) == 0) return i;
  return -1;
}
constexpr int kSinTab = IndexOf("qvBattleSinTab");
constexpr int kAnimKf = IndexOf("qvBattleAnimKf");
// Must hold before the asserts that follow, since an index of -1 would reach outside the copied
// array in FingerprintWith.
static_assert(kSinTab >= 0 && kAnimKf >= 0);
// The control case: with nothing changed, the rebuilt value equals the real one. This is what lets
// the inequalities below be put down to the edit and not to the rebuilding.
static_assert(FingerprintWith({kSinTab, 0, 0, -1, nullptr}) == kQvTableLayoutFingerprint);
// Each of the next asserts changes a single property. Here the size goes from 1024 to 1023, and in
// the one after it the row size goes from 1 to 2 while the total stays the same.
static_assert(FingerprintWith({kSinTab, 1023, 0, -1, nullptr}) != kQvTableLayoutFingerprint);
static_assert(FingerprintWith({kSinTab, 0, 2, -1, nullptr}) != kQvTableLayoutFingerprint);
static_assert(FingerprintWith({kAnimKf, 0, 0, 1, nullptr}) != kQvTableLayoutFingerprint);
// Only the case of the last letter differs, so the fingerprint has to cover the name byte for
// byte.
static_assert(FingerprintWith({kSinTab, 0, 0, -1, "qvBattleSinTaB"}) != kQvTableLayoutFingerprint);
// A pointer field more or less is a layout change too.
constexpr QvTableLayout kKfOnePointer = QvTableLayoutMake("qvBattleAnimKf", 288, 32, {0});
// Name, size and row size are equal on both sides, which leaves the missing pointer at offset 8 as
// the only difference.
static_assert(QvTableLayoutHash(kKfOnePointer) != QvTableLayoutHash(kQvTableLayouts[kAnimKf]));
// The counterpart to the assert above: a layout made afresh from the same facts hashes the same.
// The hash therefore follows the contents and not where the layout is stored.
static_assert(QvTableLayoutHash(QvTableLayoutMake("qvBattleAnimKf", 288, 32, {0, 8})) ==
              QvTableLayoutHash(kQvTableLayouts[kAnimKf]));

// Extends the size check from the sampled table to all of them. Row size, pointer offsets and
// names are varied only in the static_asserts above.
TEST(TableRegistry, FingerprintFollowsEveryTablesLayout) {
  EXPECT_EQ(FingerprintWith({0, 0, 0, -1, nullptr}), kQvTableLayoutFingerprint);
  // Size + 1 is never 0, so FingerprintWith can't mistake the change for its leave-as-is value.
  for (int t = 0; t < kQvTableCount; t++)
    EXPECT_NE(FingerprintWith({t, kQvTableLayouts[t].size + 1, 0, -1, nullptr}), kQvTableLayoutFingerprint)
        << kQvTableLayouts[t].name;
  // Order matters: the same hashes taken in another order give another value.
  std::array<QvTableLayout, kQvTableCount> swapped{};
  for (int i = 0; i < kQvTableCount; i++) swapped[i] = kQvTableLayouts[i];
  // The contents stay the same and only two positions change. The two entries must have different
  // hashes for this to show anything, which the test for distinct hashes establishes.
  std::swap(swapped[0], swapped[1]);
  EXPECT_NE(QvTableFingerprintOf(swapped.data(), swapped.size()), kQvTableLayoutFingerprint);
}

// Which branch runs depends on the build's setting, so one build exercises only one of them. Both
// need a run, with the text empty and with it set, to be covered.
TEST(TableRegistry, BuildFingerprintIsTheDerivedOneUnlessSet) {
  uint64_t set = 0;
  if (QV_BUILD_TABLE_FINGERPRINT_TEXT[0] == '\0') {
    EXPECT_EQ(QvTablePackFingerprint(), kQvTableLayoutFingerprint);
  } else {
    // An ASSERT, because after a failed parse there is no expected value to compare with. A text
    // that doesn't parse fails the test and doesn't fall back to the derived fingerprint.
    ASSERT_TRUE(QvTableFingerprintParse(QV_BUILD_TABLE_FINGERPRINT_TEXT, &set));
    EXPECT_EQ(QvTablePackFingerprint(), set);
  }
}

TEST(TableDefines, ConstantsCarryTheListedValues) {
  // The total is 57 constants plus 94 variables. A new define changes this number and the count of
  // its own kind.
  ASSERT_EQ(qvTableDefines.size(), 151u);
  ASSERT_EQ(std::size(kListedConstants), 57u);
  for (size_t i = 0; i < std::size(kListedConstants); i++) {
    const QvTableDefine& d = qvTableDefines[i];
    SCOPED_TRACE(kListedConstants[i].name);
    EXPECT_STREQ(d.name, kListedConstants[i].name);
    EXPECT_EQ(d.value, kListedConstants[i].value);
    EXPECT_EQ(d.type, uint32_t(kQvDefineConstant));
    // A constant has its value in the entry itself and nothing to point at, so dest is null.
    // Variables are the reverse, with value 0 and a dest.
    EXPECT_EQ(d.dest, nullptr);
  }
  // Shows that these names can be used in constant expressions, for instance as array bounds,
  // which the run-time comparison of registry entries can't prove.
  static_assert(QV_ANIM_NOBJ == 60 && QV_OWANIM_SIZE == 8192 && QV_ANIMENG_SHEET_BRUX_N == 352 && ITFX_N == 20);
  static_assert(QV_PLACARD_MAXW == 60 && QV_ANIMENG_E3_TOBB_N == 1);
}

TEST(TableDefines, VariablesHaveTheirTypesAndStorage) {
  ASSERT_EQ(std::size(kListedVariables), 94u);
  std::set<void*> dests;
  for (size_t i = 0; i < std::size(kListedVariables); i++) {
    // Variables start right after the 57 constants, so they take up indexes 57 to 150. Adding a
    // constant moves this offset along with the count asserted in the test above.
    const QvTableDefine& d = qvTableDefines[57 + i];
    SCOPED_TRACE(kListedVariables[i].name);
    EXPECT_STREQ(d.name, kListedVariables[i].name);
    EXPECT_EQ(d.type, uint32_t(kListedVariables[i].is_unsigned ? kQvDefineUint32 : kQvDefineInt32));
    EXPECT_EQ(d.value, 0);
    EXPECT_NE(d.dest, nullptr);
    // Fails when two names share one variable, in which case a write through one entry would also
    // change the other.
    EXPECT_TRUE(dests.insert(d.dest).second);
  }
  // The type recorded in an entry and the declared C++ type are separate facts. These samples, two
  // signed and two unsigned, tie the declarations to the signedness listed above.
  static_assert(std::is_same_v<decltype(QV_TAVIN_ATK_F0), int32_t>);
  static_assert(std::is_same_v<decltype(QV_OWANIM_BASE), uint32_t>);
  static_assert(std::is_same_v<decltype(QVMENUFONTC9FC_BASE), uint32_t>);
  static_assert(std::is_same_v<decltype(QV_TITLE_SEED_BRICNT), int32_t>);
  EXPECT_EQ(QvTableDefineFind("QV_TAVIN_ATK_F0")->dest, static_cast<void*>(&QV_TAVIN_ATK_F0));
  EXPECT_EQ(QvTableDefineFind("QV_LOADER_ICON_TRANSPARENT")->dest, static_cast<void*>(&QV_LOADER_ICON_TRANSPARENT));
}

// One set takes the names of both kinds, so a define can't reuse a table's name any more than that
// of another define.
TEST(TableDefines, NamesAreUniqueAcrossTablesAndDefines) {
  std::set<std::string> names;
  for (const QvTableDesc& d : qvTableDescs) EXPECT_TRUE(names.insert(d.name).second) << d.name;
  for (const QvTableDefine& d : qvTableDefines) {
    EXPECT_TRUE(names.insert(d.name).second) << d.name;
    // Compares addresses, as for the tables, so d has to be a reference to the registry's entry.
    EXPECT_EQ(QvTableDefineFind(d.name), &d);
  }
  EXPECT_EQ(QvTableDefineFind("QV_ANIM_NOB"), nullptr);
  // The view covers 12 of the 13 characters, which leaves QV_ANIM_NOBJ without a terminator after
  // it. The lookup must go by the view's length: reading on to the end of the literal would take
  // in the X and look for another name.
  EXPECT_EQ(QvTableDefineFind(std::string_view("QV_ANIM_NOBJX", 12)), QvTableDefineFind("QV_ANIM_NOBJ"));
}

}  // namespace
