// The process-wide ROM image: the user's verified dump, or the zero-filled
// image of the ROM-free runtime. Game code reads it only through the guarded
// readers of data/rom_view.h.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr long kQvRomDumpSize = 4194304;
inline constexpr long kQvRomCopierHeader = 512;
inline constexpr const char* kQvRomDefaultName = "Velmora_Lanthorn_USA_SNES.sfc";

struct QvRomImage {
  uint8_t* bytes;  // null while none is set
  int32_t len;
  int blank;       // the zero-filled image of the ROM-free runtime
};

// A pointer to the dump inside buf (512 bytes on when a copier header was
// dropped, *len then shrinks by 512), or null with the mismatch message.
uint8_t* QvRomCheck(uint8_t* buf, long* len, const char* name);
int QvRomLoad(const char* path);
int QvRomBlank();
const uint8_t* QvRomImageGet(int32_t* len);
// The process-wide record (for the blank flag and the census's guarded copy).
const QvRomImage* QvRomImageRecord();
const uint8_t* QvRomGetOrLoad(int32_t* len);
// The verified dump; ends the process with code 1 when none can be found.
const uint8_t* QvRomGet(int32_t* len);
const uint8_t* QvRomVerify(const char* path, int32_t* len);
void QvRomViewSet(const uint8_t* image, int32_t len);
int QvRomMemPatch(uint8_t* image, int32_t len);
// The patch with its text given ("at=bytes" or "at|=bytes", items split by
// commas): QvRomMemPatch runs it on the switch's value. Bytes changed, or 0
// for a null or empty text.
int QvRomMemPatchText(uint8_t* image, int32_t len, const char* text);
// FIPS 180 SHA-1 as 40 lower-case hex digits and a terminating zero.
void QvSha1Hex(const void* bytes, size_t len, char out[41]);

// The digest of the supported dump (a build setting).
const char* QvRomExpectedDigest();
// Test-only: a digest for synthetic images (null restores the build's), and a
// reset of the process-wide image, the verified copy, the private copy and the
// remembered path (leaks what they held, as the process would).
void QvRomTestDigestSet(const char* hex40);
void QvRomTestReset();
// Test-only: bytes (kept by the caller, any length, null for none) as the
// program-wide image, unchecked; for the readers' tests of short images.
void QvRomTestImageSet(const uint8_t* bytes, int32_t len);
