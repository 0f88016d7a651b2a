#pragma once
// A segmented picker: a row of segments on one track, exactly one chosen. The chosen segment is
// raised on the canvas colour with a boundary that stands out from the track and from its own
// fill by at least 3:1, and its text reads on both surfaces (4.5:1), in either look. Segments
// take focus from the keyboard only; assistive tools see one checkable button per segment.

#include <QList>
#include <QStringList>
#include <QWidget>

#include "Appearance/nativepalette.h"

class QAbstractButton;
class QButtonGroup;

// The colours of a segmented control for one palette.
struct SegmentColours {
    NativeRGB track;     // behind every segment
    NativeRGB chosen;    // the chosen segment's fill
    NativeRGB boundary;  // the chosen segment's outline
    NativeRGB text;      // on the track and on the chosen fill
    NativeRGB focus;     // the keyboard focus ring

    static SegmentColours make(const NativePalette& palette);
};

class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    // `designPoints` is the segments' text size in the design's points.
    SegmentedControl(const QStringList& labels, double designPoints, QWidget* parent = nullptr);

    int chosen() const;
    // Shows `index` as chosen without announcing a choice.
    void setChosen(int index);
    void setColours(const NativePalette& palette);
    const SegmentColours& colours() const { return colours_; }
    QAbstractButton* segment(int index) const { return segments_.value(index); }
    int count() const { return int(segments_.size()); }

Q_SIGNALS:
    // The user chose the segment at `index` (by click, key or an assistive tool's action); a
    // click on the segment already chosen announces nothing.
    void chosenByUser(int index);

private:
    QList<QAbstractButton*> segments_;
    QButtonGroup* group_;
    SegmentColours colours_;
    bool choosingQuietly_ = false;
};
