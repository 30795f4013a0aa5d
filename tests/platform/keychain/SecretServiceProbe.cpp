#include "SecretServiceProbe.hpp"

#include "BusCall.hpp"

#include <stdexcept>

namespace quorvel::testing {

namespace {

constexpr const char* busName = "org.freedesktop.secrets";
constexpr const char* servicePath = "/org/freedesktop/secrets";
constexpr const char* serviceInterface = "org.freedesktop.Secret.Service";
constexpr const char* keyringInterface = "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface";

std::vector<std::string> paths(GVariant* array) {
    std::vector<std::string> out;
    GVariantIter iter;
    g_variant_iter_init(&iter, array);
    const gchar* path = nullptr;
    while (g_variant_iter_next(&iter, "&o", &path))
        out.emplace_back(path);
    return out;
}

} // namespace

SecretServiceProbe::SecretServiceProbe(const std::string& busAddress) {
    connection_ = connectToBus(busAddress, "probe");
    GVariant* reply = call(servicePath, serviceInterface, "OpenSession",
                           g_variant_new("(sv)", "plain", g_variant_new_string("")), "(vo)");
    const gchar* session = nullptr;
    g_variant_get(reply, "(v&o)", nullptr, &session);
    session_ = session;
    g_variant_unref(reply);
}

SecretServiceProbe::~SecretServiceProbe() {
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
}

GVariant* SecretServiceProbe::call(const char* path, const char* interface, const char* method,
                                   GVariant* parameters, const char* replyType) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(connection_, busName, path, interface, method, parameters,
                                                  G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, 10000,
                                                  nullptr, &error);
    if (reply == nullptr) {
        const std::string message = std::string(method) + ": " + error->message;
        g_error_free(error);
        throw std::runtime_error("probe: " + message);
    }
    return reply;
}

GVariant* SecretServiceProbe::plainSecret(const std::string& value) {
    return g_variant_new(
        "(o@ay@ays)", session_.c_str(), g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, value.data(), value.size(), 1), "text/plain");
}

SecretServiceProbe::Matches SecretServiceProbe::search(const std::string& service,
                                                       const std::string& account) {
    GVariantBuilder attributes;
    g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&attributes, "{ss}", "service", service.c_str());
    g_variant_builder_add(&attributes, "{ss}", "account", account.c_str());
    GVariant* reply =
        call(servicePath, serviceInterface, "SearchItems", g_variant_new("(a{ss})", &attributes), "(aoao)");
    GVariant* unlocked = g_variant_get_child_value(reply, 0);
    GVariant* locked = g_variant_get_child_value(reply, 1);
    Matches matches{paths(unlocked), paths(locked)};
    g_variant_unref(unlocked);
    g_variant_unref(locked);
    g_variant_unref(reply);
    return matches;
}

std::string SecretServiceProbe::label(const std::string& itemPath) {
    GVariant* reply = call(itemPath.c_str(), "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", "org.freedesktop.Secret.Item", "Label"), "(v)");
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    std::string label = g_variant_get_string(value, nullptr);
    g_variant_unref(value);
    g_variant_unref(reply);
    return label;
}

std::string SecretServiceProbe::defaultCollection() {
    GVariant* reply =
        call(servicePath, serviceInterface, "ReadAlias", g_variant_new("(s)", "default"), "(o)");
    const gchar* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    std::string collection = path;
    g_variant_unref(reply);
    return collection;
}

bool SecretServiceProbe::locked(const std::string& collectionPath) {
    GVariant* reply = call(collectionPath.c_str(), "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"), "(v)");
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    const bool isLocked = g_variant_get_boolean(value);
    g_variant_unref(value);
    g_variant_unref(reply);
    return isLocked;
}

void SecretServiceProbe::dismissPrompt(const std::string& promptPath) {
    g_variant_unref(call(promptPath.c_str(), "org.freedesktop.Secret.Prompt", "Dismiss", nullptr, "()"));
}

void SecretServiceProbe::lock(const std::string& collectionPath) {
    const gchar* objects[] = {collectionPath.c_str()};
    g_variant_unref(call(servicePath, serviceInterface, "Lock",
                         g_variant_new("(@ao)", g_variant_new_objv(objects, 1)), "(aoo)"));
}

void SecretServiceProbe::deleteItem(const std::string& itemPath) {
    g_variant_unref(call(itemPath.c_str(), "org.freedesktop.Secret.Item", "Delete", nullptr, "(o)"));
}

void SecretServiceProbe::unlock(const std::string& collectionPath, const std::string& password) {
    g_variant_unref(call(servicePath, keyringInterface, "UnlockWithMasterPassword",
                         g_variant_new("(o@(oayays))", collectionPath.c_str(), plainSecret(password)), "()"));
}

std::string SecretServiceProbe::createCollection(const std::string& label, const std::string& password) {
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Collection.Label",
                          g_variant_new_string(label.c_str()));
    GVariant* reply = call(servicePath, keyringInterface, "CreateWithMasterPassword",
                           g_variant_new("(a{sv}@(oayays))", &properties, plainSecret(password)), "(o)");
    const gchar* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    std::string collection = path;
    g_variant_unref(reply);
    return collection;
}

std::string SecretServiceProbe::createItem(const std::string& collectionPath, const std::string& service,
                                           const std::string& account, const std::string& secret) {
    GVariantBuilder attributes;
    g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&attributes, "{ss}", "service", service.c_str());
    g_variant_builder_add(&attributes, "{ss}", "account", account.c_str());
    g_variant_builder_add(&attributes, "{ss}", "xdg:schema", "org.quorvel.Quorvel.item");
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Item.Label",
                          g_variant_new_string("seeded"));
    g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Item.Attributes",
                          g_variant_builder_end(&attributes));
    GVariant* reply =
        call(collectionPath.c_str(), "org.freedesktop.Secret.Collection", "CreateItem",
             g_variant_new("(a{sv}@(oayays)b)", &properties, plainSecret(secret), FALSE), "(oo)");
    const gchar* path = nullptr;
    g_variant_get(reply, "(&oo)", &path, nullptr);
    std::string item = path;
    g_variant_unref(reply);
    return item;
}

} // namespace quorvel::testing
