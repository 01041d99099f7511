/*
 * Provides two audio hosts for song-load tests and builders for the records they load.
 * QvTestSongHost replaces the sound side with a function that echoes the ports, so the CPU side of
 * a load can run without a driver. QvTestSongMachine creates a sound machine, uploads a small
 * driver to it and runs frames before a test issues commands. Both count the container's samples
 * and share the audio timeline, which is global, so one rig should be alive at a time.
 */
#include "support/song_load_rig.h"

#include <cstdlib>
#include <cstring>

#include "audio/audio_host.h"
#include "audio/cpu_timeline.h"
#include "audio/snes_apu.h"
#include "audio/song_load.h"
#include "data/asset_container.h"
#include "oracle/snes.h"

namespace {

int64_t EchoSide(void* user, int64_t apuCycles) {
  auto* rig = static_cast<QvTestSongHost*>(user);
  QvSnesApu* apu = rig->host->reference;
  // Echoing each input port answers a handshake that waits for its own value to come back.
  for (int k = 0; k < 4; k++) apu->outputs[k] = apu->inputs[k];
  // A non-negative port0 or port1 replaces the echo with a fixed answer.
  if (rig->port0 >= 0) apu->outputs[0] = uint8_t(rig->port0);
  if (rig->port1 >= 0) apu->outputs[1] = uint8_t(rig->port1);
  // Comes last so that the refusal also overrides a fixed port1.
  if (rig->refuseDefrag && apu->inputs[1] == 0x07) apu->outputs[1] = 0;
  rig->sideRuns++;
  // The cycles asked for are reported as fully run.
  return apuCycles;
}

}  // namespace

QvTestSongHost::QvTestSongHost(const QvTestContainer& c) {
  const std::vector<uint8_t> bytes = QvTestContainerBytes(c);
  Adopt(bytes.data(), bytes.size());
}

QvTestSongHost::QvTestSongHost(const uint8_t* image, size_t size) { Adopt(image, size); }

void QvTestSongHost::Adopt(const uint8_t* bytes, size_t size) {
  // At least one byte is requested because malloc(0) may return null.
  auto* image = static_cast<uint8_t*>(malloc(size ? size : 1));
  if (size) memcpy(image, bytes, size);
  container = new QvAssetContainer{};
  if (!QvAssetAdopt(container, image, int32_t(size))) {
    delete container;
    // A refused image leaves the rig without a container, but the host is still built.
    container = nullptr;
  }
  Make();
  host->container = container;
  // Samples are numbered from 1 and counted up to the first gap: ids 1, 2 and 4 give a count of 2.
  uint32_t found = 0;
  while (container && QvAssetFind(container, 30, uint32_t(host->sampleCount + 1), &found)) host->sampleCount++;
}

QvTestSongHost::QvTestSongHost(std::vector<uint8_t> romImage) : rom(std::move(romImage)) {
  Make();
  // The host borrows the vector's storage, so rom must not be resized while the host is in use.
  host->rom = rom.data();
  host->romLength = int32_t(rom.size());
}

void QvTestSongHost::Make() {
  QvAudioTimelineTestReset();
  QvAudioSongLoadTestReset();
  host = static_cast<QvAudioHost*>(calloc(1, sizeof(QvAudioHost)));
  stub = static_cast<QvSnes*>(calloc(1, sizeof(QvSnes)));
  host->consoleStub = stub;
  host->reference = QvSnesApuCreate(stub);
  host->sideMode = 0;
  // Set directly, as no upload runs here; QvTestSongMachine takes this flag from the upload's
  // result.
  host->uploaded = 1;
  host->frameParity = 1;
  QvAudioCallSettingsInit(&host->call);
}

QvTestSongHost::~QvTestSongHost() {
  // The bound side holds a pointer to this rig, so it is unbound before anything is freed.
  QvAudioTimelineBindSide(nullptr);
  QvSnesApuFree(host->reference);
  free(stub);
  free(host);
  if (container) {
    QvAssetClose(container);
    delete container;
  }
}

// Binds the echo before the timeline starts, so port traffic has an answer from the first cycle.
void QvTestSongHost::Start() {
  QvAudioSide side{EchoSide, nullptr, this, QvAudioLoadRunCounter()};
  QvAudioTimelineBindSide(&side);
  QvAudioTimelineStart(2, 0);
}

int64_t QvTestSongHost::Cpu() const { return QvAudioTimelineGet()->cpuCycles; }

std::vector<uint8_t> QvTestSongRecord(const std::vector<uint16_t>& ids, uint8_t first, uint8_t second,
                                      uint8_t percussionFill) {
  // Layout: sixteen words in bytes 0-31, 36 percussion bytes in 32-67, then first and second.
  // Missing ids stay 0 and ids past the sixteenth are dropped.
  std::vector<uint8_t> r(70, 0);
  for (size_t i = 0; i < ids.size() && i < 16; i++) {
    r[2 * i] = uint8_t(ids[i]);
    r[2 * i + 1] = uint8_t(ids[i] >> 8);
  }
  // The run wraps at a byte: a fill of 0xF0 reaches 0xFF at i = 15 and continues from 0x00.
  for (int i = 0; i < 36; i++) r[32 + i] = uint8_t(percussionFill + i);
  r[68] = first;
  r[69] = second;
  return r;
}

std::vector<uint8_t> QvTestSoundRecord(uint16_t source, uint32_t length, uint8_t fill,
                                       const std::vector<uint8_t>& extra) {
  std::vector<uint8_t> r = {uint8_t(source), uint8_t(source >> 8)};
  // Also wraps: fill 0xFE with length 4 gives FE FF 00 01. The length itself is not stored in the
  // record.
  for (uint32_t i = 0; i < length; i++) r.push_back(uint8_t(fill + i));
  r.insert(r.end(), extra.begin(), extra.end());
  return r;
}

QvTestContainer QvTestSongContainer(const std::vector<std::vector<uint8_t>>& songs,
                                    const std::vector<uint8_t>& listed) {
  QvTestContainer c;
  // The list is the song count, the listed bytes and an 0xFF end mark: two songs with {5} listed
  // give 02 05 FF. The count is one byte and is independent of how many are listed.
  std::vector<uint8_t> list = {uint8_t(songs.size())};
  list.insert(list.end(), listed.begin(), listed.end());
  list.push_back(0xFF);
  QvTestContainerAdd(c, 34, 0, list);
  for (size_t s = 0; s < songs.size(); s++) QvTestContainerAdd(c, 32, uint32_t(s), songs[s]);
  return c;
}

#include "audio/sndt.h"
#include "audio/sound_machine.h"
#include "audio/driver_upload.h"
#include "support/host_sound_data.h"

QvTestSongMachine::QvTestSongMachine(const QvTestContainer& c) {
  QvAudioTimelineTestReset();
  QvAudioSongLoadTestReset();
  QvSoundMachineTestReset();
  // Filled before the machine is created, because the machine is given a pointer to this storage.
  costs.assign(65536, QvTestSndtTimedStop());
  // The driver's six blocks (kind 28: u16 destination, the bytes), one
  // byte each; block 0's destination is the entry.
  static constexpr uint16_t kDestinations[6] = {0x0200, 0x1544, 0x1700, 0x1D6D, 0x1DB3, 0x1DC1};
  // A copy, so the caller's container does not gain the driver blocks.
  QvTestContainer withDriver = c;
  for (uint32_t n = 0; n < 6; n++)
    QvTestContainerAdd(withDriver, 28, n, {uint8_t(kDestinations[n]), uint8_t(kDestinations[n] >> 8), 0x00});
  std::vector<uint8_t> bytes = QvTestContainerBytes(withDriver);
  auto* image = static_cast<uint8_t*>(malloc(bytes.size()));
  memcpy(image, bytes.data(), bytes.size());
  container = new QvAssetContainer{};
  if (!QvAssetAdopt(container, image, int32_t(bytes.size()))) {
    delete container;
    container = nullptr;
  }
  host = static_cast<QvAudioHost*>(calloc(1, sizeof(QvAudioHost)));
  stub = static_cast<QvSnes*>(calloc(1, sizeof(QvSnes)));
  host->consoleStub = stub;
  host->reference = QvSnesApuCreate(stub);
  host->machine = QvSoundMachineCreate(costs.data());
  host->sideMode = 1;
  host->frameParity = 1;
  host->container = container;
  uint32_t size = 0;
  while (container && QvAssetFind(container, 30, uint32_t(host->sampleCount + 1), &size)) host->sampleCount++;
  QvAudioCallSettingsInit(&host->call);
  // The sample sink and run counter are in place before the upload and the frames after it.
  QvSoundMachineSetSampleSink(host->machine, QvAudioFifoPush, host);
  QvAudioSetLoadRunCounter(host, QvAudioLoadRunCounter());
  // A failed upload leaves booted 0, and the warm-up frames are then skipped.
  booted = QvAudioIplUpload(host, nullptr, 0);
  host->uploaded = booted;
  // The driver's start waits out its echo delay (5 x 16 ms) before its
  // main loop takes commands.
  for (int f = 0; f < 12 && booted; f++) QvAudioRunFrame(host);
}

QvTestSongMachine::~QvTestSongMachine() {
  QvAudioTimelineBindSide(nullptr);
  // The machine and the reference are freed before the host that holds their pointers, and the
  // container after the host that refers to it.
  QvSoundMachineFree(host->machine);
  QvSnesApuFree(host->reference);
  free(stub);
  free(host);
  if (container) {
    QvAssetClose(container);
    delete container;
  }
}

// Runs one load function between a timeline start and end. The mode and start line come from
// host->call, so a test changes them there beforehand. carry belongs to the host and therefore
// persists from one call to the next.
int QvTestSongMachine::Call(int (*fn)(QvAudioHost*, uint8_t*, int32_t, uint8_t), int32_t song, uint8_t command) {
  QvAudioSetLoadRunCounter(host, QvAudioLoadRunCounter());
  QvAudioTimelineStart(host->call.callMode, host->call.startLine);
  const int r = fn(host, wram.data(), song, command);
  QvAudioTimelineEnd(&host->call, &host->carry, nullptr, 0);
  return r;
}

uint8_t* QvTestSongMachine::Aram() { return QvAudioAram(host); }
