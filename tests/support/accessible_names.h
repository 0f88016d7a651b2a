#pragma once
// Finds the controls a screen reader can reach without hearing a name: every button, field,
// picker, slider, tab and link under an accessibility node, hidden ones included (readers list
// them too), except inside the storage map, whose entries are named after their labels.

#include <QAccessible>
#include <QObject>
#include <QStringList>

namespace plotmere::testing {

// Where each unnamed control sits: the roles and object names from the root down.
inline QStringList unnamedControls(QAccessibleInterface* root) {
    QStringList unnamed;
    struct Walk {
        QStringList& unnamed;
        void operator()(QAccessibleInterface* node, const QString& where) const {
            const QString here = where + QLatin1Char('/') + QString::number(int(node->role())) +
                                 QLatin1Char(':') +
                                 (node->object() ? node->object()->objectName() : QString());
            switch (node->role()) {
                case QAccessible::Button:
                case QAccessible::CheckBox:
                case QAccessible::RadioButton:
                case QAccessible::ComboBox:
                case QAccessible::EditableText:
                case QAccessible::Slider:
                case QAccessible::SpinBox:
                case QAccessible::ButtonMenu:
                case QAccessible::ButtonDropDown:
                case QAccessible::PageTab:
                case QAccessible::Link:
                    if (node->text(QAccessible::Name).trimmed().isEmpty()) {
                        unnamed << here;
                    }
                    break;
                default:
                    break;
            }
            if (node->role() == QAccessible::Grouping &&
                node->text(QAccessible::Name) == QLatin1String("Storage map")) {
                return;
            }
            for (int i = 0; i < node->childCount(); ++i) {
                if (QAccessibleInterface* child = node->child(i)) {
                    (*this)(child, here);
                }
            }
        }
    };
    if (root != nullptr) {
        Walk{unnamed}(root, QString());
    }
    return unnamed;
}

}  // namespace plotmere::testing
