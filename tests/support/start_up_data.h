// Data for whole start-ups of the program: the standard synthetic location's
// asset container with the table pack inside it, optionally with the
// location's ROM bytes as ROM excerpts (a ROM-free container). Nothing in it
// comes from the game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/synthetic_location.h"

struct QvTestStartData {
  bool tables = true;         // the table pack inside the container
  bool romExcerpts = true;    // the location's ROM bytes as excerpts (kind 37)
  bool stamp = false;         // this build's data stamp record (kind 38)
  QvTestFieldLocation loc = QvTestFieldLocationStandard();
};

// The container's bytes.
std::vector<uint8_t> QvTestStartContainer(const QvTestStartData& d);
// The runs of non-zero bytes of a ROM image (gaps under 64 bytes joined) as
// kind-37 excerpts.
void QvTestRomExcerptsAdd(QvTestContainer& c, const QvTestRom& rom);
