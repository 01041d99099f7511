/*
 * Puts shared menu and loader state into a known condition for one test and undoes it on
 * destruction. The constructor keeps the party names, points the context at the rig's own save
 * image and fills the global title tables. Because those tables are global, two live rigs would
 * overwrite each other.
 */
#include "support/save_screen_rig.h"

#include <cstring>

#include "data/table_registry.h"
#include "field/field_state.h"
#include "menu/menu_chrome_state.h"
#include "menu/menu_save_screen.h"

// Entries are 8 bytes apart and hold the pointer, not the text, so the string must outlive the
// table's use.
static void PointerPut(uint8_t* table, int32_t k, const char* text) { memcpy(table + 8 * k, &text, sizeof text); }

QvTestSaveScreenRig::QvTestSaveScreenRig() {
  for (int32_t n = 0; n < 8; n++) names[n] = QvFieldPartyName(n);
  c.sram = sram.data();
  c.sramSize = int32_t(sram.size());
  memset(qvLoaderChapter, 0, sizeof qvLoaderChapter);
  memset(qvLoaderChapThr, 0, sizeof qvLoaderChapThr);
  memset(qvLoaderEra, 0, sizeof qvLoaderEra);
  memset(qvLoaderEraOf, 0, sizeof qvLoaderEraOf);
  for (int32_t k = 0; k < 26; k++) PointerPut(qvLoaderChapter, k, kQvTestChapter);
  PointerPut(qvLoaderChapter, 26, kQvTestEmptySlot);
  PointerPut(qvLoaderEra, 0, kQvTestEra);
  for (int32_t k = 1; k < 26; k++) qvLoaderChapThr[k] = 0xFF;  // every progress reads title 0
  QvMenuChromeTestReset();
  QvMenuSaveScreenTestReset();
}

QvTestSaveScreenRig::~QvTestSaveScreenRig() {
  memset(qvLoaderChapter, 0, sizeof qvLoaderChapter);
  memset(qvLoaderEra, 0, sizeof qvLoaderEra);
  memset(qvLoaderChapThr, 0, sizeof qvLoaderChapThr);
  QvMenuChromeTestReset();
  QvMenuSaveScreenTestReset();
  for (int32_t n = 0; n < 8; n++) QvFieldPartyNameSet(n, names[n].c_str());
}

void QvTestSaveScreenRig::SlotPut(std::vector<uint8_t>* image, int32_t slot, const QvTestSaveSlot& s,
                                  const uint8_t party[3], const Member* records) {
  QvTestSramSlotPut(image, slot, s);
  // Slots are 0xA00 bytes apart, so slot 2 starts at 0x1400.
  uint8_t* base = image->data() + 0xA00 * slot;
  for (int32_t p = 0; p < 3; p++) base[0x580 + p] = party[p];
  for (int32_t m = 0; m < 7 && records; m++) {
    // Member 2's record is at 0x200 + 160 = 0x2A0 in the slot; null records skips this loop.
    uint8_t* r = base + 0x200 + 80 * m;
    r[0x12] = uint8_t(records[m].level);
    r[0x03] = uint8_t(records[m].hp), r[0x04] = uint8_t(records[m].hp >> 8);
    r[0x07] = uint8_t(records[m].mp), r[0x08] = uint8_t(records[m].mp >> 8);
  }
  // Summed only after the party and member bytes have changed.
  const uint16_t sum = QvTestSramSum(base);
  (*image)[0x1FF0 + 2 * slot] = uint8_t(sum);
  (*image)[0x1FF1 + 2 * slot] = uint8_t(sum >> 8);
}
