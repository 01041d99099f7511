/*
 * Checks what QvLauncherSetupWindow answers when it can show no window: 0 for a null call or one
 * without a folder, -1 when the window cannot be made.
 */
#include "run/setup_window_slot.h"

#include <gtest/gtest.h>

#include "support/temp_files.h"

namespace {

int g_readyCalls = 0;
int CountingReady(const char*) {
  g_readyCalls++;
  return 1;
}

TEST(SetupWindowSlot, WithoutAFolderTheAnswerIsNotPlayAndWithoutAWindowItIsNone) {
  EXPECT_EQ(QvLauncherSetupWindow(nullptr), 0);
  QvLauncherSetupCall noFolder{nullptr, nullptr, CountingReady};
  EXPECT_EQ(QvLauncherSetupWindow(&noFolder), 0);
  // SDL has no driver of this name, so video fails to start even on a desktop.
  QvTestEnv driver("SDL_VIDEODRIVER", "qv-no-such-driver");
  QvTestDir dir;
  QvLauncherFolder folder{};
  snprintf(folder.folder, sizeof folder.folder, "%s/", dir.path.c_str());
  QvLauncherSetupCall call{&folder, nullptr, CountingReady};
  EXPECT_EQ(QvLauncherSetupWindow(&call), -1);
  // No window was made, so the data was never asked about.
  EXPECT_EQ(g_readyCalls, 0);
}

}  // namespace
