/*
 * Checks how the audio host saves its sound state to a file and takes it back, in the three modes
 * "ref", "machine" and "lockstep". A save writes a QVAP file from the reference APU, or the
 * machine's own image while the machine is active. A load goes by the magic: a whole QVAP payload
 * replaces the reference state and resets the host's carry and FIFO, while a QVSM file is refused
 * with a note unless the machine can take it. After a reference load the machine side stands
 * aside, or joins again in lockstep. The tests give the host odd values first, so a field that was
 * not reset or kept shows up.
 */
#include "audio/sound_states.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/apu_tape.h"
#include "audio/audio_host.h"
#include "audio/cpu_timeline.h"
#include "audio/driver_upload.h"
#include "audio/snd_lockstep.h"
#include "audio/snes_apu.h"
#include "audio/snes_dsp.h"
#include "audio/snes_spc.h"
#include "audio/sound_captures.h"
#include "audio/sound_driver_entry.h"
#include "audio/sound_machine.h"
#include "base/le.h"
#include "oracle/snes.h"
#include "support/apu_state.h"
#include "support/audio_host_rig.h"
#include "support/host_sound_data.h"
#include "support/temp_files.h"

namespace {

// Follows "[loadstate] " and the path in the note, so the newline at its end closes the whole
// message.
constexpr char kRefused[] = ": a sound machine state, this SPC cannot take it\n";

// A reference state nobody would have by chance.
void Mark(QvSnesApu* apu, uint8_t seed) {
  // Touches one byte in 97 across the 64 KiB. The sum wraps at 8 bits: with seed 7, ram[97] is 104
  // and ram[291] is 42. Two different seeds therefore differ in each byte touched.
  for (int i = 0; i < 65536; i += 97) apu->ram[i] = uint8_t(seed + i);
  apu->cycles = 0x12345u + seed;
  apu->dspAddress = 0x4C;
  apu->outputs[2] = seed;
  // The complement keeps an input port from matching the output port marked with the plain seed;
  // seed 7 gives 0xF8 here.
  apu->inputs[5] = uint8_t(seed ^ 0xFF);
  apu->timers[1].target = 0x20;
  apu->timers[1].enabled = 1;
  apu->processor->a = seed;
  apu->processor->pc = 0x0456;
  apu->processor->resetPending = 0;
  apu->dsp->registers[0x0C] = 0x7F;
}

// The size field is passed apart from the payload so that a test can build a header that
// contradicts the bytes after it. The magic takes bytes 0 to 3 and the little-endian size bytes 4
// to 7.
std::vector<uint8_t> QvapFile(uint32_t sizeField, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> f(kQvApuHeaderSize + payload.size());
  memcpy(f.data(), "QVAP", 4);
  QvPutLe32(f.data() + 4, sizeField);
  // An empty vector may return a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!payload.empty()) memcpy(f.data() + kQvApuHeaderSize, payload.data(), payload.size());
  return f;
}

// ---- Saving ----

TEST(SoundStates, AReferenceSaveIsTheMagicThePayloadSizeAndTheApuState) {
  QvTestAudioRig rig("ref");
  QvAudioHost* h = rig.h();
  ASSERT_EQ(h->sideMode, 0);
  Mark(h->reference, 7);
  const std::string path = rig.File("a.state.apu");
  ASSERT_EQ(QvAudioSaveState(h, path.c_str()), 1);
  const std::vector<uint8_t> file = QvTestReadFile(path);
  ASSERT_EQ(file.size(), kQvApuHeaderSize + kQvApuStateSize);
  EXPECT_EQ(0, memcmp(file.data(), "QVAP", 4));
  EXPECT_EQ(QvLe32(file.data() + 4), kQvApuStateSize);
  // The payload is compared with a separate save of the same APU, so the file must hold those
  // bytes unchanged behind its 8-byte header.
  EXPECT_EQ(std::vector<uint8_t>(file.begin() + 8, file.end()), QvTestApuSave(h->reference));
}

TEST(SoundStates, SavingWithoutAHostOrPathOrToAFolderThatIsMissingGivesZero) {
  QvTestAudioRig rig("ref");
  const std::string path = rig.File("x.apu");
  EXPECT_EQ(QvAudioSaveState(nullptr, path.c_str()), 0);
  EXPECT_EQ(QvAudioSaveState(rig.h(), nullptr), 0);
  // The save does not create the folder; a path that cannot be opened is reported as 0, like a
  // null argument.
  EXPECT_EQ(QvAudioSaveState(rig.h(), rig.File("missing/x.apu").c_str()), 0);
  EXPECT_EQ(QvAudioLoadState(nullptr, path.c_str()), 0);
  EXPECT_EQ(QvAudioLoadState(rig.h(), nullptr), 0);
  EXPECT_EQ(QvAudioLoadState(rig.h(), rig.File("none.apu").c_str()), 0);
}

TEST(SoundStates, TheCompanionIsTheStatesNameWithApuAppended) {
  char out[64];
  EXPECT_EQ(QvAudioStateCompanion("saves/slot1.qvfs", out, sizeof out), 1);
  EXPECT_STREQ(out, "saves/slot1.qvfs.apu");
  // "slot1.qvfs" has 10 characters, and with ".apu" and the terminator it needs 15 bytes, so 8 are
  // too few. The buffer then holds an empty string and not a cut name that might point at another
  // file.
  char small[8];
  EXPECT_EQ(QvAudioStateCompanion("slot1.qvfs", small, sizeof small), 0);
  EXPECT_STREQ(small, "");
  EXPECT_EQ(QvAudioStateCompanion(nullptr, out, sizeof out), 0);
  EXPECT_STREQ(kQvDebugSoundState, "qv_debug.state.apu");
}

// ---- Loading a reference state ----

TEST(SoundStates, AReferenceStateLoadsBackWholeAndTheHostStartsAfresh) {
  QvTestAudioRig rig("ref");
  QvAudioHost* h = rig.h();
  Mark(h->reference, 9);
  const std::vector<uint8_t> saved = QvTestApuSave(h->reference);
  const std::string path = rig.File("s.apu");
  ASSERT_EQ(QvAudioSaveState(h, path.c_str()), 1);
  // A second seed overwrites the marked state, so the comparison after the load can hold only if
  // the file's bytes came back.
  Mark(h->reference, 40);
  // These values are the opposite of what a load leaves: uploaded must become 1, and carry, the
  // mute flag and the FIFO must go back to zero.
  h->uploaded = 0;
  h->carry = 123.5;
  h->frameMuted = 1;
  const int16_t frame[2] = {1, 2};
  QvAudioFifoPush(h, frame, 1);
  ASSERT_EQ(QvAudioLoadState(h, path.c_str()), 1);
  EXPECT_EQ(QvTestApuSave(h->reference), saved);
  EXPECT_EQ(h->uploaded, 1);
  EXPECT_EQ(h->carry, 0.0);
  EXPECT_EQ(h->frameMuted, 0);
  EXPECT_EQ(h->fifoFill, 0u);
  // The host's own reading position has to follow the loaded DSP, or the two would disagree about
  // which samples are new.
  EXPECT_EQ(h->refRingPosition, h->reference->dsp->ringPosition);
  // The host's processor still runs on the host's own bus.
  EXPECT_EQ(h->reference->processor->owner, h->reference);
}

// The name becomes part of the test's name, and the bytes are the complete file, header included.
struct BadFile {
  const char* name;
  std::vector<uint8_t> bytes;
};

class SoundStatesBadFile : public ::testing::TestWithParam<BadFile> {};

// A short payload would load as zeros past its end and still report success;
// only the whole state is taken, and a refused file changes nothing.
TEST_P(SoundStatesBadFile, LoadsNothing) {
  QvTestAudioRig rig("ref");
  QvAudioHost* h = rig.h();
  Mark(h->reference, 3);
  // A successful load sets carry to 0, so 55 still standing afterwards shows that the refusal came
  // before any host field was touched.
  h->carry = 55.0;
  const std::vector<uint8_t> before = QvTestApuSave(h->reference);
  const std::string path = QvTestWriteFile(rig.File("bad.apu"), GetParam().bytes);
  QvTestNotes notes;
  EXPECT_EQ(QvAudioLoadState(h, path.c_str()), 0);
  EXPECT_EQ(QvTestApuSave(h->reference), before);
  EXPECT_EQ(h->carry, 55.0);
  // These files are refused silently; the message is kept for a machine state.
  EXPECT_EQ(notes.text, "");
}

// Each entry breaks one rule while the rest stays as right as it can be. The 100-byte payload with
// a size field of 100 agrees with itself, so only the comparison with the full state size can
// refuse it. The last entry is the reverse: the size field is right, but the file ends after 100
// bytes.
std::vector<BadFile> BadFiles() {
  const std::vector<uint8_t> whole(kQvApuStateSize, 0xAB);
  const std::vector<uint8_t> shortPayload(100, 0xAB);
  std::vector<uint8_t> otherMagic = QvapFile(kQvApuStateSize, whole);
  otherMagic[3] = 'X';
  return {
      {"Empty", {}},
      {"ThreeBytes", {'Q', 'V', 'A'}},
      {"MagicOnly", {'Q', 'V', 'A', 'P'}},
      {"OtherMagic", otherMagic},
      {"SizeZero", QvapFile(0, whole)},
      {"SizeAboveTheLimit", QvapFile(0x100000, whole)},
      {"ShortPayloadOfItsOwnSize", QvapFile(100, shortPayload)},
      {"OneByteShortOfTheState", QvapFile(kQvApuStateSize - 1, std::vector<uint8_t>(kQvApuStateSize - 1, 1))},
      {"OneBytePastTheState", QvapFile(kQvApuStateSize + 1, std::vector<uint8_t>(kQvApuStateSize + 1, 1))},
      {"PayloadCutShort", QvapFile(kQvApuStateSize, shortPayload)},
  };
}

// Googletest accepts only letters, digits and underscores in these names, and they must be unique,
// which is why the entries are named without spaces.
INSTANTIATE_TEST_SUITE_P(Files, SoundStatesBadFile, ::testing::ValuesIn(BadFiles()),
                         [](const ::testing::TestParamInfo<BadFile>& i) { return std::string(i.param.name); });

TEST(SoundStates, AMachineStateIsRefusedByTheReferenceAndTheLockstepWithTheMessage) {
  for (const char* mode : {"ref", "lockstep"}) {
    QvTestAudioRig rig(mode);
    std::vector<uint8_t> bytes(70452, 0);
    // The magic alone marks this as a machine state; the other bytes stay zero.
    memcpy(bytes.data(), "QVSM", 4);
    const std::string path = QvTestWriteFile(rig.File("m.apu"), bytes);
    QvTestNotes notes;
    EXPECT_EQ(QvAudioLoadState(rig.h(), path.c_str()), 0) << mode;
    EXPECT_EQ(notes.text, "[loadstate] " + path + kRefused) << mode;
  }
}

// ---- The machine side ----

TEST(SoundStates, TheActiveMachineSavesItsImageAndTakesItBack) {
  QvTestAudioRig rig("machine");
  QvAudioHost* h = rig.h();
  ASSERT_EQ(QvAudioMachineActive(h), 1);
  for (int i = 0; i < 3; i++) QvAudioRunFrame(h);
  const uint64_t cycles = QvSoundMachineCycles(h->machine);
  const std::string path = rig.File("m.apu");
  ASSERT_EQ(QvAudioSaveState(h, path.c_str()), 1);
  // The machine allocates the image and the caller owns it, so it is released with free once
  // compared.
  uint8_t* image = nullptr;
  size_t size = 0;
  ASSERT_EQ(QvSoundMachineSave(h->machine, &image, &size), 1);
  EXPECT_EQ(QvTestReadFile(path), std::vector<uint8_t>(image, image + size));
  free(image);

  // One more frame moves the cycle count past the saved one; without it the check after the load
  // would hold even if nothing had been loaded.
  QvAudioRunFrame(h);
  h->carry = -4.0;
  h->uploaded = 0;
  // Any nonzero result counts as success here, while the reference loads are checked for exactly
  // 1.
  EXPECT_NE(QvAudioLoadState(h, path.c_str()), 0);
  EXPECT_EQ(QvSoundMachineCycles(h->machine), cycles);
  EXPECT_EQ(h->uploaded, 1);
  EXPECT_EQ(h->carry, 0.0);
  EXPECT_EQ(h->fifoFill, 0u);
  EXPECT_EQ(h->referenceStandsIn, 0);
}

TEST(SoundStates, AfterAReferenceLoadTheMachineSideStandsInAndSavesAReferenceState) {
  QvTestAudioRig rig("machine");
  QvAudioHost* h = rig.h();
  ASSERT_EQ(h->sideMode, 1);
  Mark(h->reference, 11);
  const std::vector<uint8_t> payload = QvTestApuSave(h->reference);
  const std::string in = QvTestWriteFile(rig.File("in.apu"), QvapFile(kQvApuStateSize, payload));
  ASSERT_EQ(QvAudioLoadState(h, in.c_str()), 1);
  EXPECT_EQ(h->referenceStandsIn, 1);
  EXPECT_EQ(QvAudioMachineActive(h), 0);
  const std::string out = rig.File("out.apu");
  ASSERT_EQ(QvAudioSaveState(h, out.c_str()), 1);
  // Loading and saving without running a frame gives back the same file, which also shows that the
  // save took the reference and not the machine's image.
  EXPECT_EQ(QvTestReadFile(out), QvTestReadFile(in));
}

TEST(SoundStates, AReferenceLoadInLockstepMakesTheMachineJoinAgain) {
  QvTestAudioRig rig("lockstep");
  QvAudioHost* h = rig.h();
  ASSERT_EQ(h->sideMode, 2);
  QvSndLockstep* c = QvSndLockstepFind(h->reference);
  ASSERT_NE(c, nullptr);
  // Cleared by hand so that the 1 seen after the load must come from the load itself.
  c->joinPending = 0;
  const std::string path = QvTestWriteFile(rig.File("in.apu"), QvapFile(kQvApuStateSize, QvTestApuSave(h->reference)));
  ASSERT_EQ(QvAudioLoadState(h, path.c_str()), 1);
  EXPECT_EQ(c->joinPending, 1);
  EXPECT_EQ(c->active, 0);
}

// ---- Adoption ----

TEST(SoundStates, AdoptionCopiesTheStateButKeepsTheHostsOwnRecords) {
  QvTestAudioRig rig("machine");
  QvAudioHost* h = rig.h();
  QvTestApuModule module;
  QvSnesApu* other = module.apu;
  Mark(other, 21);
  other->dsp->ringPosition = 700;
  other->dsp->ring[5][0] = 1234;
  QvSnesSpc* spc = h->reference->processor;
  QvSnesDsp* dsp = h->reference->dsp;
  // A copy by value, taken before adoption, because the processor object is written in place and
  // its pointers could not be compared afterwards.
  const QvSnesSpc keep = *spc;
  h->carry = 9.0;
  QvAudioAdoptApu(h, other);
  EXPECT_EQ(QvTestApuSave(h->reference), QvTestApuSave(other));
  EXPECT_EQ(h->reference->owner, reinterpret_cast<const QvSnes*>(h->consoleStub));
  // The host keeps its own processor and DSP objects and only their contents change; adopting the
  // other APU's pointers would tie the host to memory it does not own.
  EXPECT_EQ(h->reference->processor, spc);
  EXPECT_EQ(spc->owner, keep.owner);
  EXPECT_EQ(spc->read, keep.read);
  EXPECT_EQ(spc->write, keep.write);
  EXPECT_EQ(spc->idle, keep.idle);
  EXPECT_EQ(spc->a, 21);
  EXPECT_EQ(h->reference->dsp, dsp);
  EXPECT_EQ(dsp->apu, h->reference);
  EXPECT_EQ(dsp->ring[5][0], 1234);
  EXPECT_EQ(h->refRingPosition, 700);
  EXPECT_EQ(h->referenceStandsIn, 1);
  EXPECT_EQ(h->uploaded, 1);
  EXPECT_EQ(h->carry, 0.0);
  // Nothing happens without the other APU or the host.
  QvAudioAdoptApu(h, nullptr);
  // No value is checked after these calls; the test passes if both return without touching a null
  // pointer.
  QvAudioAdoptApu(nullptr, h->reference);
}

}  // namespace
