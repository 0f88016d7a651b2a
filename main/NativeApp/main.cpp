// The program: everything is decided in EntryPoint.
#include "NativeApp/entrypoint.h"

int main(int argc, char** argv) {
    return EntryPoint::start(argc, argv);
}
