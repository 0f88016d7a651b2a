/*
 * Draws a row of checkable buttons as one capsule-shaped track, with the chosen segment raised
 * inside it, and reports the choices the user makes. The segments go into an exclusive
 * QButtonGroup with ids equal to their label positions, so the checked id is the chosen index. The
 * group's idToggled signal announces a choice unless setChosen() has raised the quiet flag. Every
 * segment paints from a reference to the control's single SegmentColours, so setColours() only
 * replaces it and repaints.
 */
#include "Appearance/segmentedcontrol.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <array>

#include "Appearance/typescale.h"

namespace {

constexpr double radius = 6;

class Segment : public QAbstractButton {
public:
    Segment(const QString& text, bool first, bool last, const SegmentColours& colours, QWidget* parent)
        : QAbstractButton(parent), first_(first), last_(last), colours_(colours) {
        setText(text);
        setCheckable(true);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(24);
    }

    // Allows 12 pixels of padding on each side of the text, at the same height of 24 that the
    // constructor fixes.
    QSize sizeHint() const override { return QSize(fontMetrics().horizontalAdvance(text()) + 24, 24); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QRectF whole = QRectF(rect());
        // The track: all segments together form one rounded capsule.
        QPainterPath track;
        // The inner edges are pushed out by the radius and then clipped to the segment, so their
        // rounded corners are cut off. Only the first segment's left end and the last segment's
        // right end stay rounded. For example, a middle segment 80 wide draws a path from -6 to 86
        // and shows only 0..80. A lone segment is both first and last, so it is fully rounded.
        track.addRoundedRect(whole.adjusted(first_ ? 0 : -radius, 0, last_ ? 0 : radius, 0), radius, radius);
        painter.setClipRect(whole);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours_.track.color());
        painter.drawPath(track);
        painter.setClipping(false);
        if (isChecked()) {
            painter.setBrush(colours_.chosen.color());
            painter.setPen(QPen(colours_.boundary.color(), 1.5));
            // An inset of 2.75 with a 1.5 pen puts the outline's outer edge 2 pixels inside the
            // segment, leaving track visible round the chosen fill.
            painter.drawRoundedRect(whole.adjusted(2.75, 2.75, -2.75, -2.75), radius - 2, radius - 2);
        }
        if (hasFocus()) {
            painter.setPen(QPen(colours_.focus.color(), 2));
            painter.setBrush(Qt::NoBrush);
            // The 2-pixel ring centred 1 pixel in covers 0..2 from the edge, so it lies wholly
            // within the segment's rect.
            painter.drawRoundedRect(whole.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
        }
        painter.setPen(colours_.text.color());
        QFont f = font();
        f.setWeight(isChecked() ? QFont::DemiBold : QFont::Normal);
        painter.setFont(f);
        painter.drawText(whole, Qt::AlignCenter, text());
    }

private:
    bool first_;
    bool last_;
    // Refers to the owning control's colours_, so a later setColours() is seen on the next paint.
    const SegmentColours& colours_;
};

}  // namespace

SegmentColours SegmentColours::make(const NativePalette& palette) {
    // Towards the text for outlines, away from it for surfaces: the palette's own directions.
    const bool darkText = palette.text.luminance() < 0.5;
    const NativeRGB awayFromText = darkText ? NativeRGB::white() : NativeRGB::black();
    const NativeRGB towardText = darkText ? NativeRGB::black() : NativeRGB::white();
    const std::array<NativeRGB, 1> text{palette.text};

    SegmentColours colours;
    colours.text = palette.text;
    colours.track = palette.chrome.mix(palette.text, 30).ensuringContrast(text, awayFromText, 4.5);
    colours.chosen = palette.canvas.ensuringContrast(text, awayFromText, 4.5);
    const std::array<NativeRGB, 2> surfaces{colours.track, colours.chosen};
    // Computed after both surfaces so that the outline is adjusted against the final track and
    // chosen fill, asking for 3:1 against each.
    colours.boundary = palette.border.ensuringContrast(surfaces, towardText, 3.0);
    colours.focus = palette.accent;
    return colours;
}

SegmentedControl::SegmentedControl(const QStringList& labels, double designPoints, QWidget* parent)
    : QWidget(parent), colours_(SegmentColours::make(NativePalette::make(NativeVisuals{}))) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    for (qsizetype i = 0; i < labels.size(); ++i) {
        auto* segment = new Segment(labels[i], i == 0, i == labels.size() - 1, colours_, this);
        TypeScale::setFont(*segment, designPoints);
        group_->addButton(segment, int(i));
        segments_.append(segment);
        row->addWidget(segment);
    }
    // Checked before the signal is connected, so construction announces nothing. With no labels
    // nothing is checked and chosen() gives -1.
    if (!segments_.isEmpty()) {
        segments_.front()->setChecked(true);
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A segment becoming checked is the choice, however it came about: a click, the keyboard, or
    // an assistive tool's "Toggle", which checks the button without clicking it. Only setChosen()
    // checks one quietly.
    connect(group_, &QButtonGroup::idToggled, this, [this](int index, bool checked) {
        if (checked && !choosingQuietly_) {
            Q_EMIT chosenByUser(index);
        }
    });
}

int SegmentedControl::chosen() const {
    return group_->checkedId();
}

void SegmentedControl::setChosen(int index) {
    // An index with no segment gives nullptr and is ignored, and a segment that is already chosen
    // is left alone. The flag works because setChecked emits idToggled within this call.
    if (QAbstractButton* segment = group_->button(index); segment != nullptr && !segment->isChecked()) {
        choosingQuietly_ = true;
        segment->setChecked(true);
        choosingQuietly_ = false;
    }
}

void SegmentedControl::setColours(const NativePalette& palette) {
    colours_ = SegmentColours::make(palette);
    for (QAbstractButton* segment : segments_) {
        segment->update();
    }
}
