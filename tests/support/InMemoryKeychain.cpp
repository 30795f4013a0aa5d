/*
 * Implements the in-memory keychain, keeping items in a map keyed by the query's service and
 * account. Each of the three item operations first checks for a failure set by failOn and returns
 * it unchanged. Success counters and the list of read contexts record what callers did. Every
 * public member takes the one mutex, so a test may drive it from several threads.
 */
#include "support/InMemoryKeychain.hpp"

namespace quorvel::testing {

namespace {

// Merges only the attributes that are present, so an update carrying only data leaves an item's
// label, description and access settings as they were.
void apply(InMemoryKeychain::Item& item, const KeychainAttributes& attributes) {
    if (attributes.data)
        item.data = attributes.data;
    if (attributes.accessControl)
        item.accessControl = attributes.accessControl;
    if (attributes.accessible)
        item.accessible = attributes.accessible;
    if (attributes.label)
        item.label = *attributes.label;
    if (attributes.description)
        item.description = *attributes.description;
}

} // namespace

// Takes no lock of its own; every caller already holds mutex_ when it asks.
std::optional<KeychainResult> InMemoryKeychain::failure(Operation operation) const {
    const auto it = failures_.find(operation);
    if (it == failures_.end())
        return std::nullopt;
    return it->second;
}

KeychainReadResult InMemoryKeychain::copyMatching(const KeychainItemQuery& query,
                                                  const KeychainReadContext& context) {
    std::lock_guard lock(mutex_);
    // The context is recorded before the failure check, so reads that are made to fail still show
    // up in readContexts().
    readContexts_.push_back(context);
    if (auto failed = failure(Operation::copyMatching))
        return {failed->status, std::nullopt, failed->message};
    const auto it = items_.find(keyOf(query));
    // A missing item answers keychainItemNotFound with no data and no message.
    if (it == items_.end())
        return {keychainItemNotFound, std::nullopt, std::nullopt};
    return {keychainSuccess, it->second.data, std::nullopt};
}

KeychainResult InMemoryKeychain::update(const KeychainItemQuery& query,
                                        const KeychainAttributes& attributes) {
    std::lock_guard lock(mutex_);
    if (auto failed = failure(Operation::update))
        return *failed;
    // Update never creates an item: a query for an absent item answers not found and leaves the
    // update count unchanged.
    const auto it = items_.find(keyOf(query));
    if (it == items_.end())
        return {keychainItemNotFound, std::nullopt};
    apply(it->second, attributes);
    ++updates_;
    return {keychainSuccess, std::nullopt};
}

KeychainResult InMemoryKeychain::add(const KeychainItemQuery& query, const KeychainAttributes& attributes) {
    std::lock_guard lock(mutex_);
    if (auto failed = failure(Operation::add))
        return *failed;
    // Adding under an existing service and account answers duplicateItem and leaves the stored
    // item untouched.
    if (items_.contains(keyOf(query)))
        return {duplicateItem, std::nullopt};
    // operator[] makes a default item, and apply then fills in only the attributes given, so
    // absent ones stay empty.
    apply(items_[keyOf(query)], attributes);
    ++adds_;
    return {keychainSuccess, std::nullopt};
}

std::optional<KeychainAccessControl>
InMemoryKeychain::createAccessControl(KeychainAccessibility accessibility, KeychainAccessControlFlags flags) {
    std::lock_guard lock(mutex_);
    // On success the control just packs the accessibility and flags it was given, so tests can
    // compare them directly.
    if (failAccessControl_)
        return std::nullopt;
    return KeychainAccessControl{accessibility, flags};
}

std::optional<std::string> InMemoryKeychain::errorMessage(KeychainStatus status) {
    std::lock_guard lock(mutex_);
    const auto it = messages_.find(status);
    if (it == messages_.end())
        return std::nullopt;
    return it->second;
}

void InMemoryKeychain::failOn(Operation operation, KeychainStatus status,
                              std::optional<std::string> message) {
    std::lock_guard lock(mutex_);
    // A second failOn for the same operation replaces the first one's status and message.
    failures_[operation] = {status, std::move(message)};
}

void InMemoryKeychain::failAccessControl() {
    std::lock_guard lock(mutex_);
    failAccessControl_ = true;
}

// The error messages set with setErrorMessage survive this call; only failures end.
void InMemoryKeychain::stopFailing() {
    std::lock_guard lock(mutex_);
    failures_.clear();
    failAccessControl_ = false;
}

void InMemoryKeychain::setErrorMessage(KeychainStatus status, std::string message) {
    std::lock_guard lock(mutex_);
    messages_[status] = std::move(message);
}

void InMemoryKeychain::putItem(const KeychainItemQuery& query, Item item) {
    std::lock_guard lock(mutex_);
    // Replaces any item under that key without counting it as an add.
    items_[keyOf(query)] = std::move(item);
}

std::optional<InMemoryKeychain::Item> InMemoryKeychain::item(const KeychainItemQuery& query) const {
    std::lock_guard lock(mutex_);
    const auto it = items_.find(keyOf(query));
    if (it == items_.end())
        return std::nullopt;
    return it->second;
}

std::size_t InMemoryKeychain::itemCount() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

int InMemoryKeychain::addCount() const {
    std::lock_guard lock(mutex_);
    return adds_;
}

int InMemoryKeychain::updateCount() const {
    std::lock_guard lock(mutex_);
    return updates_;
}

std::vector<KeychainReadContext> InMemoryKeychain::readContexts() const {
    std::lock_guard lock(mutex_);
    return readContexts_;
}

} // namespace quorvel::testing
