#pragma once

#include <QObject>

namespace quorvel {

// One running program per session: the first owns the session-bus name bundleIdentifier and answers
// Activate; a later one asks it to raise its window and ends. Without a session bus every program starts.
class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quorvel.Quorvel")

public:
    explicit SingleInstance(QObject* parent = nullptr);

    // True when this process owns the name or no bus is there; false after asking the running one.
    bool claim();

public slots:
    // Called over the bus by a later start.
    Q_SCRIPTABLE void Activate();

signals:
    void activationRequested();
};

} // namespace quorvel
