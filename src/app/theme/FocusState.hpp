#pragma once

#include "app/logic/SearchFocusField.hpp"

#include <QObject>
#include <optional>

namespace quorvel {

// Which search field has the keyboard focus, as the window sees it; nullopt for none. Naming a field asks
// that field to take the focus; a field that gains the focus names itself.
class FocusState : public QObject {
    Q_OBJECT

public:
    explicit FocusState(QObject* parent = nullptr) : QObject(parent) {}

    const std::optional<SearchFocusField>& field() const { return field_; }
    // Emits changed() on every call, even with the same field: each assignment asks the named field again,
    // and a field that already has the focus ignores it.
    void setField(std::optional<SearchFocusField> field);
    // Clears the state only while it still names `field`, so that a field losing the focus never clears
    // another field's claim.
    void release(SearchFocusField field);

signals:
    void changed();

private:
    std::optional<SearchFocusField> field_;
};

} // namespace quorvel
