#pragma once
// Start-up: fills the font database (the font configuration and the list of installed fonts,
// a good part of a cold start) on a helper thread, while the interface thread goes on with work
// that needs no fonts. The font database is thread-safe: whoever needs a font first simply
// waits for the filling to finish, and nothing shown changes. Make it right after the
// application object and keep it for less long than that object; the destructor waits for the
// helper.

#include <thread>

class FontDatabaseWarmup {
public:
    FontDatabaseWarmup();
    ~FontDatabaseWarmup();
    FontDatabaseWarmup(const FontDatabaseWarmup&) = delete;
    FontDatabaseWarmup& operator=(const FontDatabaseWarmup&) = delete;

private:
    std::thread helper_;
};
