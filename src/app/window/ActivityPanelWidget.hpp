#pragma once

#include "app/widgets/Style.hpp"
#include "core/model/AuditEvent.hpp"
#include "core/model/AuthorizationGrant.hpp"

#include <QWidget>
#include <memory>
#include <vector>

class QVBoxLayout;

namespace quorvel {

class DateText;

struct ActivityInputs {
    std::vector<AuthorizationGrant> grants;
    std::vector<AuditEvent> events;

    friend bool operator==(const ActivityInputs&, const ActivityInputs&) = default;
};

// The inspector's activity panel: the command-line grants that were valid at the last read and the newest
// audit events. Read-only but for the refresh button, which asks for the grants to be read again.
class ActivityPanelWidget : public QWidget {
    Q_OBJECT

public:
    // Without `dates`, the ICU default locale and time zone.
    explicit ActivityPanelWidget(std::shared_ptr<const DateText> dates = {}, QWidget* parent = nullptr);
    ~ActivityPanelWidget() override;

    // Rebuilds the rows only when the grants or the events differ from those shown: the window hands them
    // over on every render pass.
    void setInputs(const ActivityInputs& inputs);

signals:
    void refreshRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();

    ActivityInputs inputs_;
    std::shared_ptr<const DateText> dates_;
    QWidget* sections_ = nullptr;
    // The colours of the header, and those of the rows, started afresh with each rebuild.
    style::ThemedStyles styles_;
    style::ThemedStyles rowStyles_;
    bool restyling_ = false;
};

} // namespace quorvel
