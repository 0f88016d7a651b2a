/*
 * Both streams share one writer, which appends a newline to the UTF-8 text, writes it and flushes
 * before returning.
 */
#include "SelfTest/console.h"

#include <cstdio>

namespace Console {
namespace {

void write(std::FILE* stream, const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

}  // namespace

void out(const QString& line) {
    write(stdout, line);
}
void err(const QString& line) {
    write(stderr, line);
}

}  // namespace Console
