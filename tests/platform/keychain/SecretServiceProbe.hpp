#pragma once

#include <gio/gio.h>
#include <string>
#include <vector>

namespace quorvel::testing {

// Looks at and steers a Secret Service over plain D-Bus, independently of the code under test.
class SecretServiceProbe {
public:
    explicit SecretServiceProbe(const std::string& busAddress);
    SecretServiceProbe(const SecretServiceProbe&) = delete;
    SecretServiceProbe& operator=(const SecretServiceProbe&) = delete;
    ~SecretServiceProbe();

    struct Matches {
        std::vector<std::string> unlocked;
        std::vector<std::string> locked;
        std::size_t count() const { return unlocked.size() + locked.size(); }
    };
    // The items whose "service" and "account" attributes are these, in every collection.
    Matches search(const std::string& service, const std::string& account);
    std::string label(const std::string& itemPath);
    struct Secret {
        std::string value;
        std::string contentType;
    };
    // The item's secret as the provider hands it to any client.
    Secret secret(const std::string& itemPath);
    std::string defaultCollection();

    bool locked(const std::string& collectionPath);
    void lock(const std::string& collectionPath);
    // Answers a prompt as a person who closes its dialog would.
    void dismissPrompt(const std::string& promptPath);
    void deleteItem(const std::string& itemPath);
    // gnome-keyring's own calls that take the password instead of prompting.
    void unlock(const std::string& collectionPath, const std::string& password);
    std::string createCollection(const std::string& label, const std::string& password);
    std::string createItem(const std::string& collectionPath, const std::string& service,
                           const std::string& account, const std::string& secret);

private:
    GVariant* call(const char* path, const char* interface, const char* method, GVariant* parameters,
                   const char* replyType);
    GVariant* plainSecret(const std::string& value);
    // Shows a prompt that asks nothing of a person and waits for its result.
    GVariant* completedPrompt(const std::string& promptPath);

    GDBusConnection* connection_ = nullptr;
    std::string session_;
};

} // namespace quorvel::testing
