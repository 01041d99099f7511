#include "host/video_driver.h"

#include <cstring>

int QvVideoDriverShowsNothing(const char* driver) {
  // SDL falls back to "offscreen" when no display answers: its window is as
  // invisible as the one of "dummy", which is only ever chosen by name.
  return !driver || strcmp(driver, "dummy") == 0 || strcmp(driver, "offscreen") == 0;
}
