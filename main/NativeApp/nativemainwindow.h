#pragma once
// The application's main window: the menu bar and NativeContent for the application's model,
// titled with the display name, 1150 × 750 at first and never smaller than the content allows.

#include <QMainWindow>

class AppMenus;
class CoreModel;
class NativeContent;

class NativeMainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int defaultWidth = 1150;
    static constexpr int defaultHeight = 750;

    explicit NativeMainWindow(CoreModel& model, QWidget* parent = nullptr);

    // The application's display name, or "Plotmere" when it has none.
    static QString title();

    NativeContent* content() const { return content_; }
    AppMenus* menus() const { return menus_; }

private:
    NativeContent* content_;
    AppMenus* menus_;
};
