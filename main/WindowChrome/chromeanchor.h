#pragma once
// An invisible widget placed in a window's content that styles the window it sits in: the
// window background and toolbars take the palette's chrome colour, and the window follows the
// record's light or dark look. It re-applies when it moves into a window and when the
// settings or the contrast mode change, and only then: repeated updates with
// the same values cause no window work. A change of the system look recolours the background.

#include <QPalette>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "Appearance/nativevisuals.h"

class ChromeAnchor : public QWidget {
    Q_OBJECT
public:
    explicit ChromeAnchor(QWidget* parent = nullptr);

    // The wanted configuration. Setting these does not apply anything; call apply().
    NativeVisuals visuals;
    bool increasedContrast = false;

    // Copies the two wanted values and applies them.
    void update(const NativeVisuals& wanted, bool wantedIncreasedContrast);

    // Configures the window the anchor is in; does nothing when it is in no window or when
    // neither the window nor any wanted value changed since the last configuration.
    void apply();
    // Sets the window and toolbar background to the palette's chrome colour (and the roles of
    // the record's look), writing only what differs.
    void applyBackground();

    // The window last configured, if it still exists.
    QWidget* configuredWindow() const { return configuredWindow_; }

    // The palette a window of this look gets: the system palette when the record follows the
    // system (or asks for the look the system already shows), else a standard light or dark
    // palette; in both cases with the chrome colour as window colour, the palette's text colour
    // as window text, and every text and link colour readable on its surface.
    static QPalette windowPalette(const NativeVisuals& visuals, bool increasedContrast,
                                  const QPalette& system);

protected:
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    // Application palette and theme changes reach the top-level window, not its children
    // once the window carries its own palette, so the anchor listens there.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* hostWindow() const;

    QPointer<QWidget> configuredWindow_;
    std::optional<NativeVisuals> configuredVisuals_;
    std::optional<bool> configuredContrast_;
};

// The values a view hands to its anchor on every change of its inputs.
struct WindowChrome {
    NativeVisuals visuals;
    bool increasedContrast = false;

    void applyTo(ChromeAnchor& anchor) const { anchor.update(visuals, increasedContrast); }
};
