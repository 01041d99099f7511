/*
 * Checks the lookups that turn code addresses into symbol names and offsets, the stack walk, and
 * the program's name and command line. WalkHere is the known address: its name, entry point and
 * place on the stack can be predicted. The tests that look up names call QvCodeSymbolsPrime first,
 * because only the program's own symbol table lists that function.
 */
#include "platform/code_site.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "support/own_function.h"

namespace {

// Not exported: only the program's own symbol table names it.
QV_TEST_OWN_FUNCTION int WalkHere(void** frames, int max) {
  int n = QvStackWalk(frames, max);
  asm volatile("" ::: "memory");  // keeps the call from becoming a tail call
  return n;
}

// Gives an empty string when no symbol is found, and then leaves disp untouched.
std::string SymbolOf(const void* pc, uint64_t* disp = nullptr) {
  char name[256];
  uint64_t d = 0;
  if (!QvCodeSymbol(pc, name, sizeof name, &d)) return "";
  if (disp) *disp = d;
  return name;
}

TEST(CodeSite, ProgramBaseNameIsTheTestProgram) {
  EXPECT_STREQ(QvProgramBaseName(), "qv_platform_tests");
}

TEST(CodeSite, CommandLineJoinsArgumentsWithSingleSpaces) {
  std::string line = QvProcessCommandLine();
  ASSERT_FALSE(line.empty());
  EXPECT_NE(line.find("qv_platform_tests"), std::string::npos);
  EXPECT_EQ(line.find('\0'), std::string::npos);
  EXPECT_NE(line.back(), ' ');
}

TEST(CodeSite, OffsetIsTheAddressLessTheLoadAddress) {
  const void* pc = reinterpret_cast<const void*>(&WalkHere);
  uintptr_t base = QvCodeLoadAddress(pc);
  ASSERT_NE(base, 0u);
  EXPECT_EQ(QvCodeOffset(pc), uint64_t(uintptr_t(pc) - base));
  EXPECT_EQ(QvCodeLoadAddress(nullptr), 0u);
}

TEST(CodeSite, PrimedLookupNamesTheProgramsOwnFunctions) {
  ASSERT_EQ(QvCodeSymbolsPrime(), 1);
  const uint8_t* fn = reinterpret_cast<const uint8_t*>(&WalkHere);
  // Starts at a wrong value, so the zero expected below must really have been written.
  uint64_t disp = 99;
  EXPECT_NE(SymbolOf(fn, &disp).find("WalkHere"), std::string::npos);
  EXPECT_EQ(disp, 0u);
  EXPECT_NE(SymbolOf(fn + 3, &disp).find("WalkHere"), std::string::npos);
  EXPECT_EQ(disp, 3u);
  // Exported symbols of shared libraries come from the dynamic linker.
  EXPECT_EQ(SymbolOf(reinterpret_cast<const void*>(&getpid)).empty(), false);
  char name[8] = "x";
  EXPECT_EQ(QvCodeSymbol(nullptr, name, sizeof name, nullptr), 0);
  EXPECT_STREQ(name, "");
}

TEST(CodeSite, LongSymbolNamesAreCutToTheBuffer) {
  QvCodeSymbolsPrime();
  char name[6];
  ASSERT_EQ(QvCodeSymbol(reinterpret_cast<const void*>(&WalkHere), name, sizeof name, nullptr), 1);
  // Six bytes hold five characters and the terminator.
  EXPECT_EQ(strlen(name), 5u);
}

TEST(CodeSite, StackWalkStartsInTheCaller) {
  QvCodeSymbolsPrime();
  void* frames[8];
  int n = WalkHere(frames, 8);
  // At least WalkHere itself and the test body that called it.
  ASSERT_GE(n, 2);
  EXPECT_NE(SymbolOf(frames[0]).find("WalkHere"), std::string::npos);
  EXPECT_EQ(WalkHere(frames, 1), 1);
  EXPECT_EQ(QvStackWalk(frames, 0), 0);
}

}  // namespace
