#pragma once

#include "app/theme/AppearanceWatcher.hpp"

#include <QObject>

namespace quorvel {

// Puts the theme on the whole application: the Fusion style (the platform styles keep a light palette
// under a dark theme, which gives dark text on dark panels), an application palette derived from
// EnvTheme, and the matching breeze icon variant; all follow every appearance change. Create one, after
// the QApplication, for the program's lifetime.
class ApplicationTheme : public QObject {
    Q_OBJECT

public:
    explicit ApplicationTheme(QObject* parent = nullptr);
    ~ApplicationTheme() override;

    static ApplicationTheme* current();

    AppearanceWatcher& watcher() { return watcher_; }
    // Applies the palette and icon variant of the current appearance now (also done on every change).
    void apply();

private:
    AppearanceWatcher watcher_;
    ApplicationTheme* previous_ = nullptr;
    bool applying_ = false;
};

} // namespace quorvel
