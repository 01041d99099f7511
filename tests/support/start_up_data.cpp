/*
 * Turns a synthetic location into container bytes, adding the optional records in a fixed order:
 * excerpts, table pack, stamp.
 */
#include "support/start_up_data.h"

#include "data/asset_container.h"
#include "support/table_pack_writer.h"

void QvTestRomExcerptsAdd(QvTestContainer& c, const QvTestRom& rom) {
  const size_t n = rom.size();
  size_t k = 0;
  while (k < n) {
    while (k < n && rom[k] == 0) k++;
    if (k >= n) break;
    size_t start = k, end = k;
    // Extend over non-zero bytes and short zero gaps.
    while (end < n) {
      // z looks ahead while end stays just past the last non-zero byte, so no excerpt ends in
      // zeros. Bytes 5 0 0 7 followed only by zeros give one excerpt of four bytes; 64 zeros are
      // still bridged, 65 are not.
      size_t z = end;
      while (z < n && rom[z] == 0 && z - end < 64) z++;
      if (z >= n || rom[z] == 0) break;
      end = z + 1;
    }
    QvTestContainerAdd(c, kQvAssetRomExcerpt, uint32_t(start),
                       std::vector<uint8_t>(rom.begin() + long(start), rom.begin() + long(end)));
    k = end;
  }
}

std::vector<uint8_t> QvTestStartContainer(const QvTestStartData& d) {
  QvTestContainer c = QvTestFieldLocationContainer(d.loc);
  if (d.romExcerpts) QvTestRomExcerptsAdd(c, QvTestFieldLocationRom(d.loc));
  if (d.tables) QvTestTablePackAddTo(c, QvTestTablePackMake());
  if (d.stamp) QvTestContainerAdd(c, kQvAssetDataStamp, 0, QvTestStampBytes(QvAssetDataStamp()));
  return QvTestContainerBytes(c);
}
