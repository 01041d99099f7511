/*
 * Hands the process arguments to QvRunMain and returns its exit code.
 */
#include "run/run_main.h"

int main(int argc, char** argv) { return QvRunMain(argc, argv); }
