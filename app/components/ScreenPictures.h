#pragma once

// What the screen tour does at each of its stops: the screenshots program
// writes a picture of the widget shown there (scripts/screenshots.sh), the
// wording test reads every text the widget shows. The tour itself (each
// area's write...Screenshots and the entry's ScreenTour) opens the screens
// through the program's own wiring and calls `take` where a picture belongs.
//
// Main thread only.

#include <QImage>
#include <expected>
#include <functional>
#include <string>

class QWidget;

namespace korvane::app {

class ScreenPictures {
public:
    virtual ~ScreenPictures() = default;

    // The stop `name` ("home", "settings-general") at `widget` as it is now.
    // An error says why it could not be taken.
    virtual std::expected<void, std::string> take(QWidget& widget, const std::string& name) = 0;
    // A picture the program drew itself (the share card).
    virtual std::expected<void, std::string> takeImage(const QImage& image,
                                                       const std::string& name) = 0;
    // Lets the screens catch up with what was just changed. A picture needs
    // the event loop to run about `milliseconds` (layouts and animations
    // end); reading texts needs only the events already queued.
    virtual void settle(int milliseconds) = 0;

    // Runs the event loop until `condition` holds, for at most `limit`
    // milliseconds; true when it holds. The tour waits only for what must
    // come (a scan that ends, a sheet that opens), with room for a busy
    // machine.
    static bool waitFor(const std::function<bool()>& condition, int limit = 300'000);
};

// Pictures written as PNG files into a folder, each path printed on
// standard output as it is written.
class FolderPictures final : public ScreenPictures {
public:
    explicit FolderPictures(std::string folder);

    std::expected<void, std::string> take(QWidget& widget, const std::string& name) override;
    std::expected<void, std::string> takeImage(const QImage& image,
                                               const std::string& name) override;
    void settle(int milliseconds) override;

private:
    std::expected<void, std::string> written(const QImage& image, const std::string& name) const;

    std::string m_folder;
};

} // namespace korvane::app
