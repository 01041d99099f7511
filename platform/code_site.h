// Identities of code for debug files and traces: a return address as an offset
// into the program's image, the program's base name, symbols and stack walks.
#pragma once

#include <cstddef>
#include <cstdint>

// The load address of the object (program or shared library) holding the
// code address, or 0 when unknown.
uintptr_t QvCodeLoadAddress(const void* pc);
// pc minus its object's load address: stable from run to run of one build.
uint64_t QvCodeOffset(const void* pc);
// The program file's base name (text after the last '/' or '\'), at most 63
// characters; "" when unknown.
const char* QvProgramBaseName();
// The symbol holding pc, into name (cut to cap), with the displacement from
// its start; 1 when one was found.
int QvCodeSymbol(const void* pc, char* name, size_t cap, uint64_t* displacement);
// Up to max return addresses of the calling thread, innermost first.
int QvStackWalk(void** frames, int max);
// For a fault handler: the interrupted code's stack, starting with the frame
// at pc (the faulting instruction), up to max entries; the handler's own
// frames are left out. Just pc when the walk does not reach it.
int QvStackWalkFrom(const void* pc, void** frames, int max);
// Loads ahead of time what the lookups above need (the unwinder, the
// program's own function symbols), so that afterwards QvCodeSymbol,
// QvCodeOffset and the stack walks allocate nothing and may run inside a
// fault handler (code in shared libraries is still looked up through the
// dynamic linker). Without it only exported symbols are found. 1 when the
// program's symbols were loaded.
int QvCodeSymbolsPrime();
// The command line of the process as one text with single spaces; "" when
// unknown.
const char* QvProcessCommandLine();
