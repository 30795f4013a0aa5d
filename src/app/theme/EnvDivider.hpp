#pragma once

#include <QWidget>

namespace quorvel {

// A one-pixel line in the separator colour at half opacity, across its axis; free along it.
class EnvDivider : public QWidget {
    Q_OBJECT

public:
    enum class Axis { horizontal, vertical };

    explicit EnvDivider(Axis axis, QWidget* parent = nullptr);

    Axis axis() const { return axis_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Axis axis_;
};

} // namespace quorvel
