#pragma once

class QSettings;

namespace quorvel {

class AppModel;
class FileDialogs;

// What a piece of the window may reach of it: the view model, a render pass, the file dialogs and the
// settings. The main window implements it; the pieces hold this and their own slice of the window's state.
class WindowContext {
public:
    virtual AppModel& model() const = 0;
    // One coalesced, queued render pass of the whole window.
    virtual void requestRender() = 0;
    virtual FileDialogs& fileDialogs() const = 0;
    virtual QSettings& settings() const = 0;

protected:
    WindowContext() = default;
    ~WindowContext() = default;
    WindowContext(const WindowContext&) = default;
    WindowContext& operator=(const WindowContext&) = default;
};

} // namespace quorvel
