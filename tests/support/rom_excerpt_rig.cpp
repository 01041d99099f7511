/*
 * Adopts a heap copy of the test container's bytes and serves its excerpts until destruction, with
 * ok_ staying 0 when allocation or adoption fails.
 */
#include "support/rom_excerpt_rig.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/rom_image.h"
#include "data/rom_view.h"

QvTestRomExcerpts::QvTestRomExcerpts(const QvTestContainer& tc) {
  const std::vector<uint8_t> bytes = QvTestContainerBytes(tc);
  uint8_t* image = static_cast<uint8_t*>(malloc(bytes.size()));
  if (!image) return;
  memcpy(image, bytes.data(), bytes.size());
  if (QvAssetAdopt(&container_, image, int32_t(bytes.size())) != 1) return;
  QvRomExcerptsLoad(&container_);
  QvRomTestReset();
  ok_ = QvRomBlank() == 1 ? 1 : 0;
}

QvTestRomExcerpts::~QvTestRomExcerpts() {
  // Detach the readers before the container they answer from is closed.
  QvRomExcerptsLoad(nullptr);
  QvAssetClose(&container_);
  QvRomTestReset();
  QvRomViewTestReset();
}
