/*
 * Turns a core legend, or the fixed scale of change, into entries of swatch runs and labels, then
 * lays them out and draws them. present and presentChanges build the entries and hand them to
 * showItems, which stores them with the palette, sets the screen-reader text, and lays out again
 * only when texts or colours differ. layOut alone computes geometry for a width. heightForWidth,
 * placeMoreButton, shownCount and paintEvent each call it afresh, so the painted entries, the
 * button and the reported height always agree. The height budget chooses between wrapped lines and
 * one line that ends in the button, which opens every entry as a menu.
 */
#include "KindLegend/kindlegend.h"

#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <algorithm>

#include "EntryList/entrytablemodel.h"

namespace {
// Pixel sizes: swatch side, the gap from swatches to label, between entries, between lines, and
// the margin around everything.
constexpr int swatchSide = 12;
constexpr int swatchGap = 6;
constexpr int itemGap = 16;
constexpr int lineGap = 4;
constexpr int margin = 4;
}  // namespace

KindLegend::KindLegend(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("kindLegend"));
    setAccessibleName(QStringLiteral("Legend"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    more_ = new QToolButton(this);
    more_->setObjectName(QStringLiteral("legendMore"));
    more_->setAutoRaise(true);
    more_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    more_->setAccessibleName(QStringLiteral("Whole legend"));
    more_->setAccessibleDescription(QStringLiteral("Shows the whole legend"));
    more_->hide();
    connect(more_, &QToolButton::clicked, this, &KindLegend::showWholeLegend);
    // Stays hidden until showItems receives at least one entry.
    setVisible(false);
}

QStringList KindLegend::texts() const {
    QStringList all;
    for (const Item& item : items_) {
        all << item.text;
    }
    return all;
}

void KindLegend::present(const std::optional<CoreLegend>& legend, bool shown, const NativePalette& palette) {
    QList<Item> items;
    // A legend of zero bytes gives no entries, so the share divisions below never divide by zero.
    if (shown && legend && legend->bytes > 0) {
        QList<CoreLegendKind> kinds = legend->kinds;
        // Largest first; the stable sort keeps the core's order among kinds of equal size.
        std::stable_sort(kinds.begin(), kinds.end(),
                         [](const CoreLegendKind& a, const CoreLegendKind& b) { return a.bytes > b.bytes; });
        for (const CoreLegendKind& kind : std::as_const(kinds)) {
            const int index = coreKindIndex(kind.kind);
            // Kinds that take no bytes, or that coreKindIndex does not know (negative index), are
            // skipped; such an index would read outside palette.kinds.
            if (kind.bytes == 0 || index < 0) {
                continue;
            }
            // The share is the kind's part of the whole: 62 bytes of a 100-byte legend gives
            // shareText(0.62), then the core's own size text.
            items.append(Item{{palette.kinds[std::size_t(index)]},
                              coreKindName(index) + QLatin1Char(' ') +
                                  EntryTableModel::shareText(double(kind.bytes) / double(legend->bytes)) +
                                  QStringLiteral(" · ") + kind.size});
        }
        // The folders' entry comes last whatever its size, and only when folders take any bytes.
        if (legend->folderBytes > 0) {
            items.append(
                Item{{palette.folder},
                     QStringLiteral("Folders ") +
                         EntryTableModel::shareText(double(legend->folderBytes) / double(legend->bytes))});
        }
    }
    showItems(shown ? items : QList<Item>{}, palette, QString());
}

void KindLegend::presentChanges(const NativePalette& palette) {
    using enum ChangeShade;
    // The swatches run from most shrunk through unchanged to most grown, so the line reads as one
    // scale.
    const QList<Item> items{
        {{palette.change(shrunkMost), palette.change(shrunkMore), palette.change(shrunkLess)},
         QStringLiteral("Shrunk")},
        {{palette.change(same)}, QStringLiteral("Unchanged")},
        {{palette.change(grownLess), palette.change(grownMore), palette.change(grownMost)},
         QStringLiteral("Grown")},
        {{palette.change(fresh)}, QStringLiteral("New")}};
    // The description is only added to the screen-reader text; it is never drawn.
    showItems(items, palette, QStringLiteral("deeper colours: a larger share changed"));
}

void KindLegend::showItems(const QList<Item>& items, const NativePalette& palette,
                           const QString& description) {
    // Taken before items_ is replaced so the old and new texts can be compared.
    const QStringList before = texts();
    const bool recoloured = palette_ != palette;
    items_ = items;
    palette_ = palette;
    // Fills come from the palette, so comparing texts plus the palette is enough to catch any
    // visible change.
    const bool changed = recoloured || before != texts();
    QString read = texts().join(QStringLiteral(", "));
    if (!description.isEmpty()) {
        read += QStringLiteral("; ") + description;
    }
    setAccessibleDescription(read);
    setVisible(!items_.isEmpty());
    // Repeated frames with the same legend skip the relayout and repaint.
    if (changed) {
        updateGeometry();
        placeMoreButton();
        update();
    }
}

KindLegend::Layout KindLegend::layOut(int width) const {
    Layout layout;
    if (items_.isEmpty()) {
        return layout;
    }
    const QFontMetrics metrics = fontMetrics();
    const int lineHeight = std::max(metrics.height(), swatchSide);
    // Lines the budget holds: n lines need n·lineHeight + (n−1)·lineGap + 2·margin. With a
    // 60-pixel budget and 16-pixel lines, (60 − 8 + 4) / 20 = 2. Three lines would need 64. At
    // least one line is allowed however small the budget.
    const int lines = std::max(1, (heightBudget_ - 2 * margin + lineGap) / (lineHeight + lineGap));
    const auto itemWidth = [&](const Item& item) {
        return swatchSide * int(item.fills.size()) + swatchGap + metrics.horizontalAdvance(item.text);
    };
    const auto place = [&](const Item& item, int x, int y) {
        const int swatchesWidth = swatchSide * int(item.fills.size());
        // Swatches are centred vertically in a line that may be taller than they are.
        layout.swatches.append(QRect(x, y + (lineHeight - swatchSide) / 2, swatchesWidth, swatchSide));
        layout.labels.append(
            QRect(x + swatchesWidth + swatchGap, y, itemWidth(item) - swatchesWidth - swatchGap, lineHeight));
    };

    // Wrapped over as many lines as the width needs, when the budget allows them.
    int x = margin;
    int y = margin;
    int line = 1;
    bool fits = true;
    for (const Item& item : items_) {
        const int w = itemWidth(item);
        // Wraps only after the first entry of a line, so an entry wider than a whole line is not
        // moved onto an empty line.
        if (x > margin && x + w > width - margin) {
            x = margin;
            y += lineHeight + lineGap;
            ++line;
        }
        // An entry too wide even at a line's start, or a line beyond the budget, abandons wrapping
        // altogether.
        if (x + w > width - margin || line > lines) {
            fits = false;
            break;
        }
        place(item, x, y);
        x += w + itemGap;
    }
    if (fits) {
        layout.height = y + lineHeight + margin;
        return layout;
    }

    // One line: the entries that fit whole, then the button for all of them.
    layout.swatches.clear();
    layout.labels.clear();
    // The button is sized on a text holding the parts of both captions placeMoreButton may set, so
    // its width does not depend on how many entries end up shown.
    const QString widest =
        QStringLiteral("Legend (") + QString::number(items_.size()) + QStringLiteral(") more");
    const int buttonWidth = metrics.horizontalAdvance(widest) + 2 * swatchGap;
    x = margin;
    for (const Item& item : items_) {
        const int w = itemWidth(item);
        // An entry stays only if the button still fits after it; when none fits, the button sits
        // alone at the margin.
        if (x + w + itemGap + buttonWidth > width - margin) {
            break;
        }
        place(item, x, margin);
        x += w + itemGap;
    }
    layout.more = QRect(x, margin, buttonWidth, lineHeight);
    layout.height = lineHeight + 2 * margin;
    return layout;
}

void KindLegend::setHeightBudget(int pixels) {
    if (pixels != heightBudget_) {
        heightBudget_ = pixels;
        updateGeometry();
        placeMoreButton();
        update();
    }
}

int KindLegend::shownCount() const {
    return int(layOut(width()).labels.size());
}

void KindLegend::placeMoreButton() {
    const Layout layout = layOut(width());
    // An empty button rectangle means every entry fit.
    if (layout.more.isEmpty()) {
        more_->hide();
        return;
    }
    // With no entry shown beside it, the button says what it opens.
    const QString shown =
        layout.labels.isEmpty()
            ? QString(QStringLiteral("Legend (") + QString::number(items_.size()) + u')')
            : QString(QStringLiteral("+") + QString::number(items_.size() - layout.labels.size()) +
                      QStringLiteral(" more"));
    more_->setText(shown);
    more_->setAccessibleName(QStringLiteral("Whole legend, ") + QString::number(items_.size()) +
                             QStringLiteral(" entries"));
    QPalette colours = more_->palette();
    colours.setColor(QPalette::ButtonText, palette_.text.color());
    colours.setColor(QPalette::WindowText, palette_.text.color());
    more_->setPalette(colours);
    // The button is 2 pixels taller than the line above and below.
    more_->setGeometry(layout.more.adjusted(0, -2, 0, 2));
    more_->show();
}

void KindLegend::showWholeLegend() {
    auto* menu = new QMenu(this);
    // The menu deletes itself once closed, so one is made per click.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(QStringLiteral("Legend"));
    for (const Item& item : std::as_const(items_)) {
        QPixmap swatch(swatchSide * int(item.fills.size()), swatchSide);
        QPainter painter(&swatch);
        for (qsizetype step = 0; step < item.fills.size(); ++step) {
            painter.fillRect(QRect(int(step) * swatchSide, 0, swatchSide, swatchSide),
                             item.fills[step].color());
        }
        painter.setPen(palette_.border.color());
        // The border is inset by one pixel so its right and bottom edges fall inside the pixmap.
        painter.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
        painter.end();
        menu->addAction(QIcon(swatch), item.text);
    }
    menu->popup(more_->mapToGlobal(QPoint(0, more_->height())));
}

int KindLegend::heightForWidth(int width) const {
    return layOut(width).height;
}

QSize KindLegend::sizeHint() const {
    // Before the widget has a width, 400 pixels are assumed.
    return QSize(400, heightForWidth(width() > 0 ? width() : 400));
}

QSize KindLegend::minimumSizeHint() const {
    // Width 0 lets the layout squeeze the legend; the button absorbs what no longer fits.
    return QSize(0, heightForWidth(width() > 0 ? width() : 400));
}

void KindLegend::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeMoreButton();
}

void KindLegend::paintEvent(QPaintEvent*) {
    // Entries are placed in order from the first, so index i of the layout is items_[i]; there may
    // be fewer labels than items.
    const Layout layout = layOut(width());
    QPainter painter(this);
    for (qsizetype i = 0; i < layout.labels.size(); ++i) {
        // A run of swatches side by side: a step of the scale each.
        const QRect& run = layout.swatches[i];
        for (qsizetype step = 0; step < items_[i].fills.size(); ++step) {
            painter.fillRect(QRect(run.left() + int(step) * swatchSide, run.top(), swatchSide, swatchSide),
                             items_[i].fills[step].color());
        }
        painter.setPen(palette_.border.color());
        // One border encloses the whole run, not each swatch.
        painter.drawRect(run.adjusted(0, 0, -1, -1));
        painter.setPen(palette_.text.color());
        painter.drawText(layout.labels[i], Qt::AlignLeft | Qt::AlignVCenter, items_[i].text);
    }
}
