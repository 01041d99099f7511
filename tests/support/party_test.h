// The set-up the party rules' tests share: a zeroed work-RAM image, the
// pack's made-up party tables for the test's scope, every menu service slot
// empty (the built rules answer) and the menu-only item gate closed.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "field/wram.h"
#include "menu/menu_gates.h"
#include "menu/menu_services.h"
#include "menu/party_records.h"
#include "support/party_fixture.h"

struct QvTestPartyTest : testing::Test {
  std::unique_ptr<QvWram> img{new QvWram{}};
  QvWram* w = img.get();
  QvTestPartyTables tables;
  void SetUp() override {
    QvMenuServicesTestReset();
    QvMenuItemGateTestReset();
  }
  void TearDown() override { QvMenuItemGateTestReset(); }
  // Bag slot s: its item id and its count.
  uint8_t Id(int32_t s) const { return QvWramRead8(w, kQvBagIds + uint32_t(s)); }
  uint8_t Count(int32_t s) const { return QvWramRead8(w, kQvBagCounts + uint32_t(s)); }
};
