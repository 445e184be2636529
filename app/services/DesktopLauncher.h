#pragma once

// The two ways the program asks the desktop for something that Qt's URL
// opening does not cover: the file manager's D-Bus interface
// (org.freedesktop.FileManager1), which shows items selected in their
// folders or opens folders (also "trash:///"), and starting a desktop program
// (the settings applications) with a fixed argument vector. The live form
// talks to the session bus and starts processes; tests put a spy in its
// place below the program's wiring.
//
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvane::app {

class DesktopLauncher {
public:
    enum class FileManagerCall { showItems, showFolders };
    using Answer = std::function<void(bool taken)>;

    virtual ~DesktopLauncher() = default;

    // Asks the file manager to show `uris` (items selected in their folders,
    // or folders opened). `answer` gets false when no file manager answered
    // on the session bus; it may run before this returns.
    virtual void callFileManager(FileManagerCall call, const std::vector<std::string>& uris,
                                 Answer answer) = 0;
    // Whether `program` (an absolute path) can be run.
    virtual bool isInstalled(const std::string& program) = 0;
    // Starts `program` (an absolute path) with `arguments`, detached, never
    // through a shell. False when it could not be started.
    virtual bool start(const std::string& program, const std::vector<std::string>& arguments) = 0;

    // The live launcher of this session.
    static std::shared_ptr<DesktopLauncher> live();

protected:
    DesktopLauncher() = default;
};

} // namespace korvane::app
