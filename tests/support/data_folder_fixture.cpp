/*
 * Assembles container bytes part by part from a set of switches, and makes standalone table files
 * from the same pack builder, so both kinds of file go wrong in the same way.
 */
#include "support/data_folder_fixture.h"

#include <fstream>

#include "data/asset_container.h"
#include "support/container_writer.h"
#include "support/table_pack_writer.h"

static QvTestTablePack Pack(bool ok, bool whole = true) {
  QvTestTablePack p = QvTestTablePackMake();
  // One flipped bit is enough to make the fingerprint differ from the valid one.
  if (!ok) p.fingerprint ^= 1;
  // The added byte follows the last terminator, so the pool ends inside a string while the
  // fingerprint stays valid.
  if (!whole) p.pool.push_back('x');
  return p;
}

std::vector<uint8_t> QvTestDataContainerBytes(const QvTestDataContainer& d) {
  QvTestContainer c;
  if (d.stamp) QvTestContainerAdd(c, kQvAssetDataStamp, 0, QvTestStampBytes(QvAssetDataStamp() ^ (d.stampOk ? 0 : 1)));
  if (d.excerpts) QvTestContainerAdd(c, kQvAssetRomExcerpt, 0x8000, {0x78, 0x18, 0xFB});
  if (d.pack) QvTestTablePackAddTo(c, Pack(d.packOk, d.packWhole));
  return QvTestContainerBytes(c);
}

std::vector<uint8_t> QvTestDataTablesBytes(bool ok) { return QvTestTablePackFile(Pack(ok)); }

std::string QvTestFolderFile(const std::string& folder, const char* name, const std::string& text) {
  std::string path = folder + "/" + name;
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
  return path;
}
