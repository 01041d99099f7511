// Data folders for the launcher gate's tests: a container whose readiness
// parts (ROM excerpts, table pack inside it, data stamp) each can be left out
// or made wrong, and a writer of files into a folder. Nothing in them comes
// from the game.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct QvTestDataContainer {
  bool excerpts = true;  // a kind-37 ROM excerpt
  bool pack = true;      // the table pack inside the container
  bool packOk = true;    // false: a fingerprint this build rejects
  bool packWhole = true; // false: a header of this build over a pack cut short (its string pool unterminated)
  bool stamp = true;     // the data stamp record
  bool stampOk = true;   // false: another build's stamp
};

std::vector<uint8_t> QvTestDataContainerBytes(const QvTestDataContainer& d);
// A "qv_tables.dat" of its own (ok false: another build's fingerprint).
std::vector<uint8_t> QvTestDataTablesBytes(bool ok);
// Writes folder + "/" + name with the given text; returns the path.
std::string QvTestFolderFile(const std::string& folder, const char* name, const std::string& text);
