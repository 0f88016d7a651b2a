/*
 * Builds the toolbar brand as one fixed-size row of the mark and two labels, and makes assistive
 * tools treat the whole row as a single static-text element. The first BrandLabel that is
 * constructed registers a factory with QAccessible. For objects of this class, Qt then gets a
 * BrandAccessible that has no children and a combined name. setColours gives the name label the
 * palette's text colour and the maker label that same colour at reduced opacity.
 */
#include "NativeApp/brandlabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QLabel>

#include "Appearance/typescale.h"
#include "WindowChrome/vellmark.h"

namespace {

// One element for the whole brand: its children are not listed separately.
class BrandAccessible : public QAccessibleWidget {
public:
    explicit BrandAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}
    // Reporting no children hides the mark and both labels from assistive tools, so only this
    // element and its combined name are read.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override {
        // Only the Name is replaced; role, state and the other texts come from the base widget
        // interface.
        if (kind == QAccessible::Name) {
            return QStringLiteral("Plotmere, by Brindlework");
        }
        return QAccessibleWidget::text(kind);
    }
};

// Qt passes each object's class name to the installed factories; returning null for any other
// class leaves that object to other factories or the default interface.
QAccessibleInterface* brandFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("BrandLabel") && object != nullptr && object->isWidgetType()) {
        return new BrandAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

}  // namespace

BrandLabel::BrandLabel(QWidget* parent) : QWidget(parent) {
    // A function-local static is initialised once per process, so the factory is installed once
    // however many brand labels are built.
    static const bool installed = [] {
        QAccessible::installFactory(brandFactory);
        return true;
    }();
    (void)installed;

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(7);
    auto* mark = new VellMark(22, this);
    name_ = new QLabel(QStringLiteral("Plotmere"), this);
    TypeScale::setFont(*name_, 13, QFont::DemiBold);
    maker_ = new QLabel(QStringLiteral("by Brindlework"), this);
    TypeScale::setFont(*maker_, 10);
    row->addWidget(mark, 0, Qt::AlignVCenter);
    row->addWidget(name_, 0, Qt::AlignVCenter);
    row->addWidget(maker_, 0, Qt::AlignVCenter);
    // A fixed policy holds the row at its layout's size hint, so the toolbar never stretches or
    // squeezes it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void BrandLabel::setColours(const NativePalette& colours) {
    QPalette namePalette = name_->palette();
    namePalette.setColor(QPalette::WindowText, colours.text.color());
    name_->setPalette(namePalette);
    // The secondary style: the text colour, softened.
    QColor secondary = colours.text.color();
    // An alpha of 0.65 draws the maker line at 65% opacity over the background, which works the
    // same on light and dark palettes.
    secondary.setAlphaF(0.65);
    QPalette makerPalette = maker_->palette();
    makerPalette.setColor(QPalette::WindowText, secondary);
    maker_->setPalette(makerPalette);
}
