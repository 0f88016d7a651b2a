#include "EntryPoint/startuphelper.h"

#include <QFontDatabase>
#include <QStringList>

#include "WindowChrome/vellmark.h"

StartUpHelper::StartUpHelper(QString brandImagePath)
    // Fonts first: the interface thread needs them sooner (the model measures its header while
    // the window is made), the brand image only once the toolbar is.
    : helper_([path = std::move(brandImagePath)] {
          (void)QFontDatabase::families();
          VellMark::readAhead(path);
      }) {}

StartUpHelper::~StartUpHelper() {
    helper_.join();
}
