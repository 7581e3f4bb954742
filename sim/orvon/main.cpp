/*
 * Starts the simulator and returns its result as the exit status.
 */
#include "sim/orvon/simulator_main.h"

int main(int argc, char** argv) { return orvon::RunOrvoNSim(argc, argv); }
