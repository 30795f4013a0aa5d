/*
 * Claims the session-bus name through SingleInstance::claim; a later process finds the name taken
 * and calls the owner's Activate method, which becomes activationRequested.
 */
#include "app/shell/SingleInstance.hpp"

#include "core/support/BundleIdentifier.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace quorvel {

namespace {

const QString objectPath = QStringLiteral("/org/quorvel/Quorvel");

QString busName() {
    return QString::fromUtf8(bundleIdentifier.data(), qsizetype(bundleIdentifier.size()));
}

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

bool SingleInstance::claim() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return true;
    // The object is exported before the name is requested, so an Activate that arrives as soon as
    // the name is owned finds it.
    bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots);
    if (bus.registerService(busName()))
        return true;
    bus.unregisterObject(objectPath);
    QDBusMessage call =
        QDBusMessage::createMethodCall(busName(), objectPath, busName(), QStringLiteral("Activate"));
    // The reply is not checked: the process answers false whether or not the running one responded
    // within 3000 ms.
    bus.call(call, QDBus::Block, 3000);
    return false;
}

void SingleInstance::Activate() {
    emit activationRequested();
}

} // namespace quorvel
