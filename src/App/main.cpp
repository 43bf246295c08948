#include "App/ZuriVedizoduvuApp.h"

int main(int argc, char** argv) {
    return ZuriVedizoduvuApp::main(argc, argv);
}
