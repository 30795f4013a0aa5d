#include "platform/linux/SecretServiceKeychain.hpp"

#include "core/support/BundleIdentifier.hpp"

// The calls on object paths: they let the keychain keep an item's path and talk to it with a bound of its
// own, without a proxy object per item.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <algorithm>
#include <libsecret/secret.h>
#include <map>
#include <openssl/crypto.h>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel {

namespace {

constexpr const char* secretsPath = "/org/freedesktop/secrets";
constexpr const char* serviceInterface = "org.freedesktop.Secret.Service";
constexpr const char* collectionInterface = "org.freedesktop.Secret.Collection";
constexpr const char* itemInterface = "org.freedesktop.Secret.Item";
constexpr const char* propertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char* busDaemon = "org.freedesktop.DBus";
constexpr const char* noObject = "/";
// Binary content: no provider shows it in a text field that could cut or rewrite it (KeePassXC keeps it as an
// attachment). Items of earlier versions, "text/plain", read the same and take this type at their next save.
constexpr const char* contentType = "application/octet-stream";
constexpr int timeoutMs = static_cast<int>(SecretServiceKeychain::callTimeout.count());
constexpr int sessionAttempts = 3;
// How long a provider that holds a search open may take to answer another call, to tell it from a stopped or
// a busy one.
constexpr int pingMs = 1000;
// A save at least this large that the bus cuts off was too large for it: no bus refuses smaller messages.
constexpr std::size_t largeMessage = std::size_t{1} << 20;

// What a failure says about the session it happened on.
enum class Cause {
    other,
    // The object asked for is not there (any more); a new search may find the item elsewhere.
    gone,
    // The session or the connection is no longer good; a new one may succeed.
    stale,
    // No answer, in time or at all; whatever was asked may still happen.
    timedOut,
    // A secret this session's key does not open, on either side: now and then a provider derives another
    // key from the same exchange (KWallet, seen a few times in a few hundred sessions; it then answers a
    // write with "Can't find session"). A new session has a new key.
    undecryptable,
};

// A failure inside one call; the public operations turn it into a result.
struct Failure {
    KeychainStatus status;
    std::string detail;
    Cause cause = Cause::other;
    // How long a step that timed out waited.
    int waitedMs = timeoutMs;
};

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, ObjectUnref>;

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct VariantUnref {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    for (const auto candidate : names)
        if (name == candidate)
            return true;
    return false;
}

bool timedOut(const GError* error) {
    return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMEOUT) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_TIMED_OUT);
}

// The bus gave up on the call: the peer left without answering, or the bus's own reply time ran out.
bool noReply(const GError* error) {
    return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY);
}

bool connectionClosed(const GError* error) {
    return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED) ||
           g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CONNECTION_CLOSED);
}

bool unreachable(const GError* error) {
    return connectionClosed(error) || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_DISCONNECTED);
}

Failure timeoutFailure(int waitedMs = timeoutMs) {
    return {SecretServiceKeychain::timedOut, {}, Cause::timedOut, waitedMs};
}

// How long a call that carries a secret of this size waits for its answer.
int waitMsFor(std::size_t secretSize) {
    return static_cast<int>(SecretServiceKeychain::callTimeoutFor(secretSize).count());
}

// Throws what a failed call said, sorted into this layer's statuses; `status` serves where nothing finer
// fits; `waitedMs` is how long the call waited, for a time-out.
[[noreturn]] void fail(GError* raw, KeychainStatus status = SecretServiceKeychain::serviceFailed,
                       int waitedMs = timeoutMs) {
    ErrorPtr error(raw);
    if (error == nullptr)
        throw Failure{status, {}};
    std::string remote;
    if (gchar* name = g_dbus_error_get_remote_error(error.get())) {
        remote = name;
        g_free(name);
        g_dbus_error_strip_remote_error(error.get());
    }
    if (timedOut(error.get()))
        throw timeoutFailure(waitedMs);
    // Only a wait for a person is cancelled, at quit or at the person's Cancel: a dismissal either way.
    if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
        throw Failure{SecretServiceKeychain::unlockDismissed, {}};
    if (remote == "org.freedesktop.Secret.Error.IsLocked" ||
        g_error_matches(error.get(), SECRET_ERROR, SECRET_ERROR_IS_LOCKED))
        throw Failure{SecretServiceKeychain::collectionLocked, error->message};
    if (isOneOf(remote,
                {"org.freedesktop.Secret.Error.NoSuchObject", "org.freedesktop.DBus.Error.UnknownObject",
                 "org.freedesktop.DBus.Error.UnknownInterface", "org.freedesktop.DBus.Error.UnknownMethod"}))
        throw Failure{status, error->message, Cause::gone};
    if (remote == "org.freedesktop.Secret.Error.NoSession")
        throw Failure{status, error->message, Cause::stale};
    if (unreachable(error.get()))
        throw Failure{SecretServiceKeychain::serviceUnavailable, error->message, Cause::stale};
    throw Failure{status, error->message};
}

// Runs one asynchronous step to its end on `context`, the thread's default context while it runs, and
// cancels it once callTimeout has passed without an answer. `start` starts the step with its cancellable,
// completion callback and callback data.
template <typename StartStep> GObjectPtr<GAsyncResult> runBounded(GMainContext* context, StartStep start) {
    struct Waiting {
        GCancellable* cancellable;
        GAsyncResult* result = nullptr;
        bool expired = false;
    };
    const GObjectPtr<GCancellable> cancellable(g_cancellable_new());
    Waiting waiting{cancellable.get()};
    start(
        cancellable.get(),
        [](GObject*, GAsyncResult* result, gpointer data) {
            static_cast<Waiting*>(data)->result = G_ASYNC_RESULT(g_object_ref(result));
        },
        &waiting);
    GSource* timer = g_timeout_source_new(static_cast<guint>(timeoutMs));
    g_source_set_callback(
        timer,
        [](gpointer data) -> gboolean {
            auto& expiring = *static_cast<Waiting*>(data);
            expiring.expired = true;
            g_cancellable_cancel(expiring.cancellable);
            return G_SOURCE_REMOVE;
        },
        &waiting, nullptr);
    g_source_attach(timer, context);
    while (waiting.result == nullptr)
        g_main_context_iteration(context, TRUE);
    g_source_destroy(timer);
    g_source_unref(timer);
    GObjectPtr<GAsyncResult> result(waiting.result);
    if (waiting.expired)
        throw timeoutFailure();
    return result;
}

// Makes `context` the thread's default for the scope.
class ThreadDefaultContext {
public:
    explicit ThreadDefaultContext(GMainContext* context) : context_(context) {
        g_main_context_push_thread_default(context_);
    }
    ThreadDefaultContext(const ThreadDefaultContext&) = delete;
    ThreadDefaultContext& operator=(const ThreadDefaultContext&) = delete;
    ~ThreadDefaultContext() { g_main_context_pop_thread_default(context_); }

private:
    GMainContext* context_;
};

GVariant* objectPaths(const std::vector<std::string>& paths) {
    std::vector<const gchar*> raw;
    raw.reserve(paths.size());
    for (const auto& path : paths)
        raw.push_back(path.c_str());
    return g_variant_new_objv(raw.data(), static_cast<gssize>(raw.size()));
}

std::vector<std::string> pathsOf(GVariant* array) {
    std::vector<std::string> paths;
    GVariantIter iter;
    g_variant_iter_init(&iter, array);
    const gchar* path = nullptr;
    while (g_variant_iter_next(&iter, "&o", &path))
        paths.emplace_back(path);
    return paths;
}

// The attributes that find an item of ours, as libsecret writes them for the schema.
GVariant* itemAttributes(const KeychainItemQuery& query) {
    static const std::string schemaName = std::string(bundleIdentifier) + ".item";
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{ss}"));
    g_variant_builder_add(&builder, "{ss}", "service", query.service.c_str());
    g_variant_builder_add(&builder, "{ss}", "account", query.account.c_str());
    g_variant_builder_add(&builder, "{ss}", "xdg:schema", schemaName.c_str());
    return g_variant_builder_end(&builder);
}

// The buffer stays the caller's, who wipes it.
void leaveToCaller(gpointer) {}

std::optional<std::string> describe(KeychainStatus status, const std::string& detail,
                                    int waitedMs = timeoutMs) {
    std::string sentence;
    switch (status) {
    case keychainSuccess:
        return "No error.";
    case keychainItemNotFound:
        return "The item could not be found in the system keyring.";
    case SecretServiceKeychain::serviceUnavailable:
        sentence = "The system keyring is not available on the session bus";
        break;
    case SecretServiceKeychain::noDefaultCollection:
        sentence = "The system keyring has no default collection for new items";
        break;
    case SecretServiceKeychain::collectionLocked:
        sentence = "The system keyring is locked";
        break;
    case SecretServiceKeychain::unlockDismissed:
        sentence = "The system keyring stayed locked: its unlock was dismissed";
        break;
    case SecretServiceKeychain::serviceFailed:
        sentence = "The system keyring reported an error";
        break;
    case SecretServiceKeychain::timedOut: {
        // What was waited, in whole seconds, never more: a call cut off at 5.3 s did not answer within 5.
        const int seconds = std::max(1, waitedMs / 1000);
        sentence = "The system keyring did not answer within " + std::to_string(seconds) +
                   (seconds == 1 ? " second" : " seconds") + ": the outcome is not known";
        break;
    }
    case SecretServiceKeychain::stoppedDuringCall:
        sentence = "The system keyring stopped during the call: the outcome is not known";
        break;
    case SecretServiceKeychain::tooLargeForBus:
        // The detail is the size, and the sentence is whole without it.
        return "The save of " + detail +
               " bytes was too large for the session bus, which closed the connection.";
    default:
        return std::nullopt;
    }
    if (!detail.empty())
        sentence += " (" + detail + ")";
    return sentence + ".";
}

} // namespace

// One connection to the Secret Service with its encrypted session, on a main context of its own so that
// nothing it subscribes to is queued anywhere else; and the items it has found. One thread at a time.
class SecretServiceKeychain::Session {
public:
    // An item found by its query, with its label once known.
    struct Found {
        std::string path;
        std::optional<std::string> label;
    };

    struct Matches {
        std::vector<std::string> unlocked;
        std::vector<std::string> locked;
        bool empty() const { return unlocked.empty() && locked.empty(); }
        std::size_t count() const { return unlocked.size() + locked.size(); }
    };

    // `waits` ends the waits for a person.
    explicit Session(DialogWaits& waits) : context_(g_main_context_new()), waits_(waits) {
        try {
            open();
        } catch (...) {
            close();
            throw;
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() { close(); }

    // Whether the connection is still open and the daemon that opened the session still owns the name, as
    // the bus says. Only then is what the bus queued handled: a restarted provider's signals would reach
    // libsecret's handlers with the old daemon's properties gone, and crash them.
    bool usable() {
        if (g_dbus_connection_is_closed(connection_.get()))
            return false;
        try {
            if (nameOwner() != owner_)
                return false;
        } catch (const Failure&) {
            return false;
        }
        drain();
        return true;
    }

    // Runs one step with the session's context as the thread's default, so that whatever libsecret sets up
    // on the way (a prompt, say) is delivered there and released with the session.
    template <typename Step> auto run(Step& step) {
        const ThreadDefaultContext onContext(context_);
        return step(*this);
    }

    Found* remembered(const KeychainItemQuery& query) {
        const auto it = found_.find({query.service, query.account});
        return it == found_.end() ? nullptr : &it->second;
    }
    void remember(const KeychainItemQuery& query, Found found) {
        found_.insert_or_assign({query.service, query.account}, std::move(found));
    }
    void forget(const KeychainItemQuery& query) { found_.erase({query.service, query.account}); }

    // An unlock that found no item, with nothing locked that could hold one, hands its answer to the read or
    // update that follows at once, which need not search again; only once, and not after the caller waited
    // for its locks as long as a call may take: another process may have added the item meanwhile.
    void rememberAbsent(const KeychainItemQuery& query) {
        absent_.insert_or_assign({query.service, query.account}, std::chrono::steady_clock::now());
    }
    bool takeAbsent(const KeychainItemQuery& query) {
        const auto it = absent_.find({query.service, query.account});
        if (it == absent_.end())
            return false;
        const bool fresh = std::chrono::steady_clock::now() - it->second < callTimeout;
        absent_.erase(it);
        return fresh;
    }

    // The items matching the query, after making sure an empty answer means no such item. With
    // `waitForDialog`, a search that the provider holds open for its own unlock dialog waits for it.
    Matches find(const KeychainItemQuery& query, bool interactionAllowed, bool waitForDialog = false) {
        // Without interaction nothing is searched while a collection is locked: some providers (KeePassXC)
        // answer a search of a locked database with their own unlock dialog.
        if (!interactionAllowed && anyCollectionLocked())
            throw Failure{collectionLocked, {}};
        bool held = false;
        Matches items = waitForDialog ? searchThroughDialog(query, held) : search(query);
        // The provider's dialog was answered, and nothing is open: it was dismissed, and a search or an
        // unlock now would only show it again.
        if (items.empty() && held && !anyCollectionUnlocked())
            throw Failure{unlockDismissed, {}};
        if (items.empty() && openAllCollections(interactionAllowed))
            items = search(query);
        return items;
    }

    // Whether the object says it is unlocked; one that is gone is not.
    bool unlocked(const std::string& path) {
        try {
            const VariantPtr locked = property(path, itemInterface, "Locked");
            return !g_variant_get_boolean(locked.get());
        } catch (const Failure& failure) {
            if (failure.cause != Cause::gone)
                throw;
            return false;
        }
    }

    // The remembered item of the query, when it is still there and unlocked; otherwise it is forgotten.
    Found* rememberedUnlocked(const KeychainItemQuery& query) {
        Found* known = remembered(query);
        if (known != nullptr && !unlocked(known->path)) {
            forget(query);
            return nullptr;
        }
        return known;
    }

    // Unlocks every one of `objects`, through the keyring's prompt when it asks for one, or fails.
    void unlock(const std::vector<std::string>& objects) {
        const VariantPtr reply = call(secretsPath, serviceInterface, "Unlock",
                                      g_variant_new("(@ao)", objectPaths(objects)), "(aoo)");
        const VariantPtr unlockedAtOnce(g_variant_get_child_value(reply.get(), 0));
        std::size_t unlocked = g_variant_n_children(unlockedAtOnce.get());
        const gchar* prompt = nullptr;
        g_variant_get_child(reply.get(), 1, "&o", &prompt);
        if (std::string_view(prompt) != noObject) {
            const VariantPtr byPrompt(promptFor(prompt, G_VARIANT_TYPE("ao")));
            unlocked += g_variant_n_children(byPrompt.get());
        }
        if (unlocked < objects.size())
            throw Failure{unlockDismissed, {}};
    }

    // The item's secret. libsecret's own copy is wiped before it is freed: a large one does not fit its
    // locked memory and would otherwise be given back as it is.
    std::string readSecret(const std::string& item, int waitMs) {
        const VariantPtr reply =
            call(item, itemInterface, "GetSecret",
                 g_variant_new("(o)", secret_service_get_session_dbus_path(service_.get())), "((oayays))",
                 serviceFailed, waitMs);
        const VariantPtr encoded(g_variant_get_child_value(reply.get(), 0));
        const ValuePtr value(secret_service_decode_dbus_secret(service_.get(), encoded.get()));
        if (value == nullptr)
            throw Failure{serviceFailed, "its answer could not be decrypted", Cause::undecryptable};
        gsize length = 0;
        const gchar* bytes = secret_value_get(value.get(), &length);
        if (bytes == nullptr || length == 0) {
            // A closed wallet answers with an empty secret: that is data only from an open one.
            if (!unlocked(item))
                throw Failure{collectionLocked, {}};
            return {};
        }
        std::string data(bytes, length);
        OPENSSL_cleanse(const_cast<gchar*>(bytes), length);
        return data;
    }

    // Writes the attributes that the Secret Service keeps into a found item.
    void write(Found& item, const KeychainAttributes& attributes) {
        if (attributes.data)
            call(item.path, itemInterface, "SetSecret",
                 g_variant_new("(@(oayays))", encodedSecret(*attributes.data)), "()", serviceFailed,
                 waitMsFor(attributes.data->size()), attributes.data->size());
        if (attributes.label) {
            if (!item.label) {
                const VariantPtr label = property(item.path, itemInterface, "Label");
                item.label = g_variant_get_string(label.get(), nullptr);
            }
            if (*item.label != *attributes.label) {
                call(item.path, propertiesInterface, "Set",
                     g_variant_new("(ssv)", itemInterface, "Label",
                                   g_variant_new_string(attributes.label->c_str())),
                     "()");
                item.label = *attributes.label;
            }
        }
    }

    // A new item in the default collection; should one with these attributes have appeared meanwhile, it
    // is replaced, not doubled.
    Found create(const KeychainItemQuery& query, const KeychainAttributes& attributes) {
        const std::string collection = defaultCollection();
        const VariantPtr locked = property(collection, collectionInterface, "Locked");
        if (g_variant_get_boolean(locked.get()))
            unlock({collection});

        const std::string label = attributes.label.value_or(query.account);
        GVariantBuilder properties;
        g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Item.Label",
                              g_variant_new_string(label.c_str()));
        g_variant_builder_add(&properties, "{sv}", "org.freedesktop.Secret.Item.Attributes",
                              itemAttributes(query));
        const std::string none;
        const VariantPtr reply =
            call(collection, collectionInterface, "CreateItem",
                 g_variant_new("(a{sv}@(oayays)b)", &properties,
                               encodedSecret(attributes.data ? *attributes.data : none), TRUE),
                 "(oo)", serviceFailed, waitMsFor(attributes.data ? attributes.data->size() : 0),
                 attributes.data ? attributes.data->size() : 0);
        const gchar* item = nullptr;
        const gchar* prompt = nullptr;
        g_variant_get(reply.get(), "(&o&o)", &item, &prompt);
        if (std::string_view(item) != noObject)
            return {item, label};
        if (std::string_view(prompt) == noObject)
            throw Failure{serviceFailed, "no item was made"};
        const VariantPtr made(promptFor(prompt, G_VARIANT_TYPE("o")));
        return {g_variant_get_string(made.get(), nullptr), label};
    }

private:
    void open() {
        const ThreadDefaultContext onContext(context_);
        GError* error = nullptr;
        const auto bus =
            runBounded(context_, [](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
                g_bus_get(G_BUS_TYPE_SESSION, cancellable, done, data);
            });
        connection_.reset(g_bus_get_finish(bus.get(), &error));
        if (connection_ == nullptr)
            fail(error, serviceUnavailable);
        // A bus that goes away must fail the call, not end the program.
        g_dbus_connection_set_exit_on_close(connection_.get(), FALSE);
        if (g_dbus_connection_is_closed(connection_.get()))
            throw Failure{serviceUnavailable, "the connection to the session bus is closed", Cause::stale};

        // A first contact before any proxy is made: a missing daemon fails here at once.
        const char* name = g_getenv("SECRET_SERVICE_BUS_NAME");
        busName_ = name != nullptr ? name : "org.freedesktop.secrets";
        call(secretsPath, "org.freedesktop.DBus.Peer", "Ping", nullptr, "()", serviceUnavailable);
        owner_ = nameOwner();

        // A proxy of our own rather than libsecret's shared one, so that its session is ours alone. A
        // provider that refuses the session's public key (KWallet, now and then, for a key whose first byte
        // is zero) takes the next one: each attempt makes a new key.
        for (int attempt = 1;; ++attempt) {
            const auto opened =
                runBounded(context_, [](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
                    secret_service_open(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION,
                                        cancellable, done, data);
                });
            service_.reset(secret_service_open_finish(opened.get(), &error));
            if (service_ != nullptr)
                break;
            if (attempt == sessionAttempts || quorvel::timedOut(error) || unreachable(error) ||
                g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
                fail(error, serviceUnavailable);
            g_clear_error(&error);
        }
        g_dbus_proxy_set_default_timeout(G_DBUS_PROXY(service_.get()), timeoutMs);
        if (secret_service_get_session_dbus_path(service_.get()) == nullptr)
            throw Failure{serviceFailed, "no session could be opened"};
    }

    void close() {
        found_.clear();
        absent_.clear();
        service_.reset();
        connection_.reset();
        drain();
        g_main_context_unref(context_);
    }

    // Handles what the bus queued for this session; after close() nothing of the proxy is left to run.
    void drain() {
        while (g_main_context_iteration(context_, FALSE)) {
        }
    }

    // The unique name that owns the Secret Service's name now, as the bus says.
    std::string nameOwner() {
        const VariantPtr reply = callOn(busDaemon, "/org/freedesktop/DBus", busDaemon, "GetNameOwner",
                                        g_variant_new("(s)", busName_.c_str()), "(s)", serviceUnavailable);
        const gchar* owner = nullptr;
        g_variant_get(reply.get(), "(&s)", &owner);
        return owner;
    }

    // One method call to the Secret Service that waits at most `waitMs` for its answer. `carried` is the
    // size of the secret it sends.
    VariantPtr call(const std::string& path, const char* interface, const char* method, GVariant* parameters,
                    const char* replyType, KeychainStatus status = serviceFailed, int waitMs = timeoutMs,
                    std::size_t carried = 0) {
        try {
            return callOn(busName_.c_str(), path, interface, method, parameters, replyType, status, waitMs,
                          carried);
        } catch (Failure& failure) {
            // KWallet answers "Can't find session <path>" both for a session it has lost and for a secret it
            // cannot open under the key it derived for this one: a new session has a new key.
            if (failure.cause == Cause::gone && namesThisSession(failure.detail))
                failure.cause = Cause::undecryptable;
            throw;
        }
    }

    bool namesThisSession(const std::string& text) const {
        const gchar* session = service_ ? secret_service_get_session_dbus_path(service_.get()) : nullptr;
        return session != nullptr && text.find(session) != std::string::npos;
    }

    VariantPtr callOn(const char* destination, const std::string& path, const char* interface,
                      const char* method, GVariant* parameters, const char* replyType, KeychainStatus status,
                      int waitMs = timeoutMs, std::size_t carried = 0) {
        GError* error = nullptr;
        const auto start = std::chrono::steady_clock::now();
        GVariant* reply = g_dbus_connection_call_sync(connection_.get(), destination, path.c_str(), interface,
                                                      method, parameters, G_VARIANT_TYPE(replyType),
                                                      G_DBUS_CALL_FLAGS_NONE, waitMs, nullptr, &error);
        if (reply != nullptr)
            return VariantPtr(reply);
        const auto waited = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count());
        if (noReply(error) || (connectionClosed(error) && carried >= largeMessage)) {
            const ErrorPtr owned(error);
            if (connectionClosed(error))
                throw Failure{tooLargeForBus, std::to_string(carried)};
            // The peer left without answering when the name has another owner now, or none; before the
            // owner is known, the one called is the one that left.
            std::string owner;
            try {
                owner = nameOwner();
            } catch (const Failure&) {
            }
            if (owner_.empty() || owner != owner_)
                throw Failure{stoppedDuringCall, {}, Cause::timedOut};
            throw timeoutFailure(waited);
        }
        fail(error, status, waited);
    }

    VariantPtr property(const std::string& path, const char* interface, const char* name) {
        const VariantPtr reply =
            call(path, propertiesInterface, "Get", g_variant_new("(ss)", interface, name), "(v)");
        GVariant* value = nullptr;
        g_variant_get(reply.get(), "(v)", &value);
        return VariantPtr(value);
    }

    // Waits for a person to answer the keyring's prompt: no bound. Dismissed, here or by the person, it
    // fails.
    GVariant* promptFor(const gchar* prompt, const GVariantType* resultType) {
        GError* error = nullptr;
        const DialogWaits::Wait wait(waits_, connection_.get(), busName_, prompt);
        GVariant* result = secret_service_prompt_at_dbus_path_sync(service_.get(), prompt, wait.cancellable(),
                                                                   resultType, &error);
        if (error != nullptr)
            fail(error);
        if (result == nullptr)
            throw Failure{unlockDismissed, {}};
        return result;
    }

    // The secret encrypted for this session, from the caller's buffer without another copy.
    GVariant* encodedSecret(const std::string& data) {
        const ValuePtr value(secret_value_new_full(data.empty() ? nullptr : const_cast<char*>(data.data()),
                                                   static_cast<gssize>(data.size()), contentType,
                                                   leaveToCaller));
        GVariant* encoded = secret_service_encode_dbus_secret(service_.get(), value.get());
        if (encoded == nullptr)
            throw Failure{serviceFailed, "the secret could not be encrypted"};
        return encoded;
    }

    // Every item matching the query, in every collection.
    Matches search(const KeychainItemQuery& query) {
        const VariantPtr reply = call(secretsPath, serviceInterface, "SearchItems",
                                      g_variant_new("(@a{ss})", itemAttributes(query)), "(aoao)");
        const VariantPtr unlocked(g_variant_get_child_value(reply.get(), 0));
        const VariantPtr locked(g_variant_get_child_value(reply.get(), 1));
        return {pathsOf(unlocked.get()), pathsOf(locked.get())};
    }

    // A search that some providers (KeePassXC, unlocking before a search) hold open while their own unlock
    // dialog is up. Past the usual bound, a provider that still answers another call waits on its person: the
    // search then waits on as a dialog wait (told, dismissed on request, ended at quit), and `held` says
    // so. One that does not answer has the usual time-out.
    Matches searchThroughDialog(const KeychainItemQuery& query, bool& held) {
        struct Pending {
            GAsyncResult* result = nullptr;
            bool due = false;
        } pending;
        const GObjectPtr<GCancellable> cancellable(g_cancellable_new());
        g_dbus_connection_call(
            connection_.get(), busName_.c_str(), secretsPath, serviceInterface, "SearchItems",
            g_variant_new("(@a{ss})", itemAttributes(query)), G_VARIANT_TYPE("(aoao)"),
            G_DBUS_CALL_FLAGS_NONE, G_MAXINT, cancellable.get(),
            [](GObject*, GAsyncResult* result, gpointer data) {
                static_cast<Pending*>(data)->result = G_ASYNC_RESULT(g_object_ref(result));
            },
            &pending);
        // Until the answer, which comes even when the call is cancelled: nothing of it stays pending.
        const auto answer = [&](GCancellable* ending) {
            while (pending.result == nullptr) {
                if (ending != nullptr && g_cancellable_is_cancelled(ending))
                    g_cancellable_cancel(cancellable.get());
                g_main_context_iteration(context_, TRUE);
            }
            return GObjectPtr<GAsyncResult>(pending.result);
        };
        GSource* timer = g_timeout_source_new(static_cast<guint>(timeoutMs));
        g_source_set_callback(
            timer,
            [](gpointer data) -> gboolean {
                static_cast<Pending*>(data)->due = true;
                return G_SOURCE_REMOVE;
            },
            &pending, nullptr);
        g_source_attach(timer, context_);
        while (pending.result == nullptr && !pending.due)
            g_main_context_iteration(context_, TRUE);
        g_source_destroy(timer);
        g_source_unref(timer);
        // The ping waits on a context of its own: an answer to the search that came before the ping's is
        // still queued on this one, and is the answer.
        const bool answersMeanwhile = pending.result == nullptr && answersPing();
        while (pending.result == nullptr && g_main_context_iteration(context_, FALSE)) {
        }
        GObjectPtr<GAsyncResult> result;
        if (pending.result == nullptr) {
            if (!answersMeanwhile) {
                g_cancellable_cancel(cancellable.get());
                answer(nullptr);
                throw timeoutFailure();
            }
            held = true;
            const DialogWaits::Wait wait(waits_, connection_.get(), busName_, {});
            // The wait's cancellable is cancelled from other threads: looked at again at each wake-up.
            const gulong wake =
                g_cancellable_connect(wait.cancellable(), G_CALLBACK(+[](GCancellable*, gpointer context) {
                                          g_main_context_wakeup(static_cast<GMainContext*>(context));
                                      }),
                                      context_, nullptr);
            result = answer(wait.cancellable());
            g_cancellable_disconnect(wait.cancellable(), wake);
        } else {
            result = GObjectPtr<GAsyncResult>(pending.result);
        }
        GError* error = nullptr;
        const VariantPtr reply(g_dbus_connection_call_finish(connection_.get(), result.get(), &error));
        if (reply == nullptr)
            fail(error);
        const VariantPtr unlocked(g_variant_get_child_value(reply.get(), 0));
        const VariantPtr locked(g_variant_get_child_value(reply.get(), 1));
        return {pathsOf(unlocked.get()), pathsOf(locked.get())};
    }

    // Whether the provider answers another call, within a short bound of its own: a stopped one does not. A
    // property read rather than a Peer ping, which GDBus answers off the provider's main loop: one merely
    // busy would answer that at once, and its search would lose its bound. A provider answers calls in order,
    // so its answer to the search, if it has one, comes before this one.
    bool answersPing() {
        try {
            callOn(busName_.c_str(), secretsPath, propertiesInterface, "Get",
                   g_variant_new("(ss)", serviceInterface, "Collections"), "(v)", serviceUnavailable, pingMs);
            return true;
        } catch (const Failure&) {
            return false;
        }
    }

    // The collections whose Locked property is `locked`.
    std::vector<std::string> collections(bool locked) {
        const VariantPtr all = property(secretsPath, serviceInterface, "Collections");
        std::vector<std::string> found;
        for (auto& collection : pathsOf(all.get())) {
            const VariantPtr isLocked = property(collection, collectionInterface, "Locked");
            if (static_cast<bool>(g_variant_get_boolean(isLocked.get())) == locked)
                found.push_back(std::move(collection));
        }
        return found;
    }
    bool anyCollectionLocked() { return !collections(true).empty(); }
    bool anyCollectionUnlocked() { return !collections(false).empty(); }

    // Before a search may answer "not found", every collection must be open to it. Returns whether
    // something had to be unlocked (and the search must run again).
    bool openAllCollections(bool interactionAllowed) {
        const std::vector<std::string> locked = collections(true);
        if (locked.empty())
            return false;
        if (!interactionAllowed)
            throw Failure{collectionLocked, {}};
        unlock(locked);
        return true;
    }

    std::string defaultCollection() {
        const VariantPtr reply =
            call(secretsPath, serviceInterface, "ReadAlias", g_variant_new("(s)", "default"), "(o)");
        const gchar* path = nullptr;
        g_variant_get(reply.get(), "(&o)", &path);
        if (std::string_view(path) == noObject)
            throw Failure{noDefaultCollection, {}};
        return path;
    }

    GMainContext* context_;
    DialogWaits& waits_;
    GObjectPtr<GDBusConnection> connection_;
    GObjectPtr<SecretService> service_;
    std::string busName_;
    std::string owner_;
    std::map<std::pair<std::string, std::string>, Found> found_;
    std::map<std::pair<std::string, std::string>, std::chrono::steady_clock::time_point> absent_;
};

std::chrono::milliseconds SecretServiceKeychain::callTimeoutFor(std::size_t secretSize) {
    // Whole MiB only: a small item keeps the plain bound.
    const auto mebibytes = static_cast<std::chrono::milliseconds::rep>(secretSize >> 20);
    return callTimeout + timeoutPerMiB * mebibytes;
}

namespace {

// Every live keychain, so that quit reaches the prompts of each.
std::mutex liveMutex;
std::vector<SecretServiceKeychain*> live;

} // namespace

SecretServiceKeychain::SecretServiceKeychain() {
    const std::lock_guard lock(liveMutex);
    live.push_back(this);
}

SecretServiceKeychain::~SecretServiceKeychain() {
    {
        const std::lock_guard lock(liveMutex);
        std::erase(live, this);
    }
    kept_.reset();
}

void SecretServiceKeychain::watchDialogs(DialogWatcher watcher) {
    waits_.watch(std::move(watcher));
}

void SecretServiceKeychain::dismissDialogs() {
    waits_.dismiss();
}

void SecretServiceKeychain::cancelPrompts() {
    waits_.quit();
}

void SecretServiceKeychain::cancelPromptsInProcess() {
    const std::lock_guard lock(liveMutex);
    for (auto* keychain : live)
        keychain->cancelPrompts();
}

template <typename Result, typename Step> Result SecretServiceKeychain::withSession(Step step) {
    std::unique_ptr<Session> session;
    {
        std::lock_guard lock(mutex_);
        session = std::move(kept_);
    }
    bool reused = session != nullptr && session->usable();
    int rekeys = 0;
    if (!reused)
        session.reset();
    auto keep = [this](std::unique_ptr<Session>& done) {
        std::lock_guard lock(mutex_);
        if (kept_ == nullptr)
            kept_ = std::move(done);
    };
    for (;;) {
        if (session == nullptr)
            session = std::make_unique<Session>(waits_);
        try {
            Result result = session->run(step);
            keep(session);
            return result;
        } catch (const Failure& failure) {
            // A locked keyring or a dismissed prompt says nothing against the session.
            if (failure.status == collectionLocked || failure.status == unlockDismissed ||
                failure.status == noDefaultCollection) {
                keep(session);
                throw;
            }
            session.reset();
            if (failure.cause == Cause::undecryptable && ++rekeys < sessionAttempts) {
                reused = false;
                continue;
            }
            if (!reused || (failure.cause != Cause::stale && failure.cause != Cause::gone))
                throw;
            reused = false;
        }
    }
}

KeychainReadResult SecretServiceKeychain::copyMatching(const KeychainItemQuery& query,
                                                       const KeychainReadContext& context) {
    try {
        const int waitMs = waitMsFor(std::max<std::size_t>(largestSecret_, context.expectedSize));
        auto result = withSession<KeychainReadResult>([&](Session& session) -> KeychainReadResult {
            if (session.takeAbsent(query))
                return {keychainItemNotFound, std::nullopt, std::nullopt};
            if (const Session::Found* known = session.rememberedUnlocked(query)) {
                try {
                    return {keychainSuccess, session.readSecret(known->path, waitMs), std::nullopt};
                } catch (const Failure& failure) {
                    if (failure.cause != Cause::gone && failure.status != collectionLocked)
                        throw;
                    session.forget(query);
                }
            }
            Session::Matches items = session.find(query, context.interactionAllowed);
            if (items.empty())
                return {keychainItemNotFound, std::nullopt, std::nullopt};
            std::string item;
            if (!items.unlocked.empty()) {
                item = items.unlocked.front();
            } else {
                if (!context.interactionAllowed)
                    throw Failure{collectionLocked, {}};
                session.unlock(items.locked);
                item = items.locked.front();
            }
            std::string data = session.readSecret(item, waitMs);
            if (items.count() == 1)
                session.remember(query, {item, std::nullopt});
            return {keychainSuccess, std::move(data), std::nullopt};
        });
        if (result.data)
            noteSecretSize(result.data->size());
        return result;
    } catch (const Failure& failure) {
        return {failure.status, std::nullopt, describe(failure.status, failure.detail, failure.waitedMs)};
    }
}

KeychainResult SecretServiceKeychain::update(const KeychainItemQuery& query,
                                             const KeychainAttributes& attributes) {
    if (attributes.data)
        noteSecretSize(attributes.data->size());
    try {
        return withSession<KeychainResult>([&](Session& session) -> KeychainResult {
            if (session.takeAbsent(query))
                return {keychainItemNotFound, std::nullopt};
            if (Session::Found* known = session.rememberedUnlocked(query)) {
                try {
                    session.write(*known, attributes);
                    return {keychainSuccess, std::nullopt};
                } catch (const Failure& failure) {
                    if (failure.cause != Cause::gone && failure.status != collectionLocked)
                        throw;
                    session.forget(query);
                }
            }
            const Session::Matches items = session.find(query, true);
            if (items.empty())
                return {keychainItemNotFound, std::nullopt};
            if (!items.locked.empty())
                session.unlock(items.locked);
            Session::Found last;
            for (const auto* paths : {&items.unlocked, &items.locked})
                for (const auto& path : *paths) {
                    last = {path, std::nullopt};
                    session.write(last, attributes);
                }
            if (items.count() == 1)
                session.remember(query, std::move(last));
            return {keychainSuccess, std::nullopt};
        });
    } catch (const Failure& failure) {
        return {failure.status, describe(failure.status, failure.detail, failure.waitedMs)};
    }
}

KeychainResult SecretServiceKeychain::unlock(const KeychainItemQuery& query,
                                             const KeychainReadContext& context) {
    if (!context.interactionAllowed)
        return {};
    try {
        return withSession<KeychainResult>([&](Session& session) -> KeychainResult {
            session.takeAbsent(query);
            if (session.rememberedUnlocked(query) != nullptr)
                return {};
            const Session::Matches items = session.find(query, true, true);
            if (items.empty()) {
                session.rememberAbsent(query);
                return {};
            }
            if (!items.locked.empty())
                session.unlock(items.locked);
            if (items.count() == 1)
                session.remember(
                    query,
                    {items.unlocked.empty() ? items.locked.front() : items.unlocked.front(), std::nullopt});
            return {};
        });
    } catch (const Failure& failure) {
        return {failure.status, describe(failure.status, failure.detail, failure.waitedMs)};
    }
}

KeychainResult SecretServiceKeychain::add(const KeychainItemQuery& query,
                                          const KeychainAttributes& attributes) {
    if (attributes.data)
        noteSecretSize(attributes.data->size());
    try {
        return withSession<KeychainResult>([&](Session& session) -> KeychainResult {
            session.remember(query, session.create(query, attributes));
            return {keychainSuccess, std::nullopt};
        });
    } catch (const Failure& failure) {
        return {failure.status, describe(failure.status, failure.detail, failure.waitedMs)};
    }
}

std::optional<KeychainAccessControl>
SecretServiceKeychain::createAccessControl(KeychainAccessibility accessibility,
                                           KeychainAccessControlFlags flags) {
    return KeychainAccessControl{accessibility, flags};
}

void SecretServiceKeychain::noteSecretSize(std::size_t size) {
    std::size_t largest = largestSecret_;
    while (size > largest && !largestSecret_.compare_exchange_weak(largest, size)) {
    }
}

std::optional<std::string> SecretServiceKeychain::errorMessage(KeychainStatus status) {
    return describe(status, {});
}

} // namespace quorvel
