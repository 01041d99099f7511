// The member sprites as the menu picture drives them: set up on the opening
// frame, marked by the form screen's cursor and animated once a picture.
#include <gtest/gtest.h>

#include <vector>

#include "field/wram.h"
#include "menu/menu_draw.h"
#include "menu/menu_sprites.h"
#include "run/menu_picture.h"
#include "run/run_record.h"
#include "support/menu_rig.h"
#include "support/temp_files.h"

namespace {

TEST(MenuSpritesRun, TheFormScreensCursorMemberPlaysItsSequenceFrameByFrame) {
  QvTestMenuRig rig;
  QvMenuPictureTestReset();
  QvMenuDrawTestReset();
  QvMenuSpritesTestReset();
  QvTestEnv screen("QV_MENUSCREEN", "5"), slot("QV_FORMSLOT", "0");
  rig.Party({1, 0, 2});
  // Member 1's sheet: standing in pose 3; sequence 1 poses 5 and 6, a frame each.
  const std::vector<uint8_t> sheet = {2, 1, 0, 3, 0, 0, 1, 2, 0, 5, 0, 0, 1, 0, 6, 0, 0, 1};
  rig.run->partyAnim[1] = sheet.data();
  rig.run->partyAnimSize[1] = uint32_t(sheet.size());
  std::vector<uint8_t> frame(kQvMenuPictureBytes, 0);
  std::vector<int32_t> poses;
  rig.run->menu.fade = 1;  // the opening frame sets the sprites up
  QvMenuPictureDraw(rig.run.get(), frame.data());
  poses.push_back(QvMenuSpriteFrame(nullptr, 1));
  rig.run->menu.fade = 5;
  for (int i = 0; i < 3; i++) {
    QvMenuPictureDraw(rig.run.get(), frame.data());
    poses.push_back(QvMenuSpriteFrame(nullptr, 1));
  }
  EXPECT_EQ(poses, (std::vector<int32_t>{5, 6, 5, 6}));
  EXPECT_EQ(QvMenuSpriteStateGet()->records[1].wanted, 1);
  EXPECT_EQ(QvMenuSpriteFrame(nullptr, 0), 0);  // member 0 has no sheet
  QvMenuPictureTestReset();
  QvMenuSpritesTestReset();
}

}  // namespace
