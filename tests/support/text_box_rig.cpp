/*
 * Wires a run record by hand to a small field state, an asset container and a font. The
 * constructor packs the strings into the container, builds the font and the state, then points the
 * run at them. Open and Close play the script's part by setting the state's dialogue fields and
 * the byte at 0x7E0129, which Ram and Poke reach too. The run borrows the rig's members, so the
 * rig must outlive every use of it.
 */
#include "support/text_box_rig.h"

#include <cstdlib>
#include <cstring>

#include "field/chest_message.h"
#include "field/chest_open.h"
#include "field/field_state.h"
#include "field/map_doors.h"
#include "field/pad_word.h"
#include "field/wram.h"
#include "run/debug_switches.h"
#include "field/door_list.h"
#include "run/doors_chests.h"
#include "run/field_sound_slots.h"
#include "run/text_box_host.h"
#include "support/container_writer.h"
#include "support/synthetic_font.h"

void QvTestTextBoxReset() {
  QvRunDebugEnvTestReset();
  QvDoorListTestReset();
  QvRunDoorsChestsTestReset();
  QvRunFieldSoundTestReset();
  QvRunTextBoxTestReset();
  QvFieldChestOpenTestReset();
  QvFieldDoorTestReset();
  QvFieldInputTestReset();
}

QvTestTextBoxRig::QvTestTextBoxRig(const std::vector<std::vector<std::string>>& tables) {
  QvTestContainer c;
  for (size_t t = 0; t < tables.size(); t++) {
    std::vector<std::vector<uint8_t>> records;
    // The strings go in as bare bytes, with no NUL at the end.
    for (const std::string& s : tables[t]) records.emplace_back(s.begin(), s.end());
    QvTestContainerAdd(c, 9, uint32_t(t), QvTestRecordList(records));
  }
  QvTestContainerAdd(c, 99, 0, {0});  // a container is never empty
  std::vector<uint8_t> bytes = QvTestContainerBytes(c);
  uint8_t* image = static_cast<uint8_t*>(malloc(bytes.size()));
  if (image) {
    memcpy(image, bytes.data(), bytes.size());
    QvAssetAdopt(&assets, image, int32_t(bytes.size()));
  }
  font = QvTestFontBuilder(8).Bytes();
  const uint8_t script[] = {0};
  state = QvFieldStateCreate(nullptr, script, int32_t(sizeof script), nullptr);
  scene.state = state;
  run.reset(new QvRun{});
  run->field = state;
  run->drawScene = &scene;
  run->assets = &assets;
  // This points into font's own buffer, so resizing or replacing font would leave the run with a
  // dangling pointer.
  run->textFont = font.data();
  run->textFontSize = uint32_t(font.size());
  run->lead.fieldInputAllowed = 1;
  run->lead.leadInputAllowed = 1;
}

QvTestTextBoxRig::~QvTestTextBoxRig() {
  // The scene drops its pointer before the state behind it is freed.
  scene.state = nullptr;
  QvFieldStateFree(state);
  QvAssetClose(&assets);
}

void QvTestTextBoxRig::Open(int32_t table, int32_t index, int32_t op, int choice) {
  state->dialogueUp = 1;
  state->dialogueTable = table;
  state->dialogueString = index;
  state->dialogueOp = op;
  state->dialogueHasChoice = choice;
  state->dialogueObject = -1;
  // A nonzero value already there is kept: after a Poke of 3, Open leaves 3, while 0 becomes 1.
  if (Ram(0x7E0129) == 0) Poke(0x7E0129, 1);
}

void QvTestTextBoxRig::Close() {
  state->dialogueUp = 0;
  Poke(0x7E0129, 0);
}

uint8_t QvTestTextBoxRig::Ram(uint32_t addr) const { return QvWramRead8(state->wram, addr); }
void QvTestTextBoxRig::Poke(uint32_t addr, uint8_t v) { QvWramWrite8(state->wram, addr, v); }
