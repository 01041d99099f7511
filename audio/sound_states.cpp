/*
 * Saves and loads the host's sound state as one file whose first four bytes pick the path. Saving
 * writes the machine's image as it is while the machine is active, and otherwise runs the
 * reference APU through a QvStateBuf behind an eight-byte header. Loading reads the header and
 * passes the open file to the matching branch; a successful load clears the carry, the mute flag
 * and the FIFO, so nothing owed from before carries over. Adopting another APU uses no file but
 * ends in the same reset.
 */
#include "audio/sound_states.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/audio_host.h"
#include "audio/snd_lockstep.h"
#include "audio/snes_apu.h"
#include "audio/snes_dsp.h"
#include "audio/snes_spc.h"
#include "audio/sound_captures.h"
#include "audio/sound_machine.h"
#include "audio/state_buf.h"
#include "base/le.h"
#include "base/note.h"

// snprintf returns the length it wanted, so a result of size or more means the name was cut, and
// out is emptied rather than left naming another file. "a.st" becomes 8 characters and needs 9
// bytes: with size 8 it fails.
int QvAudioStateCompanion(const char* statePath, char* out, size_t size) {
  if (!out || size == 0) return 0;
  out[0] = 0;
  if (!statePath) return 0;
  const int n = snprintf(out, size, "%s.apu", statePath);
  if (n < 0 || size_t(n) >= size) {
    out[0] = 0;
    return 0;
  }
  return 1;
}

// 1 when every byte went out and the file closed cleanly.
static int WriteWhole(const char* path, const uint8_t* head, size_t headLen, const uint8_t* body, size_t bodyLen) {
  FILE* f = fopen(path, "wb");
  if (!f) return 0;
  int ok = fwrite(head, 1, headLen, f) == headLen;
  if (ok && bodyLen) ok = fwrite(body, 1, bodyLen, f) == bodyLen;
  // Buffered bytes may reach the disk only at the close, so its result counts as much as the
  // writes.
  if (fclose(f) != 0) ok = 0;
  return ok;
}

int QvAudioSaveState(QvAudioHost* host, const char* path) {
  if (!host || !path || !host->reference) return 0;
  if (QvAudioMachineActive(host)) {
    uint8_t* image = nullptr;
    size_t size = 0;
    // The machine allocates the image and this function frees it. It carries its own tag, so no
    // header is put before it.
    if (!QvSoundMachineSave(host->machine, &image, &size)) return 0;
    const int ok = WriteWhole(path, image, size, nullptr, 0);
    free(image);
    return ok;
  }
  QvStateBuf* b = QvStateBufNew(1, nullptr, 0);
  if (!b) return 0;
  QvSnesApuState(host->reference, b);
  uint8_t head[kQvApuHeaderSize] = {'Q', 'V', 'A', 'P'};
  // The payload length is known only once QvSnesApuState has filled the buffer, so the size goes
  // in afterwards: 66264 is 0x102D8 and is stored as D8 02 01 00.
  QvPutLe32(head + 4, uint32_t(b->position));
  const int ok = WriteWhole(path, head, sizeof head, b->bytes, size_t(b->position));
  QvStateBufFree(b);
  return ok;
}

// The host after a reference state was taken: uploaded, nothing owed, the
// FIFO empty, and the machine (when there is one) to join again.
static void AfterReferenceTaken(QvAudioHost* h) {
  h->uploaded = 1;
  h->carry = 0;
  h->frameMuted = 0;
  QvAudioFifoReset(h);
  // In side mode 1 the reference stands in until LoadMachineState takes a machine image and clears
  // the flag.
  if (h->sideMode == 1 && h->machine) h->referenceStandsIn = 1;
  else if (h->sideMode == 2 && h->machine) QvSndLockstepRejoin(h->reference);
}

// The whole file, or null.
static uint8_t* ReadRest(FILE* f, size_t* size) {
  // The caller has already consumed the header bytes; going back to the start hands the machine
  // its image with the tag included.
  if (fseek(f, 0, SEEK_END) != 0) return nullptr;
  const long end = ftell(f);
  if (end < 0 || fseek(f, 0, SEEK_SET) != 0) return nullptr;
  // An empty file still asks for one byte, so null means only failure.
  uint8_t* bytes = static_cast<uint8_t*>(malloc(end > 0 ? size_t(end) : 1));
  if (!bytes) return nullptr;
  if (fread(bytes, 1, size_t(end), f) != size_t(end)) {
    free(bytes);
    return nullptr;
  }
  *size = size_t(end);
  return bytes;
}

// No machine, another side mode, an unreadable file and a refused image all end in the same note
// and 0.
static int LoadMachineState(QvAudioHost* h, FILE* f, const char* path) {
  int result = 0;
  if (h->machine && h->sideMode == 1) {
    size_t size = 0;
    uint8_t* image = ReadRest(f, &size);
    if (image) {
      QvAudioFifoReset(h);
      result = QvSoundMachineLoad(h->machine, image, size);
      free(image);
    }
    if (result) {
      h->uploaded = 1;
      h->referenceStandsIn = 0;
      h->carry = 0;
      h->frameMuted = 0;
      QvAudioFifoReset(h);
      return result;
    }
  }
  QvNote("[loadstate] %s: a sound machine state, this SPC cannot take it\n", path);
  return 0;
}

static int LoadApuState(QvAudioHost* h, FILE* f, uint32_t size) {
  // Only the whole state is taken: a short payload would load its tail as
  // zeros and still report success.
  if (size != kQvApuStateSize) return 0;
  uint8_t* payload = static_cast<uint8_t*>(malloc(size));
  if (!payload) return 0;
  if (fread(payload, 1, size, f) != size) {
    free(payload);
    return 0;
  }
  // The buffer keeps its own copy, so the payload can be freed before the state is read.
  QvStateBuf* b = QvStateBufNew(0, payload, int32_t(size));
  free(payload);
  if (!b) return 0;
  QvSnesApuState(h->reference, b);
  QvStateBufFree(b);
  QvAudioMixerStart(h->reference);
  AfterReferenceTaken(h);
  return 1;
}

int QvAudioLoadState(QvAudioHost* host, const char* path) {
  if (!host || !host->reference || !path) return 0;
  FILE* f = fopen(path, "rb");
  if (!f) return 0;
  uint8_t head[kQvApuHeaderSize];
  const size_t got = fread(head, 1, sizeof head, f);
  int result = 0;
  // Four bytes are enough here because ReadRest starts over; the other tag needs the whole header
  // for its size field.
  if (got >= 4 && memcmp(head, "QVSM", 4) == 0) {
    result = LoadMachineState(host, f, path);
  } else if (got == sizeof head && memcmp(head, "QVAP", 4) == 0) {
    const uint32_t size = QvLe32(head + 4);
    if (size >= 1 && size <= kQvApuPayloadMax) result = LoadApuState(host, f, size);
  }
  fclose(f);
  return result;
}

void QvAudioAdoptApu(QvAudioHost* host, const QvSnesApu* other) {
  if (!host || !other || !host->reference) return;
  QvSnesApu* apu = host->reference;
  // Adopting itself is a no-op, and both sides need a processor and a DSP because their contents
  // are copied through these pointers.
  if (apu == other || !apu->processor || !apu->dsp || !other->processor || !other->dsp) return;
  memcpy(apu->ram, other->ram, sizeof apu->ram);
  apu->romMapped = other->romMapped;
  apu->dspAddress = other->dspAddress;
  apu->cycles = other->cycles;
  memcpy(apu->inputs, other->inputs, sizeof apu->inputs);
  memcpy(apu->outputs, other->outputs, sizeof apu->outputs);
  memcpy(apu->timers, other->timers, sizeof apu->timers);
  // The registers only: the bus callbacks and their owner stay the host's.
  QvSnesSpc* spc = apu->processor;
  const QvSnesSpc keep = *spc;
  *spc = *other->processor;
  // The struct copy brought the other processor's pointers along; without these four lines this
  // one would work on the other APU's bus.
  spc->owner = keep.owner;
  spc->read = keep.read;
  spc->write = keep.write;
  spc->idle = keep.idle;
  *apu->dsp = *other->dsp;
  // The copied DSP still points back at the other APU.
  apu->dsp->apu = apu;
  AfterReferenceTaken(host);
  QvAudioMixerStart(apu);
}
