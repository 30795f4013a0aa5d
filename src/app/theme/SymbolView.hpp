#pragma once

#include "app/theme/Symbols.hpp"

#include <QIcon>
#include <QWidget>
#include <optional>
#include <string>

namespace quorvel {

// A symbol shown on its own (beside a title, in a row, as a badge), square, painted at every paint so it
// follows the appearance. Carries the "symbol" property like every symbol-bearing widget.
class SymbolView : public QWidget {
    Q_OBJECT

public:
    explicit SymbolView(std::string_view symbol, std::optional<Symbols::Tint> tint = std::nullopt,
                        int side = 16, QWidget* parent = nullptr);

    void setSymbol(std::string_view symbol, std::optional<Symbols::Tint> tint = std::nullopt);
    const std::string& symbol() const { return symbol_; }
    void setSide(int side);

    QSize sizeHint() const override { return {side_, side_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string symbol_;
    QIcon icon_;
    int side_;
};

} // namespace quorvel
