/*
 * Builds a whole work-RAM image for the menu test out of a small description. The image starts as
 * a capture for the given location; party, character records, play time, gold and bag are then
 * written over it, so they win wherever both set a byte. The writers need a QvWram, hence the
 * detour through a temporary one.
 */
#include "tests/support/menu_test_capture.h"

#include <cstring>
#include <memory>

#include "field/party_routines.h"
#include "field/wram.h"
#include "tests/support/wram_capture_file.h"

void QvTestMenuMemberWrite(QvWram* w, int member, const QvTestMenuMember& m) {
  const uint32_t rec = QvCharRecordAddr(member);
  QvWramWrite16(w, rec + 0x03, m.hp);
  QvWramWrite16(w, rec + kQvTestHpMaxAt, m.hpMax);
  QvWramWrite16(w, rec + 0x3F, m.hpMax);  // the maximum the stats give, as the panels read it
  QvWramWrite16(w, rec + kQvTestMpAt, m.mp);
  QvWramWrite16(w, rec + kQvTestMpMaxAt, m.mpMax);
  QvWramWrite8(w, rec + 0x0B, m.pwr);
  QvWramWrite8(w, rec + 0x0D, m.spdByte);
  QvWramWrite8(w, rec + 0x11, m.mdef);
  QvWramWrite8(w, rec + 0x12, m.level);
  QvWramWrite8(w, rec + 0x29, m.weapon);
  QvWramWrite16(w, rec + 0x2B, m.next);
}

std::vector<uint8_t> QvTestMenuCaptureRam(const QvTestMenuCapture& c) {
  std::vector<uint8_t> ram = QvTestCaptureRam(c.location, 1, 0x0780, 0x0A00);
  // The work-RAM writers fill an image of their own, then it is copied out.
  std::unique_ptr<QvWram> img(new QvWram{});
  memcpy(img->bytes, ram.data(), ram.size() < sizeof img->bytes ? ram.size() : sizeof img->bytes);
  QvWram* w = img.get();
  // The description names three places; the other six are always empty.
  for (uint32_t i = 0; i < 9; i++) QvWramWrite8(w, 0x7E2980 + i, i < 3 ? c.party[i] : 0x80);
  for (int n = 0; n < 2; n++) QvTestMenuMemberWrite(w, n, c.members[n]);
  // The time is kept as single decimal digits, units first: 28 minutes are stored as 8, then 2.
  QvWramWrite8(w, 0x7E0402, uint8_t(c.minutes % 10));
  QvWramWrite8(w, 0x7E0403, uint8_t(c.minutes / 10));
  QvWramWrite8(w, 0x7E0404, uint8_t(c.hours % 10));
  QvWramWrite8(w, 0x7E0405, uint8_t(c.hours / 10));
  // Gold takes three bytes, lowest first: 400 is 0x000190 and is stored as 0x90, 0x01, 0x00.
  QvWramWrite8(w, 0x7E2C53, uint8_t(c.gold));
  QvWramWrite8(w, 0x7E2C54, uint8_t(c.gold >> 8));
  QvWramWrite8(w, 0x7E2C55, uint8_t(c.gold >> 16));
  // The limit of 256 keeps the ids from running into the counts, which begin 0x100 bytes later.
  for (size_t i = 0; i < c.bag.size() && i < 256; i++) {
    QvWramWrite8(w, 0x7E2400 + uint32_t(i), c.bag[i]);
    QvWramWrite8(w, 0x7E2500 + uint32_t(i), 1);
  }
  QvWramWrite8(w, 0x7F01DF, c.lock);
  ram.assign(img->bytes, img->bytes + sizeof img->bytes);
  return ram;
}
