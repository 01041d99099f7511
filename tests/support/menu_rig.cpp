/*
 * Runs menu steps one input frame at a time over a run record and the shared work RAM, and
 * collects the sound lines they print. The constructor zeroes that RAM, so a party or bag has to
 * be placed after the rig is built. Step fills the pad, runs the step with standard output
 * captured and then latches the pad; Hold repeats this and joins the lines.
 */
#include "tests/support/menu_rig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "audio/sound_mailbox.h"
#include "field/wram.h"
#include "menu/menu_services.h"

QvTestMenuRig::QvTestMenuRig() : savedField(kQvMenuPictureBytes), savedMenu(kQvMenuPictureBytes) {
  run.reset(new QvRun{});
  w = QvWramGet();
  memset(w->bytes, 0, sizeof w->bytes);
  QvMenuShellReset(&run->menu, savedField.data(), savedMenu.data());
  // The run keeps plain pointers into the rig's two picture vectors, so neither may be resized
  // while the run is in use.
  run->menuSavedPicture = savedField.data();
  run->menuPicture = savedMenu.data();
  QvMenuServicesTestReset();
  QvSoundMailboxTestReset();
}

QvTestMenuRig::~QvTestMenuRig() {
  QvMenuServicesTestReset();
  QvSoundMailboxTestReset();
}

void QvTestMenuRig::Party(std::initializer_list<uint8_t> entries) {
  int n = 0;
  // All nine places are emptied first, so a shorter party leaves no entry of an earlier call
  // behind.
  for (int i = 0; i < 9; i++) QvWramWrite8(w, 0x7E2980 + uint32_t(i), 0x80);
  for (uint8_t e : entries) {
    if (n < 9) QvWramWrite8(w, 0x7E2980 + uint32_t(n), e);
    n++;
  }
  QvWramWrite8(w, 0x7E0085, uint8_t(n));
}

void QvTestMenuRig::Bag(int slot, uint8_t id, uint8_t count) {
  QvWramWrite8(w, 0x7E2400 + uint32_t(slot), id);
  QvWramWrite8(w, 0x7E2500 + uint32_t(slot), count);
}

void QvTestMenuRig::Pad(uint16_t pad) { QvMenuPadFill(&run->menu.pad, pad, 0, &run->menu.confirmSuppress); }

static std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("menusfx-", 0) == 0) out.push_back(line);
  return out;
}

std::vector<std::string> QvTestMenuRig::Step(void (*step)(QvRun*), uint16_t pad) {
  Pad(pad);
  // Google Test allows one open capture of standard output at a time, so Step cannot be called
  // inside a test's own capture.
  testing::internal::CaptureStdout();
  step(run.get());
  printed = testing::internal::GetCapturedStdout();
  QvMenuPadLatch(&run->menu.pad);
  return Lines(printed);
}

std::vector<std::string> QvTestMenuRig::Hold(void (*step)(QvRun*), uint16_t pad, int frames) {
  std::vector<std::string> all;
  for (int i = 0; i < frames; i++) {
    std::vector<std::string> one = Step(step, pad);
    all.insert(all.end(), one.begin(), one.end());
  }
  return all;
}

// The searches start at the arrow, so a tag that contains "id=" cannot be mistaken for the field.
// "menusfx-menu: item-cursor -> cmd=18 id=00" becomes "item-cursor 18:00 posted"; a missing field
// shows as "?".
std::string QvTestMenuSound(const std::string& line) {
  const std::string head = "menusfx-menu: ";
  if (line.rfind(head, 0) != 0) return line;
  const size_t arrow = line.find(" -> ");
  if (arrow == std::string::npos) return line;
  const std::string tag = line.substr(head.size(), arrow - head.size());
  if (line.find("SILENT", arrow) != std::string::npos) return tag + " silent";
  const size_t cmd = line.find("cmd=", arrow), id = line.find("id=", arrow);
  const std::string what = (cmd == std::string::npos ? std::string("?") : line.substr(cmd + 4, 2)) + ":" +
                           (id == std::string::npos ? std::string("?") : line.substr(id + 3, 2));
  if (line.find("THROTTLED", arrow) != std::string::npos) return tag + " " + what + " THROTTLED";
  return tag + " " + what + " posted";
}
