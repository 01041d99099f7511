// The naming screen's pictures from an arbitrary container: the portraits
// (kind 22), the letter cursor and the arrow (kind 23), the background (kind
// 25), the overlay (kind 26) and the window picture the fallback panels
// stretch (kind 19), taken as start-up takes them and drawn as the screen is,
// for the member, name position, cursor and brightness the input asks for,
// then for the next member.
// Every picture must stay inside its record and every pixel inside the frame
// (a heap block of exactly its size).
//
// Input: u8 member (bits 0-2), overlay (bit 3), name position (bits 4-6);
// u8 cursor row (bits 0-3) and column (bits 4-7); u8 brightness (mod 17);
// then the container's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "data/asset_container.h"
#include "fuzz/container_input.h"
#include "render/naming_screen.h"
#include "render/text_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QvAssetContainer c;
  if (!QvFuzzContainerAdopt(&c, data, size, 3)) return 0;

  QvTextNamingTestReset();
  QvTextAssetsLoad(&c);
  QvTextNamingAssetsLoad(&c);
  uint8_t* frame = static_cast<uint8_t*>(malloc(size_t(kQvNamingFrameBytes)));
  if (!frame) abort();
  static const uint8_t kName[kQvNamingNameLength] = {'L', 'e', 0, ' ', 'z'};
  const int32_t member = data[0] & 7, overlay = (data[0] >> 3) & 1, position = (data[0] >> 4) & 7;
  const int32_t row = data[1] & 15, column = data[1] >> 4, brightness = data[2] % 17;
  QvTextNamingScreenDraw(frame, member, kName, position, row, column, brightness, overlay);
  // The next member without a name, at full brightness, the overlay flag
  // turned.
  QvTextNamingScreenDraw(frame, (member + 1) % kQvNamingMembers, nullptr, 0, 0, 0, 16, !overlay);
  free(frame);

  QvTextNamingAssetsLoad(nullptr);
  QvTextAssetsLoad(nullptr);
  QvAssetClose(&c);
  return 0;
}
