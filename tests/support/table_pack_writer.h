// Writes table packs for tests: QvTestTablePackMake gives a complete pack that
// this build accepts, built from the table registry, as editable fields;
// tests break one field and write the pack as a "qv_tables.dat"-style
// container of its own or inside an asset container.
//
// Chosen contents: every table's data byte j is QvTestTableByte(t, j) (t the
// table's registry index), except its pointer fields, which hold the pool
// offset of QvTestPackString(name, k) for pointer k; constants carry their
// build values, variables QvTestDefineValue(i).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/container_writer.h"

struct QvTestPackTable {
  std::string name;
  uint32_t index;                  // directory index of its kind-65 record
  uint32_t size;                   // the data size field as written
  uint64_t hash;                   // the layout hash as written
  std::vector<uint32_t> pointers;  // offsets of the pointer fields, as written
  std::vector<uint8_t> data;       // the data bytes, as written
  int resize = 0;                  // zero bytes added (> 0) or bytes cut (< 0) at the record's end
  bool omit = false;               // leave the record out
};

struct QvTestPackDefine {
  std::string name;
  int64_t value;
};

struct QvTestTablePack {
  // Header (kind 64).
  char magic[4] = {'Q', 'V', 'T', 'B'};
  uint32_t format;
  uint32_t pointer_size;
  uint32_t byte_order;
  uint32_t table_count;
  uint32_t define_count;
  uint64_t fingerprint;
  int header_resize = 0;  // as for a table record
  bool omit_header = false;
  // String pool (kind 66).
  std::vector<uint8_t> pool;
  bool omit_pool = false;
  // Tables (kind 65), in registry order.
  std::vector<QvTestPackTable> tables;
  // #define list (kind 67).
  uint32_t define_list_count;
  std::vector<QvTestPackDefine> defines;  // in pack order
  int define_list_resize = 0;             // as for a table record
  bool omit_defines = false;
};

// A complete pack that this build accepts (with the fingerprint it expects now).
QvTestTablePack QvTestTablePackMake();

// The chosen contents.
uint8_t QvTestTableByte(size_t table, size_t j);
std::string QvTestPackString(const std::string& table, size_t k);
int64_t QvTestDefineValue(size_t define);

// The table or #define of that name in the pack (null when absent).
QvTestPackTable* QvTestPackTableFind(QvTestTablePack& p, const char* name);
QvTestPackDefine* QvTestPackDefineFind(QvTestTablePack& p, const char* name);
// Writes a u64 into a table's data (a pointer field's pool offset).
void QvTestPackTableSet64(QvTestPackTable& t, size_t off, uint64_t v);
// Adds a string (with its terminator) to the pool; returns its offset.
uint64_t QvTestPackPoolAdd(QvTestTablePack& p, const std::string& s);

// The record bytes of each kind.
std::vector<uint8_t> QvTestPackHeaderBytes(const QvTestTablePack& p);
std::vector<uint8_t> QvTestPackTableBytes(const QvTestPackTable& t);
std::vector<uint8_t> QvTestPackDefineBytes(const QvTestTablePack& p);

// Adds the pack's records (kinds 64-67) to a container.
void QvTestTablePackAddTo(QvTestContainer& c, const QvTestTablePack& p);
// A container holding only the pack ("qv_tables.dat").
std::vector<uint8_t> QvTestTablePackFile(const QvTestTablePack& p);
// An asset container: a few other payloads, then the pack.
std::vector<uint8_t> QvTestTablePackInAssets(const QvTestTablePack& p);
