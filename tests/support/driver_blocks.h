// Synthetic sound drivers of six upload blocks, as container records (kind 28:
// u16 destination, bytes) or as ROM bank $C7 (offset and destination tables at
// 0x70010 and 0x7001C, each block a u16 length and its bytes), and a held
// container to give a host. Nothing in them comes from the game.
#pragma once

#include <cstdint>
#include <vector>

#include "data/asset_container.h"
#include "support/apu_upload.h"
#include "support/container_writer.h"

// Block 0 at $0400: sets port 3 to 1 (the answer), then echoes port 0 for
// ever. Blocks 1-5: three bytes at $0600, one byte each at $0700-$0703.
inline constexpr uint16_t kQvTestDriverEntry = 0x0400;
std::vector<QvTestApuBlock> QvTestEchoDriver();

void QvTestAddDriverBlocks(QvTestContainer& c, const std::vector<QvTestApuBlock>& blocks);
// A zeroed ROM image of romSize bytes holding the blocks in bank $C7.
std::vector<uint8_t> QvTestDriverRom(const std::vector<QvTestApuBlock>& blocks, size_t romSize);

// A container adopted from the writer's bytes; closed with the holder.
struct QvTestHeldContainer {
  QvAssetContainer c{};
  explicit QvTestHeldContainer(const QvTestContainer& tc);
  ~QvTestHeldContainer();
  QvTestHeldContainer(const QvTestHeldContainer&) = delete;
  QvTestHeldContainer& operator=(const QvTestHeldContainer&) = delete;
};
