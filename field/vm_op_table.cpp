// The op table: every op byte of the event scripts with its name, length,
// phases, frame behaviour, game routine and routes.
#include "field/vm_ops.h"

#include "field/object_move.h"

// name, game, length, length rule, phases, frame, traced, port, run, init
static constexpr QvVmOpInfo kOps[256] = {
    {"return", 0x5F74, 1, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameStop, 0, nullptr, nullptr, nullptr},  // $00
    {nullptr, 0, 1, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $01
    {"call2", 0x5FB6, 3, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameCont, 1, nullptr, QvVmOpCallRun, nullptr},  // $02
    {"call3", 0x607E, 3, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameWait, 1, nullptr, QvVmOpCallRun, nullptr},  // $03
    {"callwait", 0x6109, 3, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameWait, 1, nullptr, QvVmOpCallRun, nullptr},  // $04
    {"pcall2", 0x61E9, 3, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameCont, 1, nullptr, QvVmOpCallRun, nullptr},  // $05
    {"pcall3", 0x61FE, 3, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameWait, 1, nullptr, QvVmOpCallRun, nullptr},  // $06
    {"pcallwait", 0x6214, 3, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameWait, 1, nullptr, QvVmOpCallRun, nullptr},  // $07
    {"busyset", 0x6240, 1, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameCont, 0, nullptr, QvVmOpBusyRun, nullptr},  // $08
    {"busyclr", 0x624B, 1, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameCont, 0, nullptr, QvVmOpBusyRun, nullptr},  // $09
    {"despawn", 0x6254, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, QvVmPortObjSwitchOps, QvVmOpObjSwitchRun, QvVmOpObjSwitchInit},  // $0A
    {"objoff", 0x6269, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameVaries, 0, QvVmPortObjSwitchOps, QvVmOpObjSwitchRun, QvVmOpObjSwitchInit},  // $0B
    {"objon", 0x6282, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, QvVmPortObjSwitchOps, QvVmOpObjSwitchRun, QvVmOpObjSwitchInit},  // $0C
    {"collgate", 0x6295, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameCont, 0, nullptr, QvVmOpSetupRun, QvVmOpSetupInit},  // $0D
    {"snapopt", 0x62A4, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameCont, 0, nullptr, QvVmOpSetupRun, QvVmOpSetupInit},  // $0E
    {"face0", 0x5535, 1, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameYield, 0, QvVmPortFacingOps, QvVmOpFacingRun, QvVmOpFacingInit},  // $0F
    {"jmpfwd", 0x62B5, 2, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortBranchOps, nullptr, nullptr},  // $10
    {"jmpback", 0x62CB, 2, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortBranchOps, nullptr, nullptr},  // $11
    {"brlocal", 0x62DE, 5, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortBranchOps, nullptr, nullptr},  // $12
    {"brloc16i", 0x6313, 6, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortBranchOps, nullptr, nullptr},  // $13
    {"brloc8loc8", 0x6361, 5, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortBranchOps, nullptr, nullptr},  // $14
    {"brloc16loc16", 0x63A4, 5, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortBranchOps, nullptr, nullptr},  // $15
    {"brglobal", 0x63E6, 5, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortBranchOps, nullptr, nullptr},  // $16
    {"face1", 0x5539, 1, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameYield, 0, QvVmPortFacingOps, QvVmOpFacingRun, QvVmOpFacingInit},  // $17
    {"brstory", 0x6442, 3, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortBranchOps, nullptr, nullptr},  // $18
    {"resfromloc", 0x653B, 2, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortResultOps, nullptr, nullptr},  // $19
    {"brresult", 0x6568, 3, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortResultOps, nullptr, nullptr},  // $1A
    {"face2", 0x553D, 1, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameYield, 0, QvVmPortFacingOps, QvVmOpFacingRun, QvVmOpFacingInit},  // $1B
    {"resfromglb", 0x654E, 3, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortResultOps, nullptr, nullptr},  // $1C
    {"face3", 0x5541, 1, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameYield, 0, QvVmPortFacingOps, QvVmOpFacingRun, QvVmOpFacingInit},  // $1D
    {"facetgt0", 0x556C, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameYield, 0, QvVmPortFacingOps, QvVmOpFacingRun, QvVmOpFacingInit},  // $1E
    {"facetgt1", 0x5579, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameYield, 0, QvVmPortFacingOps, QvVmOpFacingRun, QvVmOpFacingInit},  // $1F
    {"rdparty", 0x658F, 2, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortReadOps, nullptr, nullptr},  // $20
    {"rdtile", 0x65AA, 4, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameCont, 0, nullptr, QvVmOpTileReadRun, QvVmOpTileReadInit},  // $21
    {"rdtileslot", 0x65EB, 4, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameCont, 0, nullptr, QvVmOpTileReadRun, QvVmOpTileReadInit},  // $22
    {"rdface", 0x65F8, 3, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortReadOps, nullptr, nullptr},  // $23
    {"rdfaceslot", 0x661F, 3, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortReadOps, nullptr, nullptr},  // $24
    {"facetgt2", 0x5586, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameYield, 0, QvVmPortFacingOps, QvVmOpFacingRun, QvVmOpFacingInit},  // $25
    {"facetgt3", 0x5593, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameYield, 0, QvVmPortFacingOps, QvVmOpFacingRun, QvVmOpFacingInit},  // $26
    {"skipinact", 0x662C, 3, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortSkipOps, nullptr, nullptr},  // $27
    {"skipfarcam", 0x6655, 3, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortSkipOps, nullptr, nullptr},  // $28
    {"captionrec", 0x3E84, 2, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortCaptionOps, nullptr, nullptr},  // $29
    {"setbit54a", 0x3ED6, 1, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameYield, 0, QvVmPortCaptionOps, nullptr, nullptr},  // $2A
    {"setbit54b", 0x3EDE, 1, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameYield, 0, QvVmPortCaptionOps, nullptr, nullptr},  // $2B
    {"scrollset2", 0x3EE6, 3, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameYield, 0, QvVmPortCaptionOps, nullptr, nullptr},  // $2C
    {"skipnoinput", 0x66A5, 2, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameCont, 0, nullptr, QvVmOpSkipNoInputRun, nullptr},  // $2D
    {"slot/blob", 0x4A4E, 1, kQvVmLenColourBlock, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameVaries, 0, QvVmPortColourBlockOp, QvVmOpColourBlockRun, QvVmOpColourBlockInit},  // $2E
    {"set0BE3", 0x3F12, 3, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortCaptionOps, nullptr, nullptr},  // $2F
    {"brF8b1", 0x66B2, 2, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortInputOps, nullptr, nullptr},  // $30
    {"brF8b7", 0x66BC, 2, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortInputOps, nullptr, nullptr},  // $31
    {"setbit54c", 0x3EE2, 1, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameYield, 0, QvVmPortCaptionOps, nullptr, nullptr},  // $32
    {"palupload", 0x3711, 2, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortPaletteUpload, nullptr, nullptr},  // $33
    {"brF2b7", 0x66C6, 2, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortInputOps, nullptr, nullptr},  // $34
    {"brF2b3", 0x66E5, 2, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortInputOps, nullptr, nullptr},  // $35
    {"brF2b6", 0x66EF, 2, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortInputOps, nullptr, nullptr},  // $36
    {"brF2b2", 0x66F9, 2, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortInputOps, nullptr, nullptr},  // $37
    {"brF2b5", 0x6705, 2, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortInputOps, nullptr, nullptr},  // $38
    {"brF2b4", 0x670F, 2, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortInputOps, nullptr, nullptr},  // $39
    {nullptr, 0, 3, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $3A
    {"br50b1", 0x6719, 2, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortInputOps, nullptr, nullptr},  // $3B
    {"br50b7", 0x6724, 2, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortInputOps, nullptr, nullptr},  // $3C
    {nullptr, 0, 3, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $3D
    {nullptr, 0, 3, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $3E
    {"br51b7", 0x6732, 2, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortInputOps, nullptr, nullptr},  // $3F
    {"br51b3", 0x6740, 2, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortInputOps, nullptr, nullptr},  // $40
    {"br51b6", 0x674E, 2, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortInputOps, nullptr, nullptr},  // $41
    {"br51b2", 0x675C, 2, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortInputOps, nullptr, nullptr},  // $42
    {"br51b5", 0x676A, 2, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortInputOps, nullptr, nullptr},  // $43
    {"br51b4", 0x6778, 2, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortInputOps, nullptr, nullptr},  // $44
    {nullptr, 0, 3, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $45
    {nullptr, 0, 3, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $46
    {"set016B", 0x6788, 2, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortInputOps, nullptr, nullptr},  // $47
    {"peek8", 0x6792, 5, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, QvVmPortPeekOps, QvVmRunPorted, QvVmInitPorted},  // $48
    {"peek16", 0x67C7, 5, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, QvVmPortPeekOps, QvVmRunPorted, QvVmInitPorted},  // $49
    {"poke24", 0x67D7, 5, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, QvVmPortPokeOps, QvVmRunPorted, QvVmInitPorted},  // $4A
    {"poke24w", 0x67FB, 6, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, QvVmPortPokeOps, QvVmRunPorted, QvVmInitPorted},  // $4B
    {"pokevar", 0x680C, 5, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, QvVmPortPokeOps, QvVmRunPorted, QvVmInitPorted},  // $4C
    {"pokevarw", 0x6829, 5, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, QvVmPortPokeOps, QvVmRunPorted, QvVmInitPorted},  // $4D
    {"blobcopy", 0x6846, 1, kQvVmLenBlobCopy, kQvVmPhaseShared, kQvVmFrameCont, 0, nullptr, QvVmOpBlobCopyRun, nullptr},  // $4E
    {"locsetimm", 0x68A5, 3, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameCont, 0, nullptr, QvVmOpVarsRun, QvVmOpVarsInit},  // $4F
    {"loc=imm16", 0x68C6, 4, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, QvVmPortAssignOps, QvVmRunPorted, QvVmInitPorted},  // $50
    {"loc=loc8", 0x68E9, 3, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, QvVmPortAssignOps, QvVmRunPorted, QvVmInitPorted},  // $51
    {"loc=loc16", 0x6913, 3, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, QvVmPortAssignOps, QvVmRunPorted, QvVmInitPorted},  // $52
    {"loc=glb8", 0x693D, 4, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, QvVmPortAssignOps, QvVmRunPorted, QvVmInitPorted},  // $53
    {"loc=glb16", 0x6964, 4, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, QvVmPortAssignOps, QvVmRunPorted, QvVmInitPorted},  // $54
    {"loc=story", 0x698B, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, QvVmPortAssignOps, QvVmRunPorted, QvVmInitPorted},  // $55
    {"glb=imm8", 0x69A6, 4, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, QvVmPortAssignOps, QvVmRunPorted, QvVmInitPorted},  // $56
    {"loadpc0", 0x41E4, 1, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameCont, 0, nullptr, QvVmOpLoadRun, QvVmOpLoadInit},  // $57
    {"glb=loc8", 0x69C4, 4, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, QvVmPortAssignOps, QvVmRunPorted, QvVmInitPorted},  // $58
    {"glb=loc16", 0x69EB, 4, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, QvVmPortAssignOps, QvVmRunPorted, QvVmInitPorted},  // $59
    {"storyline", 0x6A12, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameCont, 0, nullptr, QvVmOpVarsRun, QvVmOpVarsInit},  // $5A
    {"loc+=i8", 0x6A1F, 3, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, QvVmPortArithOps, QvVmRunPorted, QvVmInitPorted},  // $5B
    {"loadpc1", 0x41EC, 1, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameCont, 0, nullptr, QvVmOpLoadRun, QvVmOpLoadInit},  // $5C
    {nullptr, 0, 3, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $5D
    {"loc+=l16", 0x6A74, 3, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, QvVmPortArithOps, QvVmRunPorted, QvVmInitPorted},  // $5E
    {"loc-=i8", 0x6AA3, 3, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, QvVmPortArithOps, QvVmRunPorted, QvVmInitPorted},  // $5F
    {"loc-=i16", 0x6AC9, 4, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, QvVmPortArithOps, QvVmRunPorted, QvVmInitPorted},  // $60
    {"loc-=l8", 0x6AF1, 3, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, QvVmPortArithOps, QvVmRunPorted, QvVmInitPorted},  // $61
    {"loadpc2", 0x41F4, 1, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameCont, 0, nullptr, QvVmOpLoadRun, QvVmOpLoadInit},  // $62
    {"locbitset", 0x6B20, 3, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, QvVmPortArithOps, QvVmRunPorted, QvVmInitPorted},  // $63
    {"locbitclr", 0x6B4B, 3, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, QvVmPortArithOps, QvVmRunPorted, QvVmInitPorted},  // $64
    {"glbset", 0x6B76, 3, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameCont, 0, nullptr, QvVmOpVarsRun, QvVmOpVarsInit},  // $65
    {"glbclr", 0x6BA4, 3, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameCont, 0, nullptr, QvVmOpVarsRun, QvVmOpVarsInit},  // $66
    {"loc&=i8", 0x6BD2, 3, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, QvVmPortArithOps, QvVmRunPorted, QvVmInitPorted},  // $67
    {"loadpc4", 0x41FC, 1, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameCont, 0, nullptr, QvVmOpLoadRun, QvVmOpLoadInit},  // $68
    {"loc|=i8", 0x6BF7, 3, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, QvVmPortArithOps, QvVmRunPorted, QvVmInitPorted},  // $69
    {"loadpc3", 0x4204, 1, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameCont, 0, nullptr, QvVmOpLoadRun, QvVmOpLoadInit},  // $6A
    {"loc^=i8", 0x6C1C, 3, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, QvVmPortArithOps, QvVmRunPorted, QvVmInitPorted},  // $6B
    {"loadpc5", 0x420C, 1, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameCont, 0, nullptr, QvVmOpLoadRun, QvVmOpLoadInit},  // $6C
    {"loadpc6", 0x4214, 1, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameCont, 0, nullptr, QvVmOpLoadRun, QvVmOpLoadInit},  // $6D
    {nullptr, 0, 5, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $6E
    {"loc>>=i8", 0x6C41, 3, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, QvVmPortArithOps, QvVmRunPorted, QvVmInitPorted},  // $6F
    {nullptr, 0, 3, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $70
    {"locinc", 0x6C69, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameCont, 0, QvVmPortIncOps, QvVmRunPorted, QvVmInitPorted},  // $71
    {"locinc16", 0x6C85, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameCont, 0, QvVmPortIncOps, QvVmRunPorted, QvVmInitPorted},  // $72
    {"locdec", 0x6CA1, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameCont, 0, QvVmPortIncOps, QvVmRunPorted, QvVmInitPorted},  // $73
    {nullptr, 0, 3, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $74
    {"locset1", 0x6CBD, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameCont, 0, QvVmPortIncOps, QvVmRunPorted, QvVmInitPorted},  // $75
    {"locset1w", 0x6CD6, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameCont, 0, QvVmPortIncOps, QvVmRunPorted, QvVmInitPorted},  // $76
    {"locset0", 0x6CF0, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameCont, 0, QvVmPortIncOps, QvVmRunPorted, QvVmInitPorted},  // $77
    {nullptr, 0, 3, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $78
    {nullptr, 0, 1, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $79
    {"movetick", 0x4D06, 4, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameWait, 0, QvVmPortArcMoveOp, QvVmOpArcMoveRun, nullptr},  // $7A
    {nullptr, 0, 5, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $7B
    {"showobj", 0x4CEC, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameYield, 1, nullptr, QvVmOpShowRun, QvVmOpShowInit},  // $7C
    {"hideobj", 0x4CF9, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameYield, 1, nullptr, QvVmOpShowRun, QvVmOpShowInit},  // $7D
    {"hide80", 0x4CE6, 1, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameYield, 0, nullptr, QvVmOpShowRun, QvVmOpShowInit},  // $7E
    {"fe00step", 0x6D09, 2, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortRandomOp, nullptr, nullptr},  // $7F
    {"loadpc", 0x421E, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameCont, 0, nullptr, QvVmOpLoadRun, QvVmOpLoadInit},  // $80
    {"loadnpc81", 0x4476, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameCont, 0, nullptr, QvVmOpLoadRun, QvVmOpLoadInit},  // $81
    {"loadnpc", 0x4590, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameCont, 0, nullptr, QvVmOpLoadRun, QvVmOpLoadInit},  // $82
    {"loadenemy", 0x46DF, 3, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameCont, 0, nullptr, QvVmOpLoadRun, QvVmOpLoadInit},  // $83
    {"setsolid", 0x4867, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameCont, 0, nullptr, QvVmOpSetupRun, QvVmOpSetupInit},  // $84
    {nullptr, 0, 1, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $85
    {nullptr, 0, 1, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $86
    {"period", 0x4876, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameCont, 0, nullptr, QvVmOpSetupRun, QvVmOpSetupInit},  // $87
    {"colorfx", 0x4892, 1, kQvVmLenColourFx, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameVaries, 0, QvVmPortColourFxOp, QvVmOpColourFxRun, QvVmOpColourFxInit},  // $88
    {"speed", 0x4B49, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameCont, 0, QvVmPortSpeedOps, QvVmOpSetupRun, QvVmOpSetupInit},  // $89
    {"speedind", 0x4B58, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameCont, 0, QvVmPortSpeedOps, QvVmOpSetupRun, QvVmOpSetupInit},  // $8A
    {"placetile", 0x4B74, 3, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameCont, 0, nullptr, QvVmOpPlaceRun, QvVmOpPlaceInit},  // $8B
    {"placeind", 0x4BC3, 3, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameCont, 0, nullptr, QvVmOpPlaceRun, QvVmOpPlaceInit},  // $8C
    {"placepix", 0x4C27, 5, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameCont, 0, nullptr, QvVmOpPlaceRun, QvVmOpPlaceInit},  // $8D
    {"setprio", 0x4C74, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameCont, 1, nullptr, QvVmOpPlaceRun, QvVmOpPlaceInit},  // $8E
    {"movetopc", 0x5429, 2, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameMove, 0, nullptr, QvFieldMoveRun, nullptr},  // $8F
    {"show", 0x4CD5, 1, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameYield, 1, nullptr, QvVmOpShowRun, QvVmOpShowInit},  // $90
    {"hide", 0x4CE0, 1, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameYield, 1, nullptr, QvVmOpShowRun, QvVmOpShowInit},  // $91
    {"movehdg", 0x4E73, 3, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameMove, 0, nullptr, QvFieldMoveRun, nullptr},  // $92
    {nullptr, 0, 1, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $93
    {"movetoactor", 0x5215, 2, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameMove, 0, nullptr, QvFieldMoveRun, nullptr},  // $94
    {"movetoactorS", 0x5410, 2, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameMove, 0, nullptr, QvFieldMoveRun, nullptr},  // $95
    {"movetile", 0x4F61, 3, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameMove, 1, nullptr, QvFieldMoveRun, nullptr},  // $96
    {"movetileind", 0x5084, 3, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameMove, 0, nullptr, QvFieldMoveRun, nullptr},  // $97
    {"movetoobjd", 0x534A, 3, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameMove, 0, nullptr, QvFieldMoveRun, nullptr},  // $98
    {"movetoslotd", 0x550E, 3, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameMove, 0, nullptr, QvFieldMoveRun, nullptr},  // $99
    {nullptr, 0, 4, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameMove, 0, nullptr, QvFieldMoveRun, nullptr},  // $9A
    {nullptr, 0, 1, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $9B
    {"slide", 0x4EC7, 3, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameMove, 0, nullptr, QvFieldMoveRun, nullptr},  // $9C
    {"movehdgind", 0x4F0A, 3, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameMove, 0, nullptr, QvFieldMoveRun, nullptr},  // $9D
    {"movetoobj", 0x52C0, 2, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameMove, 0, nullptr, QvFieldMoveRun, nullptr},  // $9E
    {"movetoslot", 0x54F5, 2, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameMove, 0, nullptr, QvFieldMoveRun, nullptr},  // $9F
    {nullptr, 0, 3, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameMove, 1, nullptr, QvFieldMoveRun, nullptr},  // $A0
    {"movetilesil", 0x5191, 3, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameMove, 0, nullptr, QvFieldMoveRun, nullptr},  // $A1
    {nullptr, 0, 1, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $A2
    {nullptr, 0, 1, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $A3
    {nullptr, 0, 1, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $A4
    {nullptr, 0, 1, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $A5
    {"faceop", 0x5545, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameYield, 0, QvVmPortFacingOps, QvVmOpFacingRun, QvVmOpFacingInit},  // $A6
    {"faceind", 0x5557, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameYield, 0, QvVmPortFacingOps, QvVmOpFacingRun, QvVmOpFacingInit},  // $A7
    {"faceobj", 0x55A0, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameVaries, 0, nullptr, QvVmOpFacingRun, QvVmOpFacingInit},  // $A8
    {"facepc", 0x5605, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameVaries, 0, nullptr, QvVmOpFacingRun, QvVmOpFacingInit},  // $A9
    {"animeset", 0x2E67, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 2, QvVmPortAnimOps, QvVmOpAnimRun, QvVmOpAnimInit},  // $AA
    {"animeonce", 0x2E9A, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameWait, 2, QvVmPortAnimOps, QvVmOpAnimRun, QvVmOpAnimInit},  // $AB
    {"animasm", 0x2F71, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameYield, 2, QvVmPortAnimOps, QvVmOpAnimRun, QvVmOpAnimInit},  // $AC
    {"wait", 0x2F96, 2, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameWait, 0, nullptr, QvVmOpWaitRun, nullptr},  // $AD
    {"animeoff", 0x2E8F, 1, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, QvVmPortAnimOps, QvVmOpAnimRun, QvVmOpAnimInit},  // $AE
    {nullptr, 0, 1, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameStop, 0, nullptr, nullptr, nullptr},  // $AF
    {nullptr, 0, 1, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameStop, 0, nullptr, nullptr, nullptr},  // $B0
    {nullptr, 0, 1, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameYield, 0, nullptr, nullptr, nullptr},  // $B1
    {nullptr, 0, 1, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameStop, 0, nullptr, nullptr, nullptr},  // $B2
    {"animeset0", 0x2E87, 1, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, QvVmPortAnimOps, QvVmOpAnimRun, QvVmOpAnimInit},  // $B3
    {"animeset1", 0x2E8B, 1, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, QvVmPortAnimOps, QvVmOpAnimRun, QvVmOpAnimInit},  // $B4
    {"movetoactorP", 0x3546, 2, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameMove, 0, nullptr, QvFieldMoveRun, nullptr},  // $B5
    {"movetoactorPS", 0x354F, 2, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameMove, 0, nullptr, QvFieldMoveRun, nullptr},  // $B6
    {"animerep", 0x2F01, 3, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameWait, 2, QvVmPortAnimOps, QvVmOpAnimRun, QvVmOpAnimInit},  // $B7
    {"textstage", 0x3557, 4, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, nullptr, QvVmOpTextStageRun, QvVmOpTextStageInit},  // $B8
    {"wait4", 0x2FC6, 1, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameWait, 0, nullptr, QvVmOpWaitRun, nullptr},  // $B9
    {"wait08", 0x2FCA, 1, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameWait, 0, nullptr, QvVmOpWaitRun, nullptr},  // $BA
    {"textreq", 0x3570, 2, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameWait, 0, nullptr, QvVmOpTextBoxRun, nullptr},  // $BB
    {"wait10", 0x2FD2, 1, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameWait, 0, nullptr, QvVmOpWaitRun, nullptr},  // $BC
    {"wait20", 0x2FCE, 1, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameWait, 0, nullptr, QvVmOpWaitRun, nullptr},  // $BD
    {nullptr, 0, 1, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $BE
    {nullptr, 0, 1, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $BF
    {"choice0", 0x3643, 3, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameWait, 0, nullptr, QvVmOpTextBoxRun, nullptr},  // $C0
    {"textreq1", 0x35B5, 2, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameWait, 0, nullptr, QvVmOpTextBoxRun, nullptr},  // $C1
    {"textreq2", 0x35FC, 2, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameWait, 0, nullptr, QvVmOpTextBoxRun, nullptr},  // $C2
    {"choice1", 0x36AA, 3, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameWait, 0, nullptr, QvVmOpTextBoxRun, nullptr},  // $C3
    {"choice2", 0x36DD, 3, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameWait, 0, nullptr, QvVmOpTextBoxRun, nullptr},  // $C4
    {nullptr, 0, 2, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $C5
    {nullptr, 0, 1, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $C6
    {"additemvar", 0x37C7, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, nullptr, QvVmOpPartyRun, QvVmOpPartyInit},  // $C7
    {"reqack", 0x3757, 2, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameWait, 0, nullptr, QvVmOpRequestRun, nullptr},  // $C8
    {"hasitem", 0x3780, 3, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, nullptr, QvVmOpPartyRun, QvVmOpPartyInit},  // $C9
    {"additem", 0x37B1, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, nullptr, QvVmOpPartyRun, QvVmOpPartyInit},  // $CA
    {"delitem", 0x37E3, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, nullptr, QvVmOpPartyRun, QvVmOpPartyInit},  // $CB
    {"hasgold", 0x3827, 4, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, nullptr, QvVmOpPartyRun, QvVmOpPartyInit},  // $CC
    {"addgold", 0x385B, 3, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, nullptr, QvVmOpPartyRun, QvVmOpPartyInit},  // $CD
    {"subgold", 0x3874, 3, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, nullptr, QvVmOpPartyRun, QvVmOpPartyInit},  // $CE
    {"inroster", 0x388D, 3, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, nullptr, QvVmOpPartyRun, QvVmOpPartyInit},  // $CF
    {"addreserve", 0x38BE, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameYield, 0, nullptr, QvVmOpPartyRun, QvVmOpPartyInit},  // $D0
    {"dropparty", 0x38D3, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameYield, 0, nullptr, QvVmOpPartyRun, QvVmOpPartyInit},  // $D1
    {"inparty", 0x38E8, 3, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, nullptr, QvVmOpPartyRun, QvVmOpPartyInit},  // $D2
    {"joinparty", 0x3919, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameYield, 0, nullptr, QvVmOpPartyRun, QvVmOpPartyInit},  // $D3
    {"leaveparty", 0x394E, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameVaries, 0, nullptr, QvVmOpPartyRun, QvVmOpPartyInit},  // $D4
    {nullptr, 0, 3, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameYield, 0, nullptr, QvVmOpPartyRun, QvVmOpPartyInit},  // $D5
    {nullptr, 0, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameVaries, 0, nullptr, QvVmOpPartyRun, QvVmOpPartyInit},  // $D6
    {"itemcount", 0x37F9, 3, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 0, nullptr, QvVmOpPartyRun, QvVmOpPartyInit},  // $D7
    {"rendezvous", 0x3A83, 3, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameWait, 0, nullptr, QvVmOpBattleRun, nullptr},  // $D8
    {"scatter3", 0x326C, 7, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameWait, 0, nullptr, QvVmOpScatter3Run, nullptr},  // $D9
    {"scatter2", 0x345A, 1, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameWait, 0, nullptr, QvVmOpScatter2Run, nullptr},  // $DA
    {nullptr, 0, 1, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $DB
    {nullptr, 0, 5, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $DC
    {"chgloc", 0x3B1B, 5, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameCont, 0, nullptr, QvVmOpLocChangeRun, nullptr},  // $DD
    {"chgloc1", 0x3B45, 5, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameCont, 0, nullptr, QvVmOpLocChangeRun, nullptr},  // $DE
    {nullptr, 0, 5, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameWait, 0, nullptr, QvVmOpLocChangeRun, nullptr},  // $DF
    {"chglocfade", 0x3AB7, 5, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameWait, 0, nullptr, QvVmOpLocChangeRun, nullptr},  // $E0
    {nullptr, 0, 5, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameWait, 0, nullptr, QvVmOpLocChangeRun, nullptr},  // $E1
    {"chglocvars", 0x3B9E, 5, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameWait, 0, QvVmPortChangeLocVars, QvVmOpLocChangeRun, nullptr},  // $E2
    {"ctllock", 0x3C05, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameCont, 1, nullptr, QvVmOpControlLockRun, QvVmOpControlLockInit},  // $E3
    {"tilecopy", 0x3D97, 8, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameYield, 1, QvVmPortTileCopyOp, QvVmOpTileCopyRun, QvVmOpTileCopyInit},  // $E4
    {"copyreq", 0x3DC5, 8, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameYield, 1, QvVmPortCopyRequestOp, QvVmOpCopyRequestRun, nullptr},  // $E5
    {"scrollset", 0x3DF4, 5, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortScrollOps, nullptr, nullptr},  // $E6
    {"scrollwait", 0x3E30, 3, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameWait, 0, nullptr, QvVmOpScrollWaitRun, nullptr},  // $E7
    {"sfxpost", 0x3C11, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameYield, 0, nullptr, QvVmOpSoundRun, QvVmOpSoundInit},  // $E8
    {nullptr, 0, 1, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $E9
    {"songpost", 0x3C2F, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameYield, 0, nullptr, QvVmOpSoundRun, QvVmOpSoundInit},  // $EA
    {"sndtriple", 0x3C4C, 3, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameYield, 0, nullptr, QvVmOpSoundRun, QvVmOpSoundInit},  // $EB
    {"sndraw", 0x3C98, 4, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameYield, 0, nullptr, QvVmOpSoundRun, QvVmOpSoundInit},  // $EC
    {"waitapu1", 0x3CBC, 1, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameWait, 0, nullptr, QvVmOpSoundRun, nullptr},  // $ED
    {"waitsound", 0x3CC5, 1, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameWait, 0, nullptr, QvVmOpSoundRun, nullptr},  // $EE
    {nullptr, 0, 1, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $EF
    {"fadeset", 0x3CD0, 2, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseShared, kQvVmFrameYield, 0, nullptr, QvVmOpFadeRun, QvVmOpFadeInit},  // $F0
    {"colormath", 0x3D07, 1, kQvVmLenColourMath, kQvVmPhaseRun, kQvVmFrameVaries, 0, QvVmPortColourMathOps, QvVmRunPorted, nullptr},  // $F1
    {"fadewait", 0x3CFD, 1, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameWait, 0, nullptr, QvVmOpFadeWaitRun, nullptr},  // $F2
    {"waitbit", 0x3D7A, 1, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameWait, 0, nullptr, QvVmOpFadeWaitRun, nullptr},  // $F3
    {"setBC", 0x3D84, 2, kQvVmLenFixed, kQvVmPhasePort, kQvVmFrameCont, 0, QvVmPortScrollOps, nullptr, nullptr},  // $F4
    {nullptr, 0, 1, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $F5
    {nullptr, 0, 1, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $F6
    {nullptr, 0, 1, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $F7
    {"healall", 0x3E5C, 1, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameYield, 0, nullptr, QvVmOpPartyRun, QvVmOpPartyInit},  // $F8
    {"healhp", 0x3E6E, 1, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameYield, 0, nullptr, QvVmOpPartyRun, QvVmOpPartyInit},  // $F9
    {"healmp", 0x3E75, 1, kQvVmLenFixed, kQvVmPhaseInit | kQvVmPhaseRun, kQvVmFrameYield, 0, nullptr, QvVmOpPartyRun, QvVmOpPartyInit},  // $FA
    {nullptr, 0, 1, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $FB
    {nullptr, 0, 1, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $FC
    {nullptr, 0, 2, kQvVmLenFixed, 0, kQvVmFrameCont, 0, nullptr, nullptr, nullptr},  // $FD
    {"interp8", 0x3F26, 18, kQvVmLenFixed, kQvVmPhaseRun, kQvVmFrameYield, 0, QvVmPortColourMathOps, QvVmRunPorted, nullptr},  // $FE
    {"screenmode", 0x3FAF, 1, kQvVmLenScreenMode, kQvVmPhaseRun, kQvVmFrameWait, 0, nullptr, QvVmOpScreenModeRun, nullptr},  // $FF
};

// Finds the row by using the op byte as a direct index into kOps. The table has 256 entries and op
// is a uint8_t, so $00 to $FF are all in range, no check is needed and the result is never null.
// The pointer refers to static constant data, so it stays valid for the whole run, must not be
// freed, and can be compared or cached by callers.
const QvVmOpInfo* QvVmOpInfoGet(uint8_t op) { return &kOps[op]; }

// Bounds-checked read that lets the length rules look at operand bytes without first proving that
// they exist. A position before the start or at or past codeLen reads as 0, so a script cut off in
// the middle of an op still gets a definite length, worked out as if zeros followed. The result is
// widened to uint32_t so that callers can shift and combine bytes in unsigned arithmetic. The
// pointer itself is not tested here; QvVmOpLength rejects null before it makes any call.
static uint32_t CodeByte(const uint8_t* code, int32_t codeLen, int64_t at) {
  // Both tests run before code[at] is evaluated, so an outside position never touches memory. The
  // comparison is done in 64 bits because at is int64_t and codeLen is promoted to match. With
  // codeLen 10, at 9 reads the last byte, while at 10 and at -1 both give 0. A zero or negative
  // codeLen makes every position read as 0.
  return at >= 0 && at < codeLen ? code[at] : 0;
}

// Gives the whole size in bytes of the op at offset, counting the op byte itself, so offset plus
// the result is where the next op starts. The table row picks the rule: most ops have a constant
// length, and five work it out from the bytes that follow. A result of 0 means there is no op at
// that place, and a loop that steps through a script must stop on it. The result is not clipped to
// the buffer: op $02 at offset 9 of a 10-byte script still returns 3, so callers must compare the
// end with codeLen themselves.
int32_t QvVmOpLength(const uint8_t* code, int32_t codeLen, int32_t offset) {
  // Zero is free to serve as the failure value because no real op yields it: the smallest fixed
  // length in the table is 1 and the computed rules give at least 2. An empty script needs no test
  // of its own, since once offset is known to be non-negative, a codeLen of 0 or less always
  // satisfies offset >= codeLen. Past this line code[offset] is a valid read.
  if (!code || offset < 0 || offset >= codeLen) return 0;
  // Reads relative to the op: b(0) is the op byte, b(1) the first byte after it, and so on. The
  // offset is widened to 64 bits before k is added, because an offset close to the int32_t maximum
  // plus a small k would otherwise overflow a signed int, which is undefined behaviour. The
  // captures are by reference, which is fine as the lambda does not outlive this call.
  auto b = [&](int k) { return CodeByte(code, codeLen, int64_t(offset) + k); };
  // A plain index is enough here, because the guard above has proved that offset lies inside the
  // script. The row is bound by reference, so nothing is copied. Ops without a name have a length
  // in the table too, such as 3 for $3A and 5 for $6E, so a walk can step over them and stay
  // aligned with the ops that follow.
  const QvVmOpInfo& row = kOps[code[offset]];
  // The rule is tested rather than the op number, so another op with the same layout needs just
  // the same rule in its table row and no change here. Rows with a computed rule carry 1 in their
  // length field, which this switch never reads for them. Code that needs a size must therefore
  // call this function and not take length straight from the row returned by QvVmOpInfoGet.
  switch (row.rule) {
    // Used by op $2E. The top two bits of the byte after the op choose between three shapes: a
    // fixed 6-byte form, a form that carries its own size, and a 2-byte form. The order of the
    // tests matters, because a byte can have both bits set.
    case kQvVmLenColourBlock:
      // Bit 6 is tested first and wins over bit 7. A second byte of $C0 has both bits set and
      // gives 6, while $80 falls through to the sized form below. Swapping the two tests would
      // make $C0 read a size word out of bytes that belong to the 6-byte form, and every later op
      // in the walk would be misplaced.
      if (b(1) & 0x40) return 6;
      // The size is a 16-bit word, low byte first, at bytes 3 and 4. The 3 added covers the op
      // byte and the two bytes before the word, so the stored size counts from the word's own
      // first byte and includes the word. Bytes 3 and 4 of $22 and $00 give 34 + 3 = 37. The shift
      // binds tighter than the OR, so no inner brackets are needed, and the largest result, 65535
      // + 3 = 65538, fits easily in an int32_t.
      if (b(1) & 0x80) return int32_t(b(3) | b(4) << 8) + 3;
      // Reached when both top bits are clear, that is for second bytes $00 to $3F: just the op
      // byte and that one operand. It is also the answer when the op is the last byte of the
      // script, because the absent second byte reads as 0.
      return 2;
    // Used by op $4E. Unlike the colour block rule there is no selector byte to test, so this op
    // always carries a size word.
    case kQvVmLenBlobCopy:
      // The word sits one byte further on than in the colour block form, at bytes 4 and 5, and so
      // 4 is added instead of 3. It again counts from its own first byte: bytes 4 and 5 of $12 and
      // $00 give 18 + 4 = 22. A script that ends before the word reads it as 0 and gets 4. Nothing
      // checks the word against the bytes that remain, so a large value can put the end of the op
      // well beyond codeLen.
      return int32_t(b(4) | b(5) << 8) + 4;
    // Used by op $88. The byte after the op selects the shape, partly by exact value and partly by
    // range, and whatever is not matched takes the 2-byte form. The braces are required because a
    // variable is declared inside the case; without them the later case labels would jump past its
    // initialisation, which C++ does not allow.
    case kQvVmLenColourFx: {
      // Kept in a local because up to six comparisons use it. It is unsigned and lies between 0
      // and 255, and a missing byte gives 0, which matches none of the tests below and ends in the
      // 2-byte form.
      const uint32_t v = b(1);
      // These two are exact matches and not ranges. $20 and $30 give 4, but their neighbours $21
      // and $31 match nothing here or below and give 2. Widening this to a test of the high nibble
      // would change the length of those values.
      if (v == 0x20 || v == 0x30) return 4;
      // Here the whole range counts, both ends included, so the low nibble has no effect on the
      // size: $40, $4F, $50 and $5F all give 5. $3F and $60 lie just outside and give 2.
      if (v >= 0x40 && v <= 0x5F) return 5;
      // The sized form of this op, for $80 to $8F. The word comes directly after the selector, at
      // bytes 2 and 3, so just 2 is added for the op byte and the selector. As in the other sized
      // forms, the word counts itself: bytes 2 and 3 of $10 and $00 give 16 + 2 = 18. The three
      // computed sizes differ in where the word sits, and in each of them the number added equals
      // the position of the word's low byte, so the two must be changed together.
      if (v >= 0x80 && v <= 0x8F) return int32_t(b(2) | b(3) << 8) + 2;
      // Catches every selector not matched above, such as $00, $60 or $90. These are taken as the
      // op byte plus the selector with no further operands.
      return 2;
    }
    // Used by op $F1. Its row also routes to a port handler and a run handler, so the length given
    // here has to agree with how many bytes those handlers consume.
    case kQvVmLenColourMath:
      // Any non-zero byte after the op means that one more operand byte follows it. So $F1 $00
      // takes 2 bytes, and $F1 $01 takes 3, whatever the third byte holds. An op cut off right
      // after its op byte reads a 0 here and is counted as the 2-byte form.
      return b(1) ? 3 : 2;
    // Used by op $FF. As the op byte is itself $FF, a script region filled with $FF bytes is not
    // refused: each pair is read as this op with a second byte of $FF, which gives 2.
    case kQvVmLenScreenMode:
      // Just the two exact values $90 and $97 have three further operand bytes, for 5 in all. The
      // values between them, $91 to $96, take the 2-byte form, so this must not be turned into a
      // range test. The equality tests bind first, then the OR, and the conditional last, so the
      // expression needs no brackets.
      return b(1) == 0x90 || b(1) == 0x97 ? 5 : 2;
    // Takes kQvVmLenFixed, the rule of all the other rows, and also any rule value that has no
    // case above. A new computed rule therefore needs its own case here: without one it would
    // quietly return the length field of its row, and a walk over the script would land in the
    // middle of the op. Because a default exists, compilers that warn about unhandled enum values
    // may stay silent about the omission.
    default:
      // The table length already includes the op byte, so nothing is added. Op $00 gives 1, $E4
      // gives 8 and $FE gives 18, the longest fixed op. No operand is read on this path, so the
      // answer does not depend on whether the script holds the whole op.
      return row.length;
  }
}
