/*
 * Gives entry records their derived texts and provides the shared empty frame, the trash rule for
 * an action target, and the lookups between kind ids and user-facing kind names. Each function
 * reads only its arguments or fixed tables.
 */
#include "CoreSession/corerecords.h"

QString namesMark(std::optional<std::uint64_t> links) {
    // No count and a count of 1 both give no mark; only a file with 2 or more names is marked, as
    // in "one of 3 names".
    if (!links || *links < 2) {
        return {};
    }
    return QStringLiteral("one of %1 names").arg(*links);
}

QString CoreEntry::label(const QString& since) const {
    QString text = size + QStringLiteral(" – ") + path + QStringLiteral(" · ") +
                   (folder ? QStringLiteral("folder") : QStringLiteral("file"));
    if (!complete) {
        text += QStringLiteral(" · partial");
    }
    if (const QString mark = namesMark(links); !mark.isEmpty()) {
        text += QStringLiteral(" · ") + mark;
    }
    // A change with empty text adds nothing, and `since` is added only after a change's text.
    if (change && !change->text.isEmpty()) {
        text += QStringLiteral(" · ") + change->text;
        if (!since.isEmpty()) {
            text += QStringLiteral(" since ") + since;
        }
    }
    return text;
}

const CoreFrame& CoreFrame::empty() {
    // A function-local static, built once on first use and shared by every caller.
    static const CoreFrame frame;
    return frame;
}

bool ActionTarget::canTrash() const {
    const auto& trail = entry.trail;
    // An empty trail is the scan root, which cannot be trashed. A trail of 2 steps needs a chain
    // of exactly 3 nodes, the root first.
    if (trail.isEmpty() || chain.size() != trail.size() + 1) {
        return false;
    }
    for (const ActionNode& node : chain) {
        if (!node.identity || node.skippedMount) {
            return false;
        }
    }
    // Every node but the last must be a folder that is not a link.
    for (qsizetype i = 0; i + 1 < chain.size(); ++i) {
        if (!chain[i].folder || chain[i].symlink) {
            return false;
        }
    }
    const ActionNode& last = chain.last();
    return last.folder || last.regular || last.symlink;
}

int coreKindIndex(QStringView kind) {
    for (int i = 0; i < coreKindCount; ++i) {
        if (kind == QLatin1String(coreKindIds[i])) {
            return i;
        }
    }
    return -1;
}

QString coreKindName(int index) {
    static const char* const names[] = {"Images",
                                        "Video",
                                        "Audio",
                                        "Archives and disk images",
                                        "Documents",
                                        "Source code",
                                        "Binaries and libraries",
                                        "Packages",
                                        "System and caches",
                                        "Other"};
    // Keeps the names in step with coreKindIds, so every index coreKindIndex finds has a name; -1
    // or any other out-of-range index gives a null QString.
    static_assert(std::size(names) == std::size(coreKindIds));
    return index >= 0 && index < coreKindCount ? QString::fromUtf8(names[index]) : QString();
}
