/*
 * Keeps the failure text as a QString and as UTF-8 bytes for what(); check throws it when its
 * condition is false.
 */
#include "SelfTest/checkfailure.h"

CheckFailure::CheckFailure(QString description)
    : description_(std::move(description)), utf8_(description_.toUtf8()) {}

void check(bool condition, const QString& label) {
    if (!condition) {
        throw CheckFailure(label);
    }
}

void check(bool condition, const char* label) {
    check(condition, QString::fromUtf8(label));
}
