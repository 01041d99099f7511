// The save screen's step over fake slot rules and a battery-save file in a
// test folder: an empty slot written at once, a used one only after "yes",
// the jingle, the staged frames, the headless report, a file write that fails,
// and B at a save point and on the ribbon's save screen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/le.h"
#include "field/field_state.h"
#include "field/host_field.h"
#include "field/wram.h"
#include "host/battery_save.h"
#include "menu/menu_rules.h"
#include "menu/menu_services.h"
#include "run/menu_screen_switches.h"
#include "run/menu_shell.h"
#include "tests/support/menu_rig.h"
#include "tests/support/temp_files.h"

namespace {

struct SaveFake {
  int used[3] = {0, 0, 0};
  int32_t answer = 2100;  // what the slot write returns
  std::vector<int32_t> writes;  // the slots written
  std::vector<int32_t> reads;   // the slots asked about
  const QvWram* written = nullptr;  // the work RAM the last slot write saved
};

int SummaryRead(void* user, const QvMenuContext* c, int32_t slot, QvSaveSlotSummary* out) {
  SaveFake* f = static_cast<SaveFake*>(user);
  f->reads.push_back(slot);
  EXPECT_EQ(c->sram, QvSramGet());
  *out = QvSaveSlotSummary{};
  out->used = slot >= 0 && slot < 3 ? f->used[slot] : 0;
  return out->used;
}

// Writes a recognisable slot: its save count, location, tile and facing, the
// slot's marker word and the image's byte 0x1FE1.
int32_t SlotWrite(void* user, uint8_t* sram, int32_t len, int32_t slot, QvWram* w) {
  SaveFake* f = static_cast<SaveFake*>(user);
  f->writes.push_back(slot);
  f->written = w;
  EXPECT_EQ(len, 8192);
  if (f->answer <= 0) return f->answer;
  uint8_t* s = sram + QvSaveSlotOffset(slot);
  QvPutLe16(s + 0x59C, 0x0107);
  QvPutLe16(s + 0x5F3, 0xFE1B);  // location 0x01B in its 9 bits
  s[0x5F5] = 12;
  s[0x5F6] = 34;
  s[0x5F7] = 0xFE;
  QvPutLe16(sram + 0x1FF8 + 2 * slot, 0xC3A5);
  sram[0x1FE1] = 0x6D;
  return f->answer;
}

struct SaveRig : QvTestMenuRig {
  SaveFake fake;
  QvTestDir dir;
  std::string path = dir.File("qv_sram.srm");
  QvTestEnv sramEnv{"QV_SRAM", path.c_str()};
  QvTestEnv freshEnv{"QV_SRAM_FRESH", nullptr};
  std::vector<uint8_t> oldFile = std::vector<uint8_t>(8192, 0x11);

  SaveRig() {
    QvMenuSaveTestReset();
    QvSramTestReset();
    QvTestWriteFile(path, oldFile);
    QvMenuServices s{};
    s.user = &fake;
    s.saveSlotSummaryRead = SummaryRead;
    s.saveSlotWrite = SlotWrite;
    QvMenuServicesSet(&s);
    run->menu.screen = kQvScreenSave;
    QvWramWrite8(w, 0x7E299E, 0x42);
    QvSramGet();  // the image as the run loaded it
  }
  ~SaveRig() {
    QvSramTestReset();
    QvMenuSaveTestReset();
  }
  std::vector<std::string> Frame(uint16_t pad) {
    QvWramWrite8(w, 0x7E0D76, 0);
    std::vector<std::string> out;
    for (const std::string& line : Step(QvMenuSaveStep, pad)) out.push_back(QvTestMenuSound(line));
    Step(QvMenuSaveStep, 0);  // released again, so the next press counts
    return out;
  }
  std::vector<uint8_t> Image() const { return std::vector<uint8_t>(QvSramGet(), QvSramGet() + 8192); }
};

TEST(MenuSave, AnEmptySlotIsWrittenAtOnceAndTheFileHoldsTheImage) {
  SaveRig rig;
  rig.Frame(kQvPadDown);
  ASSERT_EQ(rig.run->menu.saveSlot, 1);
  EXPECT_EQ(rig.Frame(kQvPadA), (std::vector<std::string>{"save-jingle 19:8A posted"}));
  EXPECT_EQ(rig.fake.reads, (std::vector<int32_t>{1}));
  EXPECT_EQ(rig.fake.writes, (std::vector<int32_t>{1}));
  EXPECT_EQ(rig.run->menu.savePrompt, 0);
  EXPECT_EQ(rig.run->menu.writePending, 0);
  EXPECT_EQ(rig.run->menu.saveFailed, 0);
  const std::vector<uint8_t> image = rig.Image();
  EXPECT_EQ(image[0x0A00 + 0x5F5], 12);
  EXPECT_EQ(QvTestReadFile(rig.path), image);
  EXPECT_FALSE(std::ifstream(rig.path + ".tmp").good());
}

TEST(MenuSave, TheJingleIsPostedUnthrottledAsItsThreeBytes) {
  SaveRig rig;
  QvWramWrite8(rig.w, 0x7E0D76, 2);
  const std::vector<std::string> lines = rig.Step(QvMenuSaveStep, kQvPadA);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "menusfx-menu: save-jingle -> cmd=19 id=8A pan=80 posted, $0D76=2 (C2/CF37)"}));
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E1E00), 0x19);
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E1E01), 0x8A);
  EXPECT_EQ(QvWramRead8(rig.w, 0x7E1E02), 0x80);
}

TEST(MenuSave, TheDrawingKeepsTheImageAsItWasBeforeTheWrite) {
  SaveRig rig;
  const std::vector<uint8_t> before = rig.Image();
  rig.Step(QvMenuSaveStep, kQvPadA);
  EXPECT_EQ(rig.run->menu.stagedImageFrames, 2);
  EXPECT_EQ(rig.run->menu.stagedCopyFrames, 3);
  EXPECT_EQ(std::vector<uint8_t>(rig.run->menu.stagedCopy, rig.run->menu.stagedCopy + 8192), before);
  EXPECT_NE(rig.Image(), before);
}

TEST(MenuSave, AUsedSlotIsOverwrittenOnlyAfterYes) {
  SaveRig rig;
  rig.fake.used[0] = 1;
  EXPECT_EQ(rig.Frame(kQvPadA), (std::vector<std::string>{"save-overwrite-prompt 18:00 posted"}));
  EXPECT_EQ(rig.run->menu.savePrompt, 3);
  EXPECT_TRUE(rig.fake.writes.empty());
  EXPECT_EQ(rig.Frame(kQvPadA), (std::vector<std::string>{"save-jingle 19:8A posted"}));
  EXPECT_EQ(rig.fake.writes, (std::vector<int32_t>{0}));
  EXPECT_EQ(rig.run->menu.savePrompt, 0);
  EXPECT_EQ(rig.run->menu.promptShown, 3);
  EXPECT_EQ(rig.run->menu.promptKeepFrames, 2);
  EXPECT_EQ(rig.run->menu.screen, kQvScreenSave);
}

struct Answer {
  const char* name;
  std::vector<uint16_t> pads;  // after the prompt came up
  std::vector<std::string> sounds;
};

TEST(MenuSave, NoAndBCloseThePromptWithoutAWrite) {
  const Answer answers[] = {
      {"no", {kQvPadDown, kQvPadA}, {"save-prompt-cursor 18:00 posted", "save-prompt-no 18:00 posted"}},
      {"no then yes then no", {kQvPadUp, kQvPadDown, kQvPadUp, kQvPadA},
       {"save-prompt-cursor 18:00 posted", "save-prompt-cursor 18:00 posted", "save-prompt-cursor 18:00 posted",
        "save-prompt-no 18:00 posted"}},
      {"B", {kQvPadB}, {"save-prompt-cancel 18:00 posted"}},
      {"A wins over B",
       {kQvPadDown, kQvPadA | kQvPadB},
       {"save-prompt-cursor 18:00 posted", "save-prompt-no 18:00 posted"}},
  };
  for (const Answer& answer : answers) {
    SaveRig rig;
    rig.fake.used[0] = 1;
    rig.Frame(kQvPadA);
    std::vector<std::string> sounds;
    for (uint16_t pad : answer.pads)
      for (const std::string& s : rig.Frame(pad)) sounds.push_back(s);
    EXPECT_EQ(sounds, answer.sounds) << answer.name;
    EXPECT_EQ(rig.run->menu.savePrompt, 0) << answer.name;
    EXPECT_TRUE(rig.fake.writes.empty()) << answer.name;
    EXPECT_EQ(rig.run->menu.screen, kQvScreenSave) << answer.name;  // B on the prompt stays on the screen
    EXPECT_EQ(QvTestReadFile(rig.path), rig.oldFile) << answer.name;
  }
}

TEST(MenuSave, TheSlotCursorWrapsOverThreeSlots) {
  SaveRig rig;
  EXPECT_EQ(rig.Frame(kQvPadUp), (std::vector<std::string>{"save-cursor 18:00 posted"}));
  EXPECT_EQ(rig.run->menu.saveSlot, 2);
  rig.Frame(kQvPadDown);
  EXPECT_EQ(rig.run->menu.saveSlot, 0);
}

TEST(MenuSave, AHeadlessRunReportsTheSlotAsWritten) {
  SaveRig rig;
  rig.run->cl.headless = 1;
  rig.run->menu.saveSlot = 2;
  rig.Step(QvMenuSaveStep, kQvPadA);
  EXPECT_NE(rig.printed.find("savewrite: slot=2 written bytes=0x0834 sig=C3A5 save#=263 loc=01B cell=(12,34) "
                             "fac=2 play#=42 snap=6D\n"),
            std::string::npos)
      << rig.printed;
}

// With a field state of its own work RAM the screen acts on that image, but
// the game saved (and reported) is the program's.
TEST(MenuSave, TheSlotIsWrittenFromTheProgramsWorkRamEvenUnderAFieldOfItsOwn) {
  SaveRig rig;
  const uint8_t script[4] = {0, 0, 0, 0};
  QvFieldState* field = QvFieldStateCreate(nullptr, script, int32_t(sizeof script), nullptr);
  ASSERT_NE(field, nullptr);
  ASSERT_NE(QvFieldWram(field), rig.w);
  QvWramWrite8(QvFieldWram(field), 0x7E299E, 0x99);
  rig.run->field = field;
  rig.run->cl.headless = 1;
  rig.Step(QvMenuSaveStep, kQvPadA);
  rig.run->field = nullptr;
  QvFieldStateFree(field);
  EXPECT_EQ(rig.fake.writes, (std::vector<int32_t>{0}));
  EXPECT_EQ(rig.fake.written, rig.w);
  EXPECT_NE(rig.printed.find(" play#=42 "), std::string::npos) << rig.printed;
}

TEST(MenuSave, ARefusedSlotWriteIsReportedAndTheFileIsLeftAlone) {
  SaveRig rig;
  QvTestNotes notes;
  rig.run->cl.headless = 1;
  rig.fake.answer = 0;
  rig.Step(QvMenuSaveStep, kQvPadA);
  EXPECT_NE(rig.printed.find("savewrite: slot=0 FAILED bytes=0x0000 "), std::string::npos) << rig.printed;
  EXPECT_EQ(QvTestReadFile(rig.path), rig.oldFile);
  EXPECT_EQ(rig.Image(), rig.oldFile);
  EXPECT_EQ(rig.run->menu.saveFailed, 1);
  EXPECT_EQ(notes.text, "");
}

// The file cannot be replaced: a folder stands where the temporary goes (this
// holds for any user, root included), or the path lies under a regular file.
TEST(MenuSave, AFileWriteThatFailsIsReportedAndTheImageIsPutBack) {
  for (int kind = 0; kind < 2; kind++) {
    SaveRig rig;
    std::string path = rig.path;
    if (kind == 0) {
      ASSERT_EQ(mkdir((rig.path + ".tmp").c_str(), 0755), 0);
    } else {
      path = rig.path + "/qv_sram.srm";  // under the old file itself
      setenv("QV_SRAM", path.c_str(), 1);
      QvSramTestReset();
      memcpy(QvSramGet(), rig.oldFile.data(), 8192);
    }
    QvTestNotes notes;
    rig.run->cl.headless = 1;
    rig.Step(QvMenuSaveStep, kQvPadA);
    EXPECT_NE(rig.printed.find("savewrite: slot=0 FAILED bytes=0x0834 sig=C3A5 "), std::string::npos)
        << rig.printed;
    EXPECT_EQ(QvTestReadFile(rig.path), rig.oldFile) << kind;
    EXPECT_EQ(rig.Image(), rig.oldFile) << kind;
    EXPECT_EQ(rig.run->menu.saveFailed, 1) << kind;
    EXPECT_EQ(notes.text, "[host] battery save: '" + path + "' was not written; the old file is kept\n") << kind;
  }
}

TEST(MenuSave, ASaveAfterAFailedOneClearsTheFailure) {
  SaveRig rig;
  rig.run->menu.saveFailed = 1;
  rig.Frame(kQvPadA);
  EXPECT_EQ(rig.run->menu.saveFailed, 0);
}

TEST(MenuSave, BAtASavePointClosesTheMenu) {
  SaveRig rig;
  rig.run->menu.screen = kQvScreenSavePoint;
  rig.run->menu.saveSlot = 1;
  rig.Pad(kQvPadB);
  rig.run->menu.pad.aLatch = 1;  // A was held on the last frame and is now released
  rig.run->menu.pad.bLatch = 0;
  QvMenuSaveStep(rig.run.get());
  EXPECT_EQ(rig.run->menu.closeRequest, 1);
  EXPECT_EQ(rig.run->menu.pad.bLatch, 1);
  EXPECT_EQ(rig.run->menu.pad.aLatch, 0);
  EXPECT_TRUE(rig.fake.writes.empty());
  EXPECT_EQ(rig.run->menu.screen, kQvScreenSavePoint);
  EXPECT_EQ(rig.run->menu.detailSlot, -1);
}

TEST(MenuSave, BOnTheRibbonsSaveScreenGoesBackAndKeepsTheSlotForThePreview) {
  SaveRig rig;
  rig.run->menu.saveSlot = 2;
  EXPECT_EQ(rig.Frame(kQvPadB), (std::vector<std::string>{"back-to-ribbon 18:00 posted"}));
  EXPECT_EQ(rig.run->menu.screen, kQvScreenRibbon);
  EXPECT_EQ(rig.run->menu.detailSlot, 2);
  EXPECT_EQ(rig.run->menu.closeRequest, 0);
}

}  // namespace
