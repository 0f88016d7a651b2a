// The program: everything is decided in EntryPoint.
#include "EntryPoint/entrypoint.h"
#include "EntryPoint/heapreuse.h"

int main(int argc, char** argv) {
    keepFreedMemory();
    return EntryPoint::start(argc, argv);
}
