/*
 * Passes the arguments to RunNwb and exits with its status.
 */
#include "ide/app/nwb_run.h"

int main(int argc, char** argv) { return nwb::RunNwb(argc, argv); }
