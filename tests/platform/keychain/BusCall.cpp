/*
 * Runs one D-Bus method call per connection: each call opens a connection of its own as an
 * authenticating message-bus client, makes a blocking call with a ten-second timeout, then closes
 * and releases that connection before handing back the reply. Connect and call failures both
 * become std::runtime_error, carrying the GError's message after the destination and method name.
 */
#include "BusCall.hpp"

#include <stdexcept>

namespace quorvel::testing {

GDBusConnection* connectToBus(const std::string& busAddress, const std::string& who) {
    GError* error = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        busAddress.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (connection == nullptr) {
        // The message belongs to the GError, so it is copied before the error is freed.
        const std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error(who + ": " + message);
    }
    return connection;
}

GVariant* callOnBus(const std::string& busAddress, const char* destination, const char* path,
                    const char* interface, const char* method, GVariant* parameters) {
    GDBusConnection* connection = nullptr;
    try {
        connection = connectToBus(busAddress, std::string(destination) + " " + method);
    } catch (const std::runtime_error&) {
        // g_dbus_connection_call_sync would have consumed a floating parameters value; sinking and
        // then unreferencing it here releases it when no call is made.
        if (parameters != nullptr)
            g_variant_unref(g_variant_ref_sink(parameters));
        throw;
    }
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(connection, destination, path, interface, method, parameters, nullptr,
                                    G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    // The connection is closed and released before the reply is checked, so the error path does
    // not keep it either.
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
    if (reply == nullptr) {
        const std::string message = error->message;
        g_error_free(error);
        throw std::runtime_error(std::string(destination) + " " + method + ": " + message);
    }
    return reply;
}

} // namespace quorvel::testing
