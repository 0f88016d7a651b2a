#pragma once
// The footer under the map: the viewed folder with its size (or "Ready to scan"), the status
// line, a spinner while a scan runs, and the selected entry (or how to select one).

#include <QWidget>

#include "Appearance/nativepalette.h"
#include "NativeApp/elidedlabel.h"

class Spinner;
struct CoreFrame;

class NativeFooter : public QWidget {
    Q_OBJECT
public:
    explicit NativeFooter(double contentInset, QWidget* parent = nullptr);

    // The first line: size, " – " and path of the viewed folder; "Ready to scan" before any.
    // While comparing, the folder's change follows: " · +3.2 GiB since 13 Dec 2026, 09:14".
    static QString viewedText(const CoreFrame& frame);
    // The same in the parts that give way when the line is narrow: the path first, then the
    // date of the change; never the figures.
    static ElidedLabel::Parts viewedParts(const CoreFrame& frame);
    // The second line: the selection's label, or how to select.
    static QString selectionText(const CoreFrame& frame);
    // What assistive tools read as the selected entry.
    static QString selectionValue(const CoreFrame& frame);

    void present(const CoreFrame& frame, const QString& message, bool running);
    void setColours(const NativePalette& palette);

    ElidedLabel* viewedLabel() const { return viewed_; }
    ElidedLabel* messageLabel() const { return message_; }
    ElidedLabel* selectionLabel() const { return selection_; }
    Spinner* spinner() const { return spinner_; }

private:
    ElidedLabel* viewed_;
    ElidedLabel* message_;
    ElidedLabel* selection_;
    Spinner* spinner_;
};
