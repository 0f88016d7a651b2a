#pragma once
// The window's symbols: the desktop icon theme's icon when it has one, otherwise a plain
// stand-in (the style's standard icon, or a small drawn symbol where the style has none).

#include <QIcon>

class QWidget;

namespace NativeIcons {

QIcon up(const QWidget* widget);        // one folder up
QIcon fullMap(const QWidget* widget);   // return to the full scan
QIcon settings(const QWidget* widget);  // the gear of Settings
QIcon folder(const QWidget* widget);    // the folder bar's leading symbol
QIcon browse(const QWidget* widget);    // choose a folder

// Looks every icon above up in the theme once, ahead of the window: reading the theme is a good
// part of a cold start, and done here it can overlap other start-up work. The icons themselves
// are unchanged.
void lookUpThemed();

}  // namespace NativeIcons
