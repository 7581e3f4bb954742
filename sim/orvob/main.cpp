/*
 * Hands the command line to RunOrvoBSim and returns its exit code.
 */
#include "sim/orvob/simulator_main.h"

int main(int argc, char** argv) { return orvob::RunOrvoBSim(argc, argv); }
