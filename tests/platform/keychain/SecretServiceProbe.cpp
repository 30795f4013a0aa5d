/*
 * Opens a D-Bus connection and a "plain" Secret Service session in the constructor, then drives
 * the service through synchronous method calls that all go through call, which turns any D-Bus
 * error into std::runtime_error. Each query or action builds its GVariant arguments, makes one
 * call, copies what it needs out of the reply and drops every reference it took. The session path
 * kept at construction goes into every secret struct that plainSecret builds and into every
 * GetSecret request, so no other method works unless the constructor succeeded. createItem falls
 * back on completedPrompt, which runs a private main context until the prompt's Completed signal
 * arrives or 30 seconds pass.
 */
#include "SecretServiceProbe.hpp"

#include "BusCall.hpp"

#include <stdexcept>
#include <string_view>

namespace quorvel::testing {

namespace {

constexpr const char* busName = "org.freedesktop.secrets";
constexpr const char* servicePath = "/org/freedesktop/secrets";
constexpr const char* serviceInterface = "org.freedesktop.Secret.Service";
// Interface of the UnlockWithMasterPassword and CreateWithMasterPassword calls made by unlock and
// createCollection.
constexpr const char* keyringInterface = "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface";

// Copies every object path out of an "ao" array; an empty array gives an empty vector. "&o"
// borrows strings owned by the array, so they are copied before the caller releases it.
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
    // The "plain" algorithm takes an empty string as input and sends secrets unencrypted, which is
    // why plainSecret and secret need no keys.
    GVariant* reply = call(servicePath, serviceInterface, "OpenSession",
                           g_variant_new("(sv)", "plain", g_variant_new_string("")), "(vo)");
    const gchar* session = nullptr;
    // nullptr skips the algorithm's output variant; the borrowed session path is copied into
    // session_ before the reply is released.
    g_variant_get(reply, "(v&o)", nullptr, &session);
    session_ = session;
    g_variant_unref(reply);
}

SecretServiceProbe::~SecretServiceProbe() {
    // Errors from closing are ignored, so the destructor never throws.
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
}

GVariant* SecretServiceProbe::call(const char* path, const char* interface, const char* method,
                                   GVariant* parameters, const char* replyType) {
    GError* error = nullptr;
    // The call consumes a floating parameters variant, and nullptr sends no arguments (Dismiss,
    // Delete). A reply whose type differs from replyType comes back as an error. The timeout is
    // 10000 ms, and the caller owns the returned reply and must unref it.
    GVariant* reply = g_dbus_connection_call_sync(connection_, busName, path, interface, method, parameters,
                                                  G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, 10000,
                                                  nullptr, &error);
    if (reply == nullptr) {
        // The message is copied out before g_error_free, because error->message belongs to error.
        const std::string message = std::string(method) + ": " + error->message;
        g_error_free(error);
        throw std::runtime_error("probe: " + message);
    }
    return reply;
}

GVariant* SecretServiceProbe::plainSecret(const std::string& value) {
    // Builds the (oayays) secret struct: session path, empty algorithm parameters, the value's
    // bytes and "text/plain". The bytes are taken by size, so embedded zero bytes survive. The
    // result is floating, for a caller's "@(oayays)" to take.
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
    // SearchItems reports unlocked and locked matches in separate arrays, and Matches keeps them
    // apart.
    GVariant* reply =
        call(servicePath, serviceInterface, "SearchItems", g_variant_new("(a{ss})", &attributes), "(aoao)");
    // Each child value is a new reference, released below after paths has copied it.
    GVariant* unlocked = g_variant_get_child_value(reply, 0);
    GVariant* locked = g_variant_get_child_value(reply, 1);
    Matches matches{paths(unlocked), paths(locked)};
    g_variant_unref(unlocked);
    g_variant_unref(locked);
    g_variant_unref(reply);
    return matches;
}

std::string SecretServiceProbe::label(const std::string& itemPath) {
    // Properties.Get wraps the Label in a variant, which must hold a string for
    // g_variant_get_string.
    GVariant* reply = call(itemPath.c_str(), "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", "org.freedesktop.Secret.Item", "Label"), "(v)");
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    std::string label = g_variant_get_string(value, nullptr);
    g_variant_unref(value);
    g_variant_unref(reply);
    return label;
}

SecretServiceProbe::Secret SecretServiceProbe::secret(const std::string& itemPath) {
    GVariant* reply = call(itemPath.c_str(), "org.freedesktop.Secret.Item", "GetSecret",
                           g_variant_new("(o)", session_.c_str()), "((oayays))");
    GVariant* value = nullptr;
    const gchar* contentType = nullptr;
    // The session path and algorithm parameters are skipped. value is a new reference to the byte
    // array, and contentType is borrowed from reply.
    g_variant_get(reply, "((o@ay@ay&s))", nullptr, nullptr, &value, &contentType);
    gsize size = 0;
    const auto* bytes = static_cast<const char*>(g_variant_get_fixed_array(value, &size, 1));
    // The content type is copied here, before reply is released.
    Secret secret{std::string(bytes == nullptr ? "" : bytes, size), contentType};
    g_variant_unref(value);
    g_variant_unref(reply);
    return secret;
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
    // The Locked property is read as a boolean inside the Get variant.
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
    // The one-element array holds only the given collection; the reply, listing what was locked
    // and any prompt path, is dropped unread.
    g_variant_unref(call(servicePath, serviceInterface, "Lock",
                         g_variant_new("(@ao)", g_variant_new_objv(objects, 1)), "(aoo)"));
}

void SecretServiceProbe::deleteItem(const std::string& itemPath) {
    // The (o) reply, a prompt path, is dropped unread.
    g_variant_unref(call(itemPath.c_str(), "org.freedesktop.Secret.Item", "Delete", nullptr, "(o)"));
}

void SecretServiceProbe::unlock(const std::string& collectionPath, const std::string& password) {
    // The password travels as a plain secret struct of this session.
    g_variant_unref(call(servicePath, keyringInterface, "UnlockWithMasterPassword",
                         g_variant_new("(o@(oayays))", collectionPath.c_str(), plainSecret(password)), "()"));
}

std::string SecretServiceProbe::createCollection(const std::string& label, const std::string& password) {
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Collection.Label",
                          g_variant_new_string(label.c_str()));
    // Returns the new collection's object path, copied out of the reply before release.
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
    // Besides the two attributes search matches on, the item gets an xdg:schema attribute.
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
    const gchar* prompt = nullptr;
    // The reply holds the new item's path and a prompt path; "/" for the item means it was not
    // made at once.
    g_variant_get(reply, "(&o&o)", &path, &prompt);
    std::string item = path;
    // KeePassXC makes every item through a prompt, which here asks nothing.
    if (item == "/" && std::string_view(prompt) != "/") {
        // The prompt's result is read with g_variant_get_string, which also accepts an object
        // path. If both paths are "/", createItem returns "/".
        GVariant* made = completedPrompt(prompt);
        item = g_variant_get_string(made, nullptr);
        g_variant_unref(made);
    }
    g_variant_unref(reply);
    return item;
}

GVariant* SecretServiceProbe::completedPrompt(const std::string& promptPath) {
    struct Completion {
        bool done = false;
        GVariant* result = nullptr;
    } completion;
    // Pushing a private context as the thread default makes the signal subscription below deliver
    // its callback there, where only this method iterates.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    // The subscription is made before Prompt is called, so a Completed signal sent right away is
    // not missed.
    const guint subscription = g_dbus_connection_signal_subscribe(
        connection_, nullptr, "org.freedesktop.Secret.Prompt", "Completed", promptPath.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
           gpointer data) {
            auto& completed = *static_cast<Completion*>(data);
            gboolean dismissed = FALSE;
            // result receives a new reference that the caller of completedPrompt ends up owning.
            g_variant_get(parameters, "(bv)", &dismissed, &completed.result);
            completed.done = true;
        },
        &completion, nullptr);
    g_variant_unref(
        call(promptPath.c_str(), "org.freedesktop.Secret.Prompt", "Prompt", g_variant_new("(s)", ""), "()"));
    bool expired = false;
    GSource* timer = g_timeout_source_new_seconds(30);
    g_source_set_callback(
        timer,
        [](gpointer data) -> gboolean {
            *static_cast<bool*>(data) = true;
            return G_SOURCE_REMOVE;
        },
        &expired, nullptr);
    g_source_attach(timer, context);
    // Blocks in the private context until the Completed callback or the timer sets its flag.
    while (!completion.done && !expired)
        g_main_context_iteration(context, TRUE);
    g_source_destroy(timer);
    g_source_unref(timer);
    g_dbus_connection_signal_unsubscribe(connection_, subscription);
    g_main_context_pop_thread_default(context);
    // Events still pending in the context are dispatched without blocking before it is released.
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_context_unref(context);
    // Throws on timeout or when no result was read; otherwise the caller must unref the returned
    // variant.
    if (!completion.done || completion.result == nullptr)
        throw std::runtime_error("probe: the prompt " + promptPath + " did not complete");
    return completion.result;
}

} // namespace quorvel::testing
