// A ROM-free run's excerpts for one test: the container written by the test
// is adopted, its excerpts become what the guarded ROM readers answer, and
// the ROM image is left blank; the end of the scope takes them away again.
#pragma once

#include "data/asset_container.h"
#include "support/container_writer.h"

class QvTestRomExcerpts {
 public:
  explicit QvTestRomExcerpts(const QvTestContainer& tc);
  ~QvTestRomExcerpts();
  QvTestRomExcerpts(const QvTestRomExcerpts&) = delete;
  QvTestRomExcerpts& operator=(const QvTestRomExcerpts&) = delete;
  // 1 when the container opened and the ROM image is blank.
  int ok() const { return ok_; }

 private:
  QvAssetContainer container_{};
  int ok_ = 0;
};
