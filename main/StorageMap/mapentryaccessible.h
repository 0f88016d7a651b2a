#pragma once
// The accessibility interface of one map entry: a button named with the entry's label, "Selected"
// as its value and as the selected state, disabled while its element is unavailable, with the
// press action (select) and, while available, the entry actions by name. Registered with Qt's
// accessibility cache, which owns it; the view retires it when a new frame replaces the list
// and releases it later, so a call that is still running when the frame changes stays safe.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPointer>
#include <optional>

#include "StorageMap/mapentryelement.h"

class StorageMapView;

class MapEntryAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MapEntryAccessible(StorageMapView* view, int index, MapEntryElement element,
                       std::optional<qsizetype> tileIndex, bool selected);

    int index() const { return index_; }
    const MapEntryElement& element() const { return element_; }
    // After this the interface is invalid, disabled and does nothing.
    void retire() { retired_ = true; }
    bool retired() const { return retired_; }

    static QString pressHelp(bool folder);  // "Press to select. Open folder to zoom." / "Press to select."

    // QAccessibleInterface
    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text type) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleActionInterface
    QStringList actionNames() const override;
    QString localizedActionName(const QString& name) const override;
    QString localizedActionDescription(const QString& name) const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    bool live() const { return !retired_ && view_; }

    QPointer<StorageMapView> view_;
    int index_ = 0;
    MapEntryElement element_;
    std::optional<qsizetype> tileIndex_;
    bool selected_ = false;
    bool retired_ = false;
};
