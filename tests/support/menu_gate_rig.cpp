/*
 * Sets up a run record on which the menu gates can be called directly, with picture buffers that
 * the rig owns. The constructor wires the buffers and starting values, a test changes the pad or
 * work RAM, and Gates runs the gates once.
 */
#include "support/menu_gate_rig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "field/field_state.h"
#include "field/wram.h"
#include "menu/menu_services.h"
#include "run/menu_gates.h"
#include "run/menu_shell.h"

void QvTestMenuGateReset() {
  QvTestTextBoxReset();
  QvRunMenuGatesTestReset();
  QvMenuServicesTestReset();
}

QvTestMenuGateRig::QvTestMenuGateRig()
    : run(base.run.get()),
      loop(base.loop),
      w(base.state->wram),
      savedField(kQvMenuPictureBytes),
      savedMenu(kQvMenuPictureBytes),
      frame(kQvMenuPictureBytes) {
  // The bytes go 3, 10, 17 and so on modulo 256, so neighbours differ and a shifted copy shows.
  for (size_t i = 0; i < frame.size(); i++) frame[i] = uint8_t(i * 7 + 3);
  QvMenuShellReset(&run->menu, savedField.data(), savedMenu.data());
  run->menuSavedPicture = savedField.data();
  run->menuPicture = savedMenu.data();
  run->frameRgb = frame.data();
  run->running = 1;
  run->frame = 100;
  run->brightness = 15;
  base.state->controlFlag = 1;
  base.state->brightness = 15;
}

// frame is destroyed before base, so the run record must drop its address first.
QvTestMenuGateRig::~QvTestMenuGateRig() { run->frameRgb = nullptr; }

void QvTestMenuGateRig::Overworld() {
  run->field = nullptr;
  run->overworld = 1;
  // Without this switch, Ram and Poke would go on using the field's image.
  w = QvWramGet();
  memset(w->bytes, 0, sizeof w->bytes);
}

uint8_t QvTestMenuGateRig::Ram(uint32_t addr) const { return QvWramRead8(w, addr); }
void QvTestMenuGateRig::Poke(uint32_t addr, uint8_t v) { QvWramWrite8(w, addr, v); }

std::vector<std::string> QvTestMenuGateRig::Gates() {
  testing::internal::CaptureStdout();
  QvRunMenuGates(run, &loop);
  std::istringstream in(testing::internal::GetCapturedStdout());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void QvTestMenuGateRig::CloseMenu() {
  run->menu.state = kQvMenuClosed;
  run->menu.shop = run->menu.savePoint = run->menu.naming = run->menu.loadScreen = 0;
  run->menu.exchangeKind = 0;
  loop.menuFadeHold = loop.menuFadeInHold = loop.menuFadeOutHold = 0;
}
