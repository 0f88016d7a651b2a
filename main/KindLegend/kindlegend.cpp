#include "KindLegend/kindlegend.h"

#include <QPainter>
#include <algorithm>

#include "EntryList/entrytablemodel.h"

namespace {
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
    if (shown && legend && legend->bytes > 0) {
        QList<CoreLegendKind> kinds = legend->kinds;
        std::stable_sort(kinds.begin(), kinds.end(),
                         [](const CoreLegendKind& a, const CoreLegendKind& b) { return a.bytes > b.bytes; });
        for (const CoreLegendKind& kind : std::as_const(kinds)) {
            const int index = coreKindIndex(kind.kind);
            if (kind.bytes == 0 || index < 0) {
                continue;
            }
            items.append(Item{{palette.kinds[std::size_t(index)]},
                              coreKindName(index) + QLatin1Char(' ') +
                                  EntryTableModel::shareText(double(kind.bytes) / double(legend->bytes)) +
                                  QStringLiteral(" · ") + kind.size});
        }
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
    const QList<Item> items{
        {{palette.change(shrunkMost), palette.change(shrunkMore), palette.change(shrunkLess)},
         QStringLiteral("Shrunk")},
        {{palette.change(same)}, QStringLiteral("Unchanged")},
        {{palette.change(grownLess), palette.change(grownMore), palette.change(grownMost)},
         QStringLiteral("Grown")},
        {{palette.change(fresh)}, QStringLiteral("New")}};
    showItems(items, palette, QStringLiteral("deeper colours: a larger share changed"));
}

void KindLegend::showItems(const QList<Item>& items, const NativePalette& palette,
                           const QString& description) {
    const QStringList before = texts();
    const bool recoloured = palette_ != palette;
    items_ = items;
    palette_ = palette;
    const bool changed = recoloured || before != texts();
    QString read = texts().join(QStringLiteral(", "));
    if (!description.isEmpty()) {
        read += QStringLiteral("; ") + description;
    }
    setAccessibleDescription(read);
    setVisible(!items_.isEmpty());
    if (changed) {
        updateGeometry();
        update();
    }
}

int KindLegend::layOut(int width, QList<QRect>* swatches, QList<QRect>* labels) const {
    const QFontMetrics metrics = fontMetrics();
    const int lineHeight = std::max(metrics.height(), swatchSide);
    int x = margin;
    int y = margin;
    for (const Item& item : items_) {
        const int textWidth = metrics.horizontalAdvance(item.text);
        const int swatchesWidth = swatchSide * int(item.fills.size());
        const int itemWidth = swatchesWidth + swatchGap + textWidth;
        if (x > margin && x + itemWidth > width - margin) {
            x = margin;
            y += lineHeight + lineGap;
        }
        if (swatches) {
            swatches->append(QRect(x, y + (lineHeight - swatchSide) / 2, swatchesWidth, swatchSide));
        }
        if (labels) {
            labels->append(QRect(x + swatchesWidth + swatchGap, y, textWidth, lineHeight));
        }
        x += itemWidth + itemGap;
    }
    return items_.isEmpty() ? 0 : y + lineHeight + margin;
}

int KindLegend::heightForWidth(int width) const {
    return layOut(width, nullptr, nullptr);
}

QSize KindLegend::sizeHint() const {
    return QSize(400, heightForWidth(width() > 0 ? width() : 400));
}

QSize KindLegend::minimumSizeHint() const {
    return QSize(0, heightForWidth(width() > 0 ? width() : 400));
}

void KindLegend::paintEvent(QPaintEvent*) {
    QList<QRect> swatches;
    QList<QRect> labels;
    layOut(width(), &swatches, &labels);
    QPainter painter(this);
    for (qsizetype i = 0; i < items_.size(); ++i) {
        // A run of swatches side by side: a step of the scale each.
        const QRect& run = swatches[i];
        for (qsizetype step = 0; step < items_[i].fills.size(); ++step) {
            painter.fillRect(QRect(run.left() + int(step) * swatchSide, run.top(), swatchSide, swatchSide),
                             items_[i].fills[step].color());
        }
        painter.setPen(palette_.border.color());
        painter.drawRect(swatches[i].adjusted(0, 0, -1, -1));
        painter.setPen(palette_.text.color());
        painter.drawText(labels[i], Qt::AlignLeft | Qt::AlignVCenter, items_[i].text);
    }
}
