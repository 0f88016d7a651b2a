#pragma once
// Start-up work that needs neither the interface thread nor anything it builds, done on a helper
// thread while that thread reads the icon theme and builds the window: first the font database
// (the font configuration and the list of installed fonts), then the brand image. Both are safe
// from any thread, and whoever needs one first simply waits for it, so nothing shown changes.
// Make it right after the application object and keep it for less long than that object; the
// destructor waits for the helper.

#include <QString>
#include <thread>

class StartUpHelper {
public:
    // `brandImagePath` is worked out here, on the interface thread: finding the data folder
    // reads the application's own path, which is not safe to work out on two threads at once.
    explicit StartUpHelper(QString brandImagePath);
    ~StartUpHelper();
    StartUpHelper(const StartUpHelper&) = delete;
    StartUpHelper& operator=(const StartUpHelper&) = delete;

private:
    std::thread helper_;
};
