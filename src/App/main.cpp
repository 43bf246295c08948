#include "App/ZuriVedizoduvuApp.h"

#ifdef ZR_SHIPPED_BUILD
#include <sys/prctl.h>
#endif

int main(int argc, char** argv) {
#ifdef ZR_SHIPPED_BUILD
    // A core file or another process of this user reading our memory would find the cloud keys in
    // it; a development build keeps its cores.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
    return ZuriVedizoduvuApp::main(argc, argv);
}
