/*
 * Queries the font families on a thread started at construction and joined on destruction.
 */
#include "EntryPoint/fontdatabasewarmup.h"

#include <QFontDatabase>
#include <QStringList>

FontDatabaseWarmup::FontDatabaseWarmup() : helper_([] { (void)QFontDatabase::families(); }) {}

FontDatabaseWarmup::~FontDatabaseWarmup() {
    helper_.join();
}
