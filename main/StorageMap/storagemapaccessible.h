#pragma once
// The map as assistive tools see it: a group named "Storage map" with help on the keys, whose
// children are the entries of the current frame (made on demand by the view), and a show-menu
// action that opens the selected entry's menu.

#include <QAccessibleWidget>

class StorageMapView;

class StorageMapAccessible : public QAccessibleWidget {
public:
    explicit StorageMapAccessible(StorageMapView* view);

    static QString helpText();

    QString text(QAccessible::Text type) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    QStringList actionNames() const override;
    void doAction(const QString& name) override;

private:
    StorageMapView* view() const;
};

// Registers the factory that gives every StorageMapView this interface. Safe to call repeatedly.
void installStorageMapAccessibility();
