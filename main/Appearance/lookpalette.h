#pragma once
// The toolkit palettes of the light and dark looks: what windows, dialogs, menus and tooltips
// are drawn with. Every text colour in them is readable on the surface it is drawn on, with
// the same rules as the map's text: 4.5:1 for text and links, computed from the palette itself.

#include <QImage>
#include <QPalette>

#include "Appearance/nativepalette.h"
#include "Appearance/nativevisuals.h"

// A neutral light or dark palette for every colour role, used where the look differs from the
// system's.
QPalette standardLookPalette(bool dark);

// `base` with the record's chrome colour as window colour and its text colour as window text,
// then made readable.
QPalette lookPalette(const NativeVisuals& visuals, bool dark, bool increasedContrast, const QPalette& base);

// `palette` with each text role of the active and inactive groups moved just far enough from
// its surface to reach 4.5:1 (window text on window, text on base,
// button text on button, tooltip text on tooltip base, links and visited links on window and
// base) and the selection darkened or lightened until its text reads on it. Roles that already
// pass are left as they are.
QPalette readablePalette(QPalette palette);

// Contrast of two palette colours, as NativeRGB::contrast (alpha ignored).
double paletteContrast(const QColor& a, const QColor& b);

// The highest contrast any pixel of `image` has with `background`: for a rendered text, the
// contrast of its solid strokes (a link's underline, for one).
double strongestContrastIn(const QImage& image, const QColor& background);

// The minimum contrast of text and links on their surfaces in `palette` (active group); what
// readablePalette() guarantees to be at least 4.5.
double weakestTextContrast(const QPalette& palette);
