#pragma once
// The failure of a self-check or benchmark check. It carries one text: the label of the check
// that failed, or a short fixed reason ("scan timeout", "missing expected value", ...), or the
// system's description of a fixture that could not be built. The first failure ends the run;
// the entry point prints the text after its "failed: " prefix.

#include <QByteArray>
#include <QString>
#include <exception>
#include <utility>

class CheckFailure : public std::exception {
public:
    explicit CheckFailure(QString description);

    const QString& description() const { return description_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString description_;
    QByteArray utf8_;
};

// Raises CheckFailure with `label` when `condition` is false.
void check(bool condition, const QString& label);
void check(bool condition, const char* label);

// A copy of the value, or CheckFailure "missing expected value" when there is none.
template <typename Optional>
auto expectValue(Optional&& value) {
    if (!value) {
        throw CheckFailure(QStringLiteral("missing expected value"));
    }
    return *std::forward<Optional>(value);
}
