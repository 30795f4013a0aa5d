#include "platform/linux/SecretServiceKeychain.hpp"

#include "core/support/BundleIdentifier.hpp"

#include <libsecret/secret.h>
#include <memory>
#include <utility>
#include <vector>

namespace quorvel {

namespace {

constexpr const char* secretsPath = "/org/freedesktop/secrets";
constexpr const char* contentType = "text/plain";
constexpr int timeoutMs = static_cast<int>(SecretServiceKeychain::callTimeout.count());

// A failure inside one call; the public operations turn it into a status.
struct Failure {
    KeychainStatus status;
    std::string detail;
};

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, ObjectUnref>;

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

struct TableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using TablePtr = std::unique_ptr<GHashTable, TableUnref>;

// A list of proxies (items or collections) that owns a reference to each.
class ProxyList {
public:
    ProxyList() = default;
    explicit ProxyList(GList* list) : list_(list) {}
    ProxyList(const ProxyList&) = delete;
    ProxyList& operator=(const ProxyList&) = delete;
    ProxyList(ProxyList&& other) noexcept : list_(std::exchange(other.list_, nullptr)) {}
    ProxyList& operator=(ProxyList&& other) noexcept {
        std::swap(list_, other.list_);
        return *this;
    }
    ~ProxyList() { g_list_free_full(list_, g_object_unref); }

    GList* get() const { return list_; }
    bool empty() const { return list_ == nullptr; }
    std::size_t size() const { return g_list_length(list_); }
    void append(gpointer proxy) { list_ = g_list_append(list_, g_object_ref(proxy)); }

    template <typename Keep> ProxyList filtered(Keep keep) const {
        ProxyList kept;
        for (GList* entry = list_; entry != nullptr; entry = entry->next)
            if (keep(entry->data))
                kept.append(entry->data);
        return kept;
    }

    // Calls to these proxies wait at most callTimeout.
    void bound() const {
        for (GList* entry = list_; entry != nullptr; entry = entry->next)
            g_dbus_proxy_set_default_timeout(G_DBUS_PROXY(entry->data), timeoutMs);
    }

private:
    GList* list_ = nullptr;
};

const SecretSchema& itemSchema() {
    static const std::string name = std::string(bundleIdentifier) + ".item";
    static const SecretSchema schema = [] {
        SecretSchema built{};
        built.name = name.c_str();
        built.flags = SECRET_SCHEMA_NONE;
        built.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        built.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return built;
    }();
    return schema;
}

bool timedOut(const GError* error) {
    return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMED_OUT) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY);
}

bool unreachable(const GError* error) {
    return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED) ||
           g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_DISCONNECTED);
}

// Throws what a failed call said, sorted into this layer's statuses; `status` serves where nothing finer
// fits.
[[noreturn]] void fail(GError* raw, KeychainStatus status = SecretServiceKeychain::serviceFailed) {
    ErrorPtr error(raw);
    if (error == nullptr)
        throw Failure{status, {}};
    if (g_dbus_error_is_remote_error(error.get()))
        g_dbus_error_strip_remote_error(error.get());
    if (timedOut(error.get()))
        throw Failure{SecretServiceKeychain::serviceUnavailable,
                      "no answer within " +
                          std::to_string(SecretServiceKeychain::callTimeout.count() / 1000) + " seconds"};
    if (unreachable(error.get()))
        status = SecretServiceKeychain::serviceUnavailable;
    else if (g_error_matches(error.get(), SECRET_ERROR, SECRET_ERROR_IS_LOCKED))
        status = SecretServiceKeychain::collectionLocked;
    throw Failure{status, error->message};
}

// The name libsecret talks to.
const char* secretsBusName() {
    const char* name = g_getenv("SECRET_SERVICE_BUS_NAME");
    return name != nullptr ? name : "org.freedesktop.secrets";
}

// One conversation with the Secret Service: its own proxy and encrypted session, and a main context of
// its own so that nothing it subscribes to is left queued anywhere else.
class Conversation {
public:
    Conversation() : context_(g_main_context_new()) {
        g_main_context_push_thread_default(context_);
        try {
            connect();
        } catch (...) {
            close();
            throw;
        }
    }
    Conversation(const Conversation&) = delete;
    Conversation& operator=(const Conversation&) = delete;
    ~Conversation() { close(); }

    SecretService* service() const { return service_.get(); }

    // Every item matching the query, unlocked ones first.
    ProxyList search(const KeychainItemQuery& query) const {
        TablePtr attributes(secret_attributes_build(&itemSchema(), "service", query.service.c_str(),
                                                    "account", query.account.c_str(), nullptr));
        GError* error = nullptr;
        ProxyList items(secret_service_search_sync(service(), &itemSchema(), attributes.get(),
                                                   SECRET_SEARCH_ALL, nullptr, &error));
        if (error != nullptr)
            fail(error);
        items.bound();
        return items;
    }

    // Unlocks every one of `objects` through the keyring's prompt, or fails.
    void unlock(const ProxyList& objects) const {
        GError* error = nullptr;
        GList* unlocked = nullptr;
        const gint count = secret_service_unlock_sync(service(), objects.get(), nullptr, &unlocked, &error);
        ProxyList done(unlocked);
        if (error != nullptr)
            fail(error);
        if (count < static_cast<gint>(objects.size()))
            throw Failure{SecretServiceKeychain::unlockDismissed, {}};
    }

    // Before a search may answer "not found", every collection must be open to it. Returns whether
    // something had to be unlocked (and the search must run again).
    bool openAllCollections(bool interactionAllowed) const {
        GError* error = nullptr;
        if (!secret_service_load_collections_sync(service(), nullptr, &error))
            fail(error);
        ProxyList collections(secret_service_get_collections(service()));
        collections.bound();
        ProxyList locked = collections.filtered(
            [](gpointer collection) { return secret_collection_get_locked(SECRET_COLLECTION(collection)); });
        if (locked.empty())
            return false;
        if (!interactionAllowed)
            throw Failure{SecretServiceKeychain::collectionLocked, {}};
        unlock(locked);
        return true;
    }

    // The items matching the query, after making sure an empty answer means no such item.
    ProxyList find(const KeychainItemQuery& query, bool interactionAllowed) const {
        ProxyList items = search(query);
        if (items.empty() && openAllCollections(interactionAllowed))
            items = search(query);
        return items;
    }

    GObjectPtr<SecretCollection> defaultCollection() const {
        GError* error = nullptr;
        GObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
            service(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
        if (error != nullptr)
            fail(error);
        if (collection == nullptr)
            throw Failure{SecretServiceKeychain::noDefaultCollection, {}};
        g_dbus_proxy_set_default_timeout(G_DBUS_PROXY(collection.get()), timeoutMs);
        return collection;
    }

private:
    void connect() {
        GError* error = nullptr;
        connection_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
        if (connection_ == nullptr)
            fail(error, SecretServiceKeychain::serviceUnavailable);
        // A bus that goes away must fail the call, not end the program.
        g_dbus_connection_set_exit_on_close(connection_.get(), FALSE);

        // A bounded first contact: a daemon that owns the name but hangs fails here, not in the proxy's
        // set-up, which would wait the bus's own 25 seconds.
        GVariant* pong = g_dbus_connection_call_sync(connection_.get(), secretsBusName(), secretsPath,
                                                     "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr,
                                                     G_DBUS_CALL_FLAGS_NONE, timeoutMs, nullptr, &error);
        if (pong == nullptr)
            fail(error, SecretServiceKeychain::serviceUnavailable);
        g_variant_unref(pong);

        // A proxy of our own rather than libsecret's shared one, so that nothing outlives the call.
        service_.reset(
            secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_NONE, nullptr, &error));
        if (service_ == nullptr)
            fail(error, SecretServiceKeychain::serviceUnavailable);
        g_dbus_proxy_set_default_timeout(G_DBUS_PROXY(service_.get()), timeoutMs);
        if (!secret_service_ensure_session_sync(service_.get(), nullptr, &error))
            fail(error);
    }

    void close() {
        // The session bus connection is shared within the process: let go of it, never close it.
        service_.reset();
        connection_.reset();
        while (g_main_context_iteration(context_, FALSE)) {
        }
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
        context_ = nullptr;
    }

    GMainContext* context_;
    GObjectPtr<GDBusConnection> connection_;
    GObjectPtr<SecretService> service_;
};

ValuePtr secretValue(const std::string& data) {
    return ValuePtr(secret_value_new(data.data(), static_cast<gssize>(data.size()), contentType));
}

} // namespace

KeychainStatus SecretServiceKeychain::record(KeychainStatus status, std::string detail) {
    std::lock_guard lock(mutex_);
    lastFailure_ = status;
    lastFailureDetail_ = std::move(detail);
    return status;
}

KeychainReadResult SecretServiceKeychain::copyMatching(const KeychainItemQuery& query,
                                                       const KeychainReadContext& context) {
    try {
        Conversation conversation;
        ProxyList items = conversation.find(query, context.interactionAllowed);
        if (items.empty())
            return {keychainItemNotFound, std::nullopt};

        ProxyList open =
            items.filtered([](gpointer item) { return !secret_item_get_locked(SECRET_ITEM(item)); });
        if (open.empty()) {
            if (!context.interactionAllowed)
                throw Failure{collectionLocked, {}};
            conversation.unlock(items);
            open = std::move(items);
        }
        SecretItem* item = SECRET_ITEM(open.get()->data);
        GError* error = nullptr;
        if (!secret_item_load_secret_sync(item, nullptr, &error))
            fail(error);
        ValuePtr value(secret_item_get_secret(item));
        if (value == nullptr)
            return {keychainSuccess, std::nullopt};
        gsize length = 0;
        const gchar* bytes = secret_value_get(value.get(), &length);
        return {keychainSuccess, std::string(bytes, length)};
    } catch (const Failure& failure) {
        return {record(failure.status, failure.detail), std::nullopt};
    }
}

KeychainStatus SecretServiceKeychain::update(const KeychainItemQuery& query,
                                             const KeychainAttributes& attributes) {
    try {
        Conversation conversation;
        ProxyList items = conversation.find(query, true);
        if (items.empty())
            return keychainItemNotFound;
        ProxyList locked =
            items.filtered([](gpointer item) { return secret_item_get_locked(SECRET_ITEM(item)); });
        if (!locked.empty())
            conversation.unlock(locked);

        const ValuePtr value = attributes.data ? secretValue(*attributes.data) : nullptr;
        for (GList* entry = items.get(); entry != nullptr; entry = entry->next) {
            SecretItem* item = SECRET_ITEM(entry->data);
            GError* error = nullptr;
            if (value && !secret_item_set_secret_sync(item, value.get(), nullptr, &error))
                fail(error);
            if (attributes.label) {
                gchar* current = secret_item_get_label(item);
                const bool same = current != nullptr && *attributes.label == current;
                g_free(current);
                if (!same && !secret_item_set_label_sync(item, attributes.label->c_str(), nullptr, &error))
                    fail(error);
            }
        }
        return keychainSuccess;
    } catch (const Failure& failure) {
        return record(failure.status, failure.detail);
    }
}

KeychainStatus SecretServiceKeychain::add(const KeychainItemQuery& query,
                                          const KeychainAttributes& attributes) {
    try {
        Conversation conversation;
        GObjectPtr<SecretCollection> collection = conversation.defaultCollection();
        if (secret_collection_get_locked(collection.get())) {
            ProxyList target;
            target.append(collection.get());
            conversation.unlock(target);
        }
        TablePtr itemAttributes(secret_attributes_build(&itemSchema(), "service", query.service.c_str(),
                                                        "account", query.account.c_str(), nullptr));
        const ValuePtr value = secretValue(attributes.data.value_or(std::string()));
        const std::string label = attributes.label.value_or(query.account);
        GError* error = nullptr;
        // Replace: should an item with these attributes have appeared meanwhile, it is reused, not doubled.
        GObjectPtr<SecretItem> item(secret_item_create_sync(collection.get(), &itemSchema(),
                                                            itemAttributes.get(), label.c_str(), value.get(),
                                                            SECRET_ITEM_CREATE_REPLACE, nullptr, &error));
        if (item == nullptr)
            fail(error);
        return keychainSuccess;
    } catch (const Failure& failure) {
        return record(failure.status, failure.detail);
    }
}

std::optional<KeychainAccessControl>
SecretServiceKeychain::createAccessControl(KeychainAccessibility accessibility,
                                           KeychainAccessControlFlags flags) {
    return KeychainAccessControl{accessibility, flags};
}

std::optional<std::string> SecretServiceKeychain::errorMessage(KeychainStatus status) {
    std::string sentence;
    switch (status) {
    case keychainSuccess:
        return "No error.";
    case keychainItemNotFound:
        return "The item could not be found in the system keyring.";
    case serviceUnavailable:
        sentence = "The system keyring is not available on the session bus";
        break;
    case noDefaultCollection:
        sentence = "The system keyring has no default collection for new items";
        break;
    case collectionLocked:
        sentence = "The system keyring is locked";
        break;
    case unlockDismissed:
        sentence = "The system keyring stayed locked: its unlock was dismissed";
        break;
    case serviceFailed:
        sentence = "The system keyring reported an error";
        break;
    default:
        return std::nullopt;
    }
    std::lock_guard lock(mutex_);
    if (lastFailure_ == status && !lastFailureDetail_.empty())
        sentence += " (" + lastFailureDetail_ + ")";
    return sentence + ".";
}

} // namespace quorvel
