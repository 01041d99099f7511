/*
 * Drives the setup launcher through its public calls: a ROM file is checked and copied, the paths
 * of kit, oracle and interpreter are chosen, the kit runs as a child process, and the window
 * offers its buttons. Most of the child and window tests swap the real kit for a small Python
 * script whose behaviour an environment variable selects, so each outcome can be asked for at
 * will. State passes through environment switches, temporary folders and process-wide test hooks
 * for the digest and the button presses. These must be set before the call under test, and the
 * hooks are cleared afterwards so that the next test starts without them.
 */
#include "host/setup_launcher.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/asset_container.h"
#include "data/rom_image.h"
#include "support/temp_files.h"
#include "support/xvfb_display.h"

namespace {

// ---------------------------------------------------------------- fixtures

std::vector<uint8_t> SyntheticDump() {
  // The term i * 7 alone repeats every 256 bytes, so i >> 12 is added to set neighbouring
  // 4096-byte blocks apart. Byte 0 is 0, while byte 4096 is 28672 + 1, which is 1 in eight bits.
  std::vector<uint8_t> d(static_cast<size_t>(kQvRomDumpSize));
  for (size_t i = 0; i < d.size(); i++) d[i] = uint8_t(i * 7 + (i >> 12));
  return d;
}

// The synthetic dump becomes the supported one for this test.
struct SupportedDump {
  // Declared before the digest and filled first, since the constructor hashes these bytes. Tests
  // write the same bytes to disk and compare the stored copy with them.
  std::vector<uint8_t> bytes = SyntheticDump();
  char digest[41];
  SupportedDump() {
    QvSha1Hex(bytes.data(), bytes.size(), digest);
    // The override holds for the whole process. The buffer is a member, so it lives until the
    // destructor takes the override away.
    QvRomTestDigestSet(digest);
  }
  // A failed ASSERT returns from the test body, and this destructor still runs then, so a failing
  // test does not pass its digest on to the next one.
  ~SupportedDump() { QvRomTestDigestSet(nullptr); }
};

// Reads until the stream ends instead of asking for a size, which also works for /proc files. A
// file that cannot be opened gives an empty string, so a caller that must tell missing from empty
// has to check for the file itself.
std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Line feeds are dropped and a last line without one still counts. A closing line feed adds no
// empty entry, but an empty line inside the text does: "a\n\n" gives "a" and "". Empty text gives
// no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  std::string line;
  while (std::getline(s, line)) out.push_back(line);
  return out;
}

// Tells a replaced file from an untouched one: a rename over the path brings another inode, while
// writing in place keeps it. A file that is not there answers 0.
ino_t Inode(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Signal 0 delivers nothing and only asks whether the process exists. A process that has died but
// has not been reaped still exists by that test, so its state letter is read too and Z (zombie)
// counts as ended.
bool Ended(int pid) {
  if (kill(pid, 0) != 0) return true;
  std::string stat = Slurp("/proc/" + std::to_string(pid) + "/stat");
  // The program name stands in parentheses and may itself hold a closing one, so the last one is
  // searched for. In "12 (a) b) Z 1" the state letter is two characters after it. No parenthesis
  // at all means the entry went away between the two checks.
  size_t close = stat.rfind(')');
  return close == std::string::npos || (close + 2 < stat.size() && stat[close + 2] == 'Z');
}

template <class Pred>
bool Eventually(Pred pred) {
  // Up to 2000 tries 10 ms apart give a slow machine at least 20 s, while a condition that is
  // already met returns at once. The last call after the loop covers a change during the final
  // sleep.
  for (int i = 0; i < 2000; i++) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pred();
}

// A kit whose tools/setup.py does what QV_FAKE_KIT asks, an oracle file and
// a data folder; the switches point the setup at them.
const char* const kFakeKit = R"PY(import os, signal, subprocess, sys, time
mode = os.environ.get("QV_FAKE_KIT", "")
if mode == "progress":
    print("setup: progress 3/10")
    print("converting the maps")
    print("")
    sys.exit(0)
if mode == "fail":
    print("setup: progress 1/4")
    print("assets failed", file=sys.stderr)
    sys.exit(1)
if mode == "long":
    print("x" * 2000)
    sys.stdout.write("tail without a line feed")
    sys.exit(0)
if mode == "crlf":
    sys.stdout.write("one\r\ntwo\r\nsetup: progress 2/5 extra\r\n")
    sys.exit(0)
if mode == "args":
    print("|".join(sys.argv[1:]))
    print(os.getcwd())
    print(os.environ.get("PYTHONUNBUFFERED"), os.environ.get("PYTHONIOENCODING"))
    sys.exit(0)
if mode == "fds":
    held = [os.readlink("/proc/self/fd/" + n) for n in os.listdir("/proc/self/fd")
            if os.path.islink("/proc/self/fd/" + n)]
    print("log held" if any(h.endswith("setup.log") for h in held) else "log not held")
    sys.exit(0)
if mode == "mark":
    open(os.path.join(sys.argv[sys.argv.index("--out") + 1], "kit-ran"), "w").close()
    print("setup: progress 4/4")
    sys.exit(0)
if mode == "stubborn":
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
    kid = subprocess.Popen([sys.executable, "-c",
        "import signal, time\nsignal.signal(signal.SIGTERM, signal.SIG_IGN)\nwhile True: time.sleep(1)"])
    with open(os.environ["QV_FAKE_PIDS"], "w") as f:
        f.write("%d %d\n" % (os.getpid(), kid.pid))
    print("setup: progress 1/9")
    print("working")
    while True:
        time.sleep(1)
sys.exit(5)
)PY";

// One fake installation: a kit folder with the script and the oracle, and a separate data folder.
// The script's mode is not set here; each test sets QV_FAKE_KIT before it starts the child.
struct FakeSetup {
  QvTestDir kit, data;
  // Members are built in the order they are declared, not in the order of the initializer list.
  // The folders must come before the switches that take their paths, and this string must exist
  // before the initializer of oracleEnv assigns to it.
  std::string oracle;
  QvTestEnv kitEnv, oracleEnv, pythonEnv;
  FakeSetup()
      : kitEnv("QV_SETUP_KIT", kit.path.c_str()),
        oracleEnv("QV_SETUP_ORACLE", (oracle = kit.File("oracle")).c_str()),
        pythonEnv("QV_PYTHON", "python3") {
    mkdir(kit.File("tools").c_str(), 0755);
    std::ofstream(kit.File("tools/setup.py")) << kFakeKit;
    std::ofstream(oracle) << "oracle";
  }
  // The data folder with its trailing slash. The launcher takes both spellings, and tests pass
  // this one or the bare data.path to cover the two.
  std::string Folder() const { return data.path + "/"; }
  std::string Log() const { return Slurp(data.File("setup.log")); }
};

// The arguments after the eleven: the digest and the data stamp the program
// checks, joined by sep.
std::string CheckArgs(const char* sep) {
  // "0x", sixteen digits and the terminator take 19 characters, so 24 are enough. Digest and stamp
  // are asked of the program instead of being written out, so the expected text follows whatever
  // the build was configured with.
  char stamp[24];
  snprintf(stamp, sizeof stamp, "0x%016llx", static_cast<unsigned long long>(QvAssetDataStamp()));
  return std::string("--sha1") + sep + QvRomExpectedDigest() + sep + "--stamp" + sep + stamp;
}

// Polls until the child is no longer running and returns that last snapshot. After a timeout the
// snapshot still says running, so the caller's checks fail instead of the test hanging. The child
// is not released here: the caller still has to call QvSetupStop.
QvSetupProgress RunToEnd(QvSetupChild* c) {
  QvSetupProgress p{};
  Eventually([&] {
    QvSetupSnapshot(c, &p);
    return !p.running;
  });
  return p;
}

// ---------------------------------------------------------------- verification

TEST(RomCopyVerify, TheExactDumpIsCopiedIntoTheDataFolder) {
  SupportedDump dump;
  QvTestDir src, data;
  std::string rom = QvTestWriteFile(src.File("mine.sfc"), dump.bytes);
  char msg[512];
  ASSERT_EQ(QvRomCopyVerify(data.path.c_str(), rom.c_str(), msg, sizeof msg), 1) << msg;
  EXPECT_EQ(std::string(msg), std::string("ROM verified: Velmora Lanthorn (USA), SHA-1 ") + dump.digest + ".");
  EXPECT_EQ(QvTestReadFile(data.File(kQvRomDefaultName)), dump.bytes);
  // The copy is made under a .part name beside the target. After a success that name must be gone,
  // or the data folder would hold a second 4 MB file.
  EXPECT_NE(access((data.File(kQvRomDefaultName) + ".part").c_str(), F_OK), 0);
}

TEST(RomCopyVerify, ACopierHeaderIsDroppedFromTheStoredCopy) {
  SupportedDump dump;
  QvTestDir src, data;
  std::vector<uint8_t> headed(512, 0xAA);
  headed.insert(headed.end(), dump.bytes.begin(), dump.bytes.end());
  // 512 bytes of header and 4194304 of dump. This guards the fixture itself: with another total
  // the file would be refused for its size and the header would never be looked at.
  ASSERT_EQ(headed.size(), 4194816u);
  std::string rom = QvTestWriteFile(src.File("headed.smc"), headed);
  char msg[512];
  // The folder is given with its slash here and without it in the test above, and the copy must
  // land under the same name both times.
  ASSERT_EQ(QvRomCopyVerify((data.path + "/").c_str(), rom.c_str(), msg, sizeof msg), 1) << msg;
  EXPECT_EQ(QvTestReadFile(data.File(kQvRomDefaultName)), dump.bytes);
}

struct RefusedRom {
  const char* name;
  long size;  // bytes of the file (the dump's bytes, cut or padded)
};

// A build without a digest takes no dump, the right one included, and says
// why instead of naming an empty digest.
TEST(RomCopyVerify, ABuildWithoutADigestSaysItTakesNoDumpUntilItIsSet) {
  SupportedDump dump;
  // Has to come after SupportedDump, whose constructor sets the digest of the synthetic dump. The
  // empty string takes its place, and the destructor clears the override as usual.
  QvRomTestDigestSet("");
  QvTestNotes notes;
  QvTestDir src, data;
  std::string rom = QvTestWriteFile(src.File("dump.sfc"), dump.bytes);
  char msg[512];
  EXPECT_EQ(QvRomCopyVerify(data.path.c_str(), rom.c_str(), msg, sizeof msg), 0);
  EXPECT_EQ(std::string(msg),
            "This build of Orrindale takes no dump until its digest is set: build it with "
            "-DQV_ROM_SHA1=<the supported dump's SHA-1> (see docs/ROM.md).");
  EXPECT_NE(access(data.File(kQvRomDefaultName).c_str(), F_OK), 0);
}

TEST(RomCopyVerify, WrongFilesGiveTheNotSupportedMessageWithTheBytesRead) {
  SupportedDump dump;
  QvTestNotes notes;  // the window tells the player; nothing goes to standard error
  // The sizes lie around the accepted ones, 4194304 and 4194816. 4194817 is the first size too
  // long even for a dump with a header.
  const RefusedRom cases[] = {{"3 MB", 3145728}, {"one byte past header and dump", 4194817},
                              {"far too big", 4194304 * 2}, {"empty", 0}};
  for (const RefusedRom& k : cases) {
    QvTestDir src, data;
    std::vector<uint8_t> bytes(size_t(k.size));
    // The remainder wraps round to the dump's start for files longer than the dump, so the
    // contents are its own bytes and the size is what sets these files apart. For the empty file
    // the loop does not run.
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = dump.bytes[i % dump.bytes.size()];
    std::string rom = QvTestWriteFile(src.File("bad.sfc"), bytes);
    // The message names the bytes read, and reading stops one byte past the largest accepted size,
    // which is enough to know that the file is too long. The file of 8388608 bytes is therefore
    // reported as 4194817, the one of 3 MB as 3145728.
    long read = std::min(k.size, 4194817L);
    char msg[512];
    EXPECT_EQ(QvRomCopyVerify(data.path.c_str(), rom.c_str(), msg, sizeof msg), 0) << k.name;
    char want[512];
    snprintf(want, sizeof want,
             "This file is not the supported ROM (%ld bytes). Orrindale runs only on the Velmora Lanthorn (USA) "
             "dump: 4194304 bytes, SHA-1 %s (a 512-byte copier header is accepted).",
             read, dump.digest);
    EXPECT_EQ(std::string(msg), want) << k.name;
    EXPECT_NE(access(data.File(kQvRomDefaultName).c_str(), F_OK), 0) << k.name;
  }
  // One byte off: the right size, the wrong digest.
  QvTestDir src, data;
  std::vector<uint8_t> off = dump.bytes;
  // Flipping a single bit keeps the size right, so the digest alone can tell this file from the
  // dump.
  off[1000] ^= 1;
  std::string rom = QvTestWriteFile(src.File("off.sfc"), off);
  char msg[512];
  EXPECT_EQ(QvRomCopyVerify(data.path.c_str(), rom.c_str(), msg, sizeof msg), 0);
  EXPECT_NE(std::string(msg).find("(4194304 bytes)"), std::string::npos) << msg;
  // Covers all the refusals above, since the notes have been collected since the start of the
  // test.
  EXPECT_EQ(notes.text, "");
}

TEST(RomCopyVerify, AMissingFileCannotBeOpened) {
  QvTestDir data;
  std::string rom = data.File("nowhere.sfc");
  char msg[512];
  EXPECT_EQ(QvRomCopyVerify(data.path.c_str(), rom.c_str(), msg, sizeof msg), 0);
  EXPECT_EQ(std::string(msg), "Could not open " + rom + ".");
}

TEST(RomCopyVerify, VerifyingTheCopyItselfNeverRewritesIt) {
  SupportedDump dump;
  QvTestDir data;
  std::string copy = QvTestWriteFile(data.File(kQvRomDefaultName), dump.bytes);
  // Comparing contents alone would not show a rewrite with the same bytes. The inode shows whether
  // the file was replaced by a new one.
  ino_t before = Inode(copy);
  char msg[512];
  ASSERT_EQ(QvRomCopyVerify(data.path.c_str(), copy.c_str(), msg, sizeof msg), 1) << msg;
  EXPECT_EQ(Inode(copy), before);
  EXPECT_EQ(QvTestReadFile(copy), dump.bytes);
}

TEST(RomCopyVerify, AHeaderedCopyIsReplacedWholeByRenameNotRewrittenInPlace) {
  SupportedDump dump;
  QvTestDir data;
  std::vector<uint8_t> headed(512, 0x55);
  headed.insert(headed.end(), dump.bytes.begin(), dump.bytes.end());
  std::string copy = QvTestWriteFile(data.File(kQvRomDefaultName), headed);
  // A second name for the old file: an in-place rewrite would change it too.
  std::string link = data.File("old-link");
  ASSERT_EQ(::link(copy.c_str(), link.c_str()), 0);
  char msg[512];
  ASSERT_EQ(QvRomCopyVerify(data.path.c_str(), copy.c_str(), msg, sizeof msg), 1) << msg;
  // The path now leads to the new file without the header, while the second name still leads to
  // the old one with its header. Both hold only when the new file was made apart and then renamed
  // over the path.
  EXPECT_EQ(QvTestReadFile(copy), dump.bytes);
  EXPECT_EQ(QvTestReadFile(link), headed);
}

TEST(RomCopyVerify, AFailedWriteKeepsTheVerifiedCopyWhole) {
  SupportedDump dump;
  QvTestDir src, data;
  std::string copy = QvTestWriteFile(data.File(kQvRomDefaultName), dump.bytes);
  // The file beside the copy cannot be made: a folder holds its name.
  ASSERT_EQ(mkdir((copy + ".part").c_str(), 0755), 0);
  // The source is a good dump at another path, so the check passes and the failure can only come
  // from the writing. The copy that was already in the folder has to survive it.
  std::vector<uint8_t> headed(512, 0);
  headed.insert(headed.end(), dump.bytes.begin(), dump.bytes.end());
  std::string rom = QvTestWriteFile(src.File("other.smc"), headed);
  char msg[512];
  EXPECT_EQ(QvRomCopyVerify(data.path.c_str(), rom.c_str(), msg, sizeof msg), 0);
  EXPECT_EQ(std::string(msg), "Could not write " + copy + ".");
  EXPECT_EQ(QvTestReadFile(copy), dump.bytes);
}

TEST(RomCopyVerify, APathTooLongToHoldIsRefusedNotCut) {
  QvTestDir data;
  // One slash, 1100 letters and four characters of ending make the 1105 that the message must
  // name. A path cut to fit could name a different file, which is why it is refused.
  std::string longPath = "/" + std::string(1100, 'a') + ".sfc";
  char msg[512];
  EXPECT_EQ(QvRomCopyVerify(data.path.c_str(), longPath.c_str(), msg, sizeof msg), 0);
  EXPECT_EQ(std::string(msg), "The path is too long to use (1105 characters).");
  std::string longFolder = "/" + std::string(1030, 'f');
  EXPECT_EQ(QvRomCopyVerify(longFolder.c_str(), "/tmp/x.sfc", msg, sizeof msg), 0);
}

// ---------------------------------------------------------------- paths

TEST(SetupPaths, DefaultsStayInsideTheProgramsFolder) {
  // A switch that is not set and one set to an empty string both count as absent, so the oracle
  // falls back to its default just as the kit does.
  QvTestEnv a("QV_SETUP_KIT", nullptr), b("QV_SETUP_ORACLE", ""), c("QV_PYTHON", nullptr);
  QvTestDir prog;
  QvSetupPathSet p;
  char msg[128];
  ASSERT_EQ(QvSetupPaths((prog.path + "/").c_str(), &p, msg, sizeof msg), 1);
  EXPECT_EQ(std::string(p.kit), prog.path + "/setup/kit");
  EXPECT_EQ(std::string(p.oracle), prog.path + "/qv");
  EXPECT_STREQ(p.python, "python3");
  // Without a kit it is still the program's own kit folder, never the one above.
  EXPECT_EQ(std::string(p.kit).find(".."), std::string::npos);

  // First call: the folder was empty and the plain defaults came back. Now an oracle and an
  // interpreter are put into the setup folder, and the second call must prefer them over the
  // program's own qv and the python3 found by name.
  mkdir(prog.File("setup").c_str(), 0755);
  mkdir(prog.File("setup/python").c_str(), 0755);
  mkdir(prog.File("setup/python/bin").c_str(), 0755);
  std::ofstream(prog.File("setup/qv")) << "";
  std::ofstream(prog.File("setup/python/bin/python3")) << "";
  // This time the folder is given without its slash. The expected paths have exactly one slash at
  // the join either way.
  ASSERT_EQ(QvSetupPaths(prog.path.c_str(), &p, msg, sizeof msg), 1);
  EXPECT_EQ(std::string(p.oracle), prog.path + "/setup/qv");
  EXPECT_EQ(std::string(p.python), prog.path + "/setup/python/bin/python3");
}

// Where the build copies the kit (beside the program) and where an install
// puts it (share/orrindale beside the program's bin folder).
TEST(SetupPaths, TheKitIsFoundBesideTheProgramElseInItsInstalledShareFolder) {
  QvTestEnv a("QV_SETUP_KIT", nullptr);
  QvTestDir prefix;
  const std::string tools = prefix.path + "/share/orrindale/setup/kit/tools";
  ASSERT_EQ(system(("mkdir -p '" + prefix.path + "/bin' '" + tools + "'").c_str()), 0);
  std::ofstream(prefix.File("share/orrindale/setup/kit/tools/setup.py")) << "";
  const std::string bin = prefix.path + "/bin/";
  QvSetupPathSet p;
  char msg[128];
  ASSERT_EQ(QvSetupPaths(bin.c_str(), &p, msg, sizeof msg), 1);
  // The path is left as it was joined, with the step up out of bin still in it, so the expectation
  // is not a normalised path.
  EXPECT_EQ(std::string(p.kit), bin + "../share/orrindale/setup/kit");
  // A kit beside the program comes first.
  ASSERT_EQ(system(("mkdir -p '" + bin + "setup/kit/tools'").c_str()), 0);
  std::ofstream(bin + "setup/kit/tools/setup.py") << "";
  ASSERT_EQ(QvSetupPaths(bin.c_str(), &p, msg, sizeof msg), 1);
  EXPECT_EQ(std::string(p.kit), bin + "setup/kit");
}

TEST(SetupPaths, SwitchesWinAndATooLongOneIsRefused) {
  QvTestEnv a("QV_SETUP_KIT", "/kits/mine"), b("QV_SETUP_ORACLE", "/bin/oracle"), c("QV_PYTHON", "/opt/py");
  QvSetupPathSet p;
  char msg[128];
  ASSERT_EQ(QvSetupPaths("/prog/", &p, msg, sizeof msg), 1);
  EXPECT_STREQ(p.kit, "/kits/mine");
  EXPECT_STREQ(p.oracle, "/bin/oracle");
  EXPECT_STREQ(p.python, "/opt/py");
  // 1024 characters are already too many, since a C string needs one more byte for its terminator.
  // The switches are read anew at each call, so the longer value set here takes effect on the next
  // one.
  std::string tooLong(1024, 'k');
  QvTestEnv d("QV_SETUP_KIT", tooLong.c_str());
  EXPECT_EQ(QvSetupPaths("/prog/", &p, msg, sizeof msg), 0);
  EXPECT_STREQ(msg, "The path is too long to use (1024 characters).");
}

// ---------------------------------------------------------------- the child

// A kit run to its end in one of the fake's modes: what the child's
// progress says at the end, and the log (its first line the command, then
// every line the kit printed).
struct KitRun {
  // Also becomes the test's name through the generator below, so it must be unique and keep to
  // characters googletest accepts, such as letters and digits.
  const char* name;
  const char* mode;  // QV_FAKE_KIT
  bool slash;        // the data folder given with its trailing slash
  // step and steps stay 0 when the kit prints no progress line in the exact form.
  int exitCode, step, steps;
  // The last line that holds text: the progress mode ends with an empty line, yet "converting the
  // maps" is expected to stay.
  const char* lastLine;
  // The log's lines after the command, made from the setup's folders; null
  // when not looked at.
  std::vector<std::string> (*log)(const FakeSetup& s);
};

// googletest finds this by argument lookup when it prints a parameter. Without it a failure would
// show the struct as raw bytes.
void PrintTo(const KitRun& k, std::ostream* os) { *os << k.name; }

class SetupChildRun : public testing::TestWithParam<KitRun> {};

TEST_P(SetupChildRun, TheProgressAndTheLogSayWhatTheKitDid) {
  const KitRun& k = GetParam();
  FakeSetup s;
  QvTestEnv mode("QV_FAKE_KIT", k.mode);
  // Cleared in the test's own process first, so the last check can show that the launcher set the
  // variable for the child alone.
  QvTestEnv before("PYTHONUNBUFFERED", nullptr);
  char msg[512];
  // The temporary string from Folder() lives until the end of this whole statement, so its pointer
  // is good for the length of the call but must not be kept beyond it.
  QvSetupChild* c = QvSetupStart(k.slash ? s.Folder().c_str() : s.data.path.c_str(), msg, sizeof msg);
  ASSERT_NE(c, nullptr) << msg;
  EXPECT_STREQ(msg, "");
  QvSetupProgress p = RunToEnd(c);
  EXPECT_EQ(p.running, 0);
  EXPECT_EQ(p.exitCode, k.exitCode);
  EXPECT_EQ(p.step, k.step);
  EXPECT_EQ(p.steps, k.steps);
  EXPECT_STREQ(p.lastLine, k.lastLine);
  // The handle is not used after this call, so everything needed from the progress has been
  // checked before it. The log is a file and can still be read.
  QvSetupStop(c);
  const std::string folder = s.Folder();
  std::vector<std::string> log = Lines(s.Log());
  ASSERT_GE(log.size(), 1u);
  // The folder's trailing slash shows in --rom and --workdir, but --out is given without it,
  // whichever spelling the test passed in.
  EXPECT_EQ(log[0], "$ python3 " + s.kit.path + "/tools/setup.py --rom " + folder + kQvRomDefaultName +
                        " --no-build --oracle " + s.oracle + " --workdir " + folder + "work --out " + s.data.path +
                        " " + CheckArgs(" "));
  if (k.log) {
    EXPECT_EQ(std::vector<std::string>(log.begin() + 1, log.end()), k.log(s));
  }
  // The child's environment is its own.
  EXPECT_EQ(getenv("PYTHONUNBUFFERED"), nullptr);
}

// Each row pairs a mode of the fake kit with the progress and the log it must lead to. In the fds
// row the kit lists its own open descriptors, which shows whether the launcher's handle on
// setup.log was inherited by the child.
const KitRun kKitRuns[] = {
    {"ProgressAndTheLastLineAreSharedAndTheLogHoldsEverything", "progress", true, 0, 3, 10, "converting the maps",
     [](const FakeSetup&) { return std::vector<std::string>{"setup: progress 3/10", "converting the maps", ""}; }},
    // The data folder without its slash; the kit runs in its own folder.
    {"TheKitGetsItsArgumentsItsFolderAndUnbufferedUtf8Output", "args", false, 0, 0, 0, "1 utf-8",
     [](const FakeSetup& s) {
       const std::string folder = s.Folder();
       // The kit prints its working folder with links resolved, so the expected path has to be
       // resolved as well, or the row would fail where the temporary folder is reached through a
       // link.
       char real[4096];
       return std::vector<std::string>{"--rom|" + folder + kQvRomDefaultName + "|--no-build|--oracle|" + s.oracle +
                                           "|--workdir|" + folder + "work|--out|" + s.data.path + "|" +
                                           CheckArgs("|"),
                                       realpath(s.kit.path.c_str(), real) ? real : "(no real path)", "1 utf-8"};
     }},
    {"AFailingKitReportsItsExitCodeAndStderrLine", "fail", true, 1, 1, 4, "assets failed", nullptr},
    {"LongLinesSplitAtTheLimitAndAnUnterminatedTailStillArrives", "long", true, 0, 0, 0, "tail without a line feed",
     [](const FakeSetup&) {
       // The kit prints 2000 letters in one line. A piece holds 1023 of them, which leaves 2000 -
       // 1023 = 977 for the second.
       return std::vector<std::string>{std::string(1023, 'x'), std::string(977, 'x'), "tail without a line feed"};
     }},
    // Only an exact progress line counts.
    {"CarriageReturnsAreDroppedAndOnlyAnExactProgressLineCounts", "crlf", true, 0, 0, 0, "setup: progress 2/5 extra",
     [](const FakeSetup&) { return std::vector<std::string>{"one", "two", "setup: progress 2/5 extra"}; }},
    {"TheKitDoesNotHoldTheLogOpen", "fds", true, 0, 0, 0, "log not held",
     [](const FakeSetup&) { return std::vector<std::string>{"log not held"}; }},
};

INSTANTIATE_TEST_SUITE_P(Modes, SetupChildRun, testing::ValuesIn(kKitRuns),
                         [](const testing::TestParamInfo<KitRun>& i) { return std::string(i.param.name); });

TEST(SetupChild, StopEndsAKitThatIgnoresSigtermAndItsChildrenAndKeepsTheLog) {
  FakeSetup s;
  std::string pids = s.data.File("pids");
  QvTestEnv mode("QV_FAKE_KIT", "stubborn");
  // Must be set before the start, because the child gets its environment then. The kit writes its
  // own process id and that of its child into this file.
  QvTestEnv where("QV_FAKE_PIDS", pids.c_str());
  char msg[512];
  QvSetupChild* c = QvSetupStart(s.Folder().c_str(), msg, sizeof msg);
  ASSERT_NE(c, nullptr) << msg;
  QvSetupProgress p{};
  // The kit writes and closes the file of process ids before it prints "working", so once this
  // line shows the file can be read whole.
  ASSERT_TRUE(Eventually([&] {
    QvSetupSnapshot(c, &p);
    return std::string(p.lastLine) == "working";
  }));
  EXPECT_EQ(p.running, 1);
  int kit = 0, kid = 0;
  ASSERT_EQ(sscanf(Slurp(pids).c_str(), "%d %d", &kit, &kid), 2);
  QvSetupStop(c);
  // The kit is the launcher's own child and must be gone as soon as the stop returns. Its child
  // belongs to the kit, and whoever inherits it may take a moment to clean up, so the next check
  // waits.
  EXPECT_TRUE(Ended(kit));
  EXPECT_TRUE(Eventually([&] { return Ended(kid); }));
  std::vector<std::string> log = Lines(s.Log());
  // The command, the progress line and "working": stopping the kit by force loses nothing it had
  // already printed.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1], "setup: progress 1/9");
  EXPECT_EQ(log[2], "working");
}

// The kit uses no oracle: none need be there for it to start.
TEST(SetupChild, AMissingScriptIsToldAndNothingStartsButNoOracleIsNeeded) {
  FakeSetup s;
  unlink(s.oracle.c_str());
  QvTestEnv mode("QV_FAKE_KIT", "progress");
  char msg[512];
  QvSetupChild* c = QvSetupStart(s.Folder().c_str(), msg, sizeof msg);
  ASSERT_NE(c, nullptr) << msg;
  EXPECT_EQ(RunToEnd(c).exitCode, 0);
  QvSetupStop(c);
  // The first run left a log. It is removed so that the last check can show that the refused start
  // made no new one.
  unlink(s.data.File("setup.log").c_str());
  unlink(s.kit.File("tools/setup.py").c_str());
  EXPECT_EQ(QvSetupStart(s.Folder().c_str(), msg, sizeof msg), nullptr);
  EXPECT_EQ(std::string(msg), "The setup is missing (" + s.kit.path + "/tools/setup.py).");
  EXPECT_NE(access(s.data.File("setup.log").c_str(), F_OK), 0);
}

TEST(SetupChild, AnInterpreterThatCannotStartIsToldAndTheLastRunsLogStays) {
  FakeSetup s;
  std::ofstream(s.data.File("setup.log")) << "the last run\n";
  QvTestEnv py("QV_PYTHON", "qv-no-such-interpreter");
  char msg[512];
  EXPECT_EQ(QvSetupStart(s.Folder().c_str(), msg, sizeof msg), nullptr);
  // Error 2 is ENOENT, the answer for a program that is not found on the search path.
  EXPECT_EQ(std::string(msg), "Could not start the setup: qv-no-such-interpreter (error 2).");
  // The old log may be replaced only once the interpreter is known to start. Emptying it earlier
  // would lose the last run's output for nothing.
  EXPECT_EQ(s.Log(), "the last run\n");
}

// Goes into a folder for the scope of a test and back.
struct InFolder {
  // Empty means that the starting folder could not be read, and the destructor then stays where it
  // is.
  char before[4096] = {};
  explicit InFolder(const std::string& dir) {
    if (!getcwd(before, sizeof before)) before[0] = 0;
    // EXPECT and not ASSERT, because ASSERT returns from the function and cannot be used in a
    // constructor.
    EXPECT_EQ(chdir(dir.c_str()), 0);
  }
  ~InFolder() {
    if (before[0] && chdir(before) != 0) ADD_FAILURE() << "cannot return to " << before;
  }
};

TEST(SetupChild, RelativePathsAndOnesThatLookLikeOptionsReachTheKitAsAbsolutePaths) {
  QvTestDir top;
  // Given as it stands, a name with a leading dash would be read by the interpreter as an option.
  // Made absolute, it begins with a slash.
  std::string kit = top.File("-kit");
  mkdir(kit.c_str(), 0755);
  mkdir((kit + "/tools").c_str(), 0755);
  std::ofstream(kit + "/tools/setup.py") << kFakeKit;
  mkdir(top.File("data").c_str(), 0755);
  std::ofstream(top.File("oracle")) << "oracle";
  char real[4096];
  // A relative path is completed from the current folder, which the system reports with links
  // resolved, so the expected base is resolved in the same way.
  ASSERT_NE(realpath(top.path.c_str(), real), nullptr);
  std::string base = real;
  // Declared after top, so it is destroyed first and the process has left the folder before top
  // goes.
  InFolder in(base);
  // The child runs in the kit folder, so each relative path must be made whole first.
  QvTestEnv k("QV_SETUP_KIT", "-kit"), o("QV_SETUP_ORACLE", "oracle"), py("QV_PYTHON", "python3");
  QvTestEnv mode("QV_FAKE_KIT", "args");
  char msg[512];
  QvSetupChild* c = QvSetupStart("data", msg, sizeof msg);
  ASSERT_NE(c, nullptr) << msg;
  EXPECT_EQ(RunToEnd(c).exitCode, 0);
  QvSetupStop(c);
  std::vector<std::string> log = Lines(Slurp(base + "/data/setup.log"));
  // The command and then the three lines of the args mode: the arguments, the working folder and
  // the two Python variables.
  ASSERT_EQ(log.size(), 4u) << Slurp(base + "/data/setup.log");
  std::string data = base + "/data/";
  EXPECT_EQ(log[1], "--rom|" + data + kQvRomDefaultName + "|--no-build|--oracle|" + base + "/oracle|--workdir|" +
                        data + "work|--out|" + base + "/data|" + CheckArgs("|"));
  EXPECT_EQ(log[2], base + "/-kit");
}

// ---------------------------------------------------------------- path label

float OneUnitPerChar(const char* text, void*) { return float(strlen(text)); }

TEST(PathLabel, TheTailThatFitsIsShownBehindAnEllipsis) {
  // Three units go to the dots and the rest to the tail: width 9 leaves 6, which is "a/game".
  // Below 3 the dots are shown all the same. In the accented row six bytes would begin with the
  // second byte of the letter, so the tail starts one byte later at "/game".
  struct Case {
    const char* text;
    float width;
    const char* shown;
  } cases[] = {
      {"/data/game", 10, "/data/game"},
      {"/data/game", 9, "...a/game"},
      {"/data/game", 8, ".../game"},
      {"/data/game", 7, "...game"},
      {"/data/game", 4, "...e"},
      {"/data/game", 3, "..."},
      {"/data/game", 1, "..."},
      {"x/d\xC3\xA9/game", 9, ".../game"},  // not from inside the two-byte letter
      {"", 0, ""},
  };
  for (const Case& k : cases) {
    char out[64];
    QvLauncherPathLabelText(k.text, k.width, OneUnitPerChar, nullptr, out, sizeof out);
    EXPECT_STREQ(out, k.shown) << k.text << " in " << k.width;
  }
}

// ---------------------------------------------------------------- the window

std::string BuildFolderFile(const char* name) {
  // readlink writes no terminator, so the string is built from the returned length. If the link
  // cannot be read, "./x" stands in and the result is a file in the current folder.
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  std::string dir = n > 0 ? std::string(exe, size_t(n)) : std::string("./x");
  return dir.substr(0, dir.rfind('/') + 1) + name;
}

TEST(SetupWindow, TheRunningStateIsPhotographedOnItsFourthFrame) {
  QvTestXvfb xvfb;
  if (xvfb.Start() != kQvXvfbOk) GTEST_SKIP() << "no private X server: " << xvfb.Why();
  QvTestEnv driver("SDL_VIDEODRIVER", "x11");
  std::string shot = BuildFolderFile("setup_window_running.bmp");
  // A picture left by an earlier run would otherwise load below and hide that this run made none.
  unlink(shot.c_str());
  QvTestEnv a("QV_LAUNCHER_SHOT", shot.c_str());
  QvTestEnv b("QV_LAUNCHER_DEMO", "running");
  QvTestDir data;
  EXPECT_EQ(QvLauncherRun(data.path.c_str(), nullptr, [](const char*) { return 1; }), 0);
  SDL_Surface* bmp = SDL_LoadBMP(shot.c_str());
  ASSERT_NE(bmp, nullptr) << SDL_GetError();
  // Gives every pixel three bytes in the order red, green, blue, whatever the bitmap's own format.
  // Rows may be padded, so the lambda below steps by pitch and not by width times three.
  SDL_Surface* rgb = SDL_ConvertSurfaceFormat(bmp, SDL_PIXELFORMAT_RGB24, 0);
  SDL_FreeSurface(bmp);
  ASSERT_NE(rgb, nullptr);
  EXPECT_GE(rgb->w, 720);
  EXPECT_GE(rgb->h, 520);
  auto px = [&](int x, int y) {
    const uint8_t* p = static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch + x * 3;
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
  };
  EXPECT_EQ(px(rgb->w - 3, 5), 0xFFFFFFu);            // the white band
  EXPECT_EQ(px(rgb->w - 3, rgb->h - 60), 0xF0F0F0u);  // the window's background
  // The progress bar's green is drawn somewhere.
  int green = 0;
  for (int y = 0; y < rgb->h; y++)
    for (int x = 0; x < rgb->w; x++) green += px(x, y) == 0x06B025u;
  // The bar covers an area, so more than 1000 pixels of exactly this green are asked for and a few
  // stray ones do not pass.
  EXPECT_GT(green, 1000);
  SDL_FreeSurface(rgb);
  SDL_Quit();
}

TEST(SetupWindow, WithoutAWindowItAnswersNoneUnlessOnlyAPictureWasAsked) {
  QvTestEnv driver("SDL_VIDEODRIVER", "qv-no-such-driver");
  QvTestDir data;
  // -1 tells the caller that no window could be made. With no data folder, or when the run was
  // only to take a picture, the answer is 0 instead.
  EXPECT_EQ(QvLauncherRun(data.path.c_str(), nullptr, nullptr), -1);
  EXPECT_EQ(QvLauncherRun(nullptr, nullptr, nullptr), 0);
  QvTestEnv shot("QV_LAUNCHER_SHOT", data.File("shot.bmp").c_str());
  EXPECT_EQ(QvLauncherRun(data.path.c_str(), nullptr, nullptr), 0);
}

// Presses the window's buttons by label as a player would, and records every
// label offered with the time it was first offered. A window that never
// offers the next button of the plan is closed after 20 s (the press is
// recorded, so the plan then differs).
struct Presser {
  // The clock for the 20 s limit starts when the object is made, so it should be built just before
  // the window runs.
  Uint64 startMs = SDL_GetTicks64();
  std::vector<std::string> offered;  // each label once, in the order first offered
  // Runs parallel to offered: entry i is the time of label i, and both grow together in press.
  std::vector<Uint64> firstMs;
  std::vector<std::string> pressed;
  std::vector<std::string> plan;     // labels pressed in order, each once offered
  // Renewed at each offer, so at the end it holds the last moment at which Cancel was still on
  // show.
  Uint64 lastCancelMs = 0;
  int press(const char* label) {
    const std::string l = label;
    if (std::find(offered.begin(), offered.end(), l) == offered.end()) {
      offered.push_back(l);
      firstMs.push_back(SDL_GetTicks64());
    }
    if (l == "Cancel") lastCancelMs = SDL_GetTicks64();
    // The count of presses so far is the index of the next label. With the plan "Keep it", "Play"
    // a "Play" offered first is ignored, as entry 0 is wanted. The size check comes first so that
    // a finished plan is not read past its end.
    if (pressed.size() < plan.size() && plan[pressed.size()] == l) {
      pressed.push_back(l);
      return 1;
    }
    if (SDL_GetTicks64() - startMs > 20000 && (l == "Cancel" || l == "Quit" || l == "Close")) {
      pressed.push_back(l);
      return 1;
    }
    return 0;
  }
  // 0 for a label that was never offered, so a caller should make sure of the label before it
  // takes a difference.
  Uint64 FirstMs(const char* label) const {
    auto it = std::find(offered.begin(), offered.end(), std::string(label));
    return it == offered.end() ? 0 : firstMs[size_t(it - offered.begin())];
  }
};

// The window started with a dump's path over a folder whose data boots: the
// kit waits for the player's yes. "Keep it" leaves the data as it was and
// offers Play; "Replace it" runs the kit.
TEST(SetupWindow, DataThatBootsIsReplacedOnlyWhenThePlayerSaysSo) {
  struct Case {
    const char* name;
    std::vector<std::string> plan;
    bool kitRuns;
  };
  const Case cases[] = {
      {"KeepIt", {"Keep it", "Play"}, false},
      {"ReplaceIt", {"Replace it", "Play"}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SupportedDump dump;
    FakeSetup s;
    QvTestEnv mode("QV_FAKE_KIT", "mark");
    QvTestEnv driver("SDL_VIDEODRIVER", "dummy");
    QvTestDir src;
    const std::string rom = QvTestWriteFile(src.File("mine.sfc"), dump.bytes);
    Presser player;
    player.plan = k.plan;
    // The hook is a plain function pointer with a user pointer, so the lambda captures nothing and
    // gets its Presser back through the cast.
    QvLauncherTestPress press{[](void* u, const char* l) { return static_cast<Presser*>(u)->press(l); }, &player};
    QvLauncherTestPressSet(&press);
    // The ready function answers 1 throughout, which makes the folder count as data that boots.
    // The result 1 means that the window was left through Play.
    EXPECT_EQ(QvLauncherRun(s.Folder().c_str(), rom.c_str(), [](const char*) { return 1; }), 1);
    // The hook was given the address of a local, so it has to be cleared before press goes out of
    // scope at the end of the round.
    QvLauncherTestPressSet(nullptr);
    EXPECT_EQ(player.pressed, k.plan);
    // The mark mode creates this file in the folder named by --out, so it is there exactly when
    // the kit really ran.
    EXPECT_EQ(access(s.data.File("kit-ran").c_str(), F_OK) == 0, k.kitRuns);
    // The kit ran only when it was allowed to: then its Cancel was offered.
    EXPECT_EQ(std::find(player.offered.begin(), player.offered.end(), "Cancel") != player.offered.end(), k.kitRuns);
  }
  SDL_Quit();
}

// A kit that started by itself and ends while the pointer rests where "Make
// the game data" would be: Play takes that place only after a moment, so a
// click meant for the button before cannot press it.
TEST(SetupWindow, PlayIsNotOfferedTheMomentTheKitEnds) {
  SupportedDump dump;
  FakeSetup s;
  QvTestEnv mode("QV_FAKE_KIT", "mark");
  QvTestEnv driver("SDL_VIDEODRIVER", "dummy");
  // The dump already lies in the data folder under its default name, so the kit starts with no
  // press and the plan holds Play alone.
  QvTestWriteFile(s.data.File(kQvRomDefaultName), dump.bytes);
  Presser player;
  player.plan = {"Play"};
  QvLauncherTestPress press{[](void* u, const char* l) { return static_cast<Presser*>(u)->press(l); }, &player};
  QvLauncherTestPressSet(&press);
  // Ready once the kit has run.
  static std::string marker;
  marker = s.data.File("kit-ran");
  // A lambda that captures would not convert to the function pointer, so the marker's path is kept
  // in a static variable that it can name without capturing.
  QvLauncherReadyFn ready = [](const char*) { return int(access(marker.c_str(), F_OK) == 0); };
  EXPECT_EQ(QvLauncherRun(s.Folder().c_str(), nullptr, ready), 1);
  QvLauncherTestPressSet(nullptr);
  ASSERT_EQ(player.pressed, std::vector<std::string>{"Play"});
  // A time of 0 would mean that Cancel was never offered and the kit was never seen running, and
  // the difference below would then measure nothing.
  ASSERT_NE(player.lastCancelMs, 0u);
  EXPECT_GE(player.FirstMs("Play") - player.lastCancelMs, 500u);
  SDL_Quit();
}

}  // namespace
