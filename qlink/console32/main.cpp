// The console linker: all text to standard output, the exit code of the run.
#include "qlink/driver.h"

int main(int argc, char** argv) {
    const int code = qlink::lnkRun(argc, argv);
    qlink::lnkKeepStateToExit();
    return code;
}
