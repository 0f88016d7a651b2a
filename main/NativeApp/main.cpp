// The program: everything is decided in EntryPoint.
#include "entrypoint.h"

int main(int argc, char** argv) {
    return EntryPoint::start(argc, argv);
}
