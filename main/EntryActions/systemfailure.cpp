#include "EntryActions/systemfailure.h"

#include <cstring>

ActionFailure systemFailure(int error) {
    char buffer[256];
    // GNU strerror_r: returns the message, which may or may not live in `buffer`.
    const char* text = ::strerror_r(error, buffer, sizeof buffer);
    return ActionFailure(QString::fromLocal8Bit(text));
}
