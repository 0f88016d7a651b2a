// The program: everything is decided in EntryPoint.
#include "EntryPoint/entrypoint.h"

int main(int argc, char** argv) {
    return EntryPoint::start(argc, argv);
}
