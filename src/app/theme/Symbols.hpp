#pragma once

#include "app/theme/EnvTheme.hpp"

#include <QColor>
#include <QIcon>
#include <QString>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

class QAbstractButton;
class QAction;
class QWidget;

namespace quorvel {

// The symbol names the views use, each mapped to a freedesktop icon name and a bundled drawing
// (":/symbols/<name>.svg"). Every widget or action that shows a symbol carries it in the "symbol" property,
// so tests can check symbols without comparing pixels.
class Symbols {
public:
    struct Entry {
        std::string_view symbol;
        // Empty where no theme icon fits, or where symbols that must look different would share one.
        std::string_view themeName;
    };

    // A colour of the theme, resolved at paint time, or a fixed colour.
    using Tint = std::variant<EnvColor, QColor>;

    static std::span<const Entry> table();
    // Throws std::out_of_range for a name that is not in the table.
    static const Entry& entry(std::string_view symbol);
    static QString resourcePath(std::string_view symbol);

    // The desktop theme's icon when it has one, else the bundled drawing in the ink colour.
    static QIcon icon(std::string_view symbol);
    // Always the bundled drawing, painted in `tint`.
    static QIcon tinted(std::string_view symbol, Tint tint);

    // Sets the icon (tinted when asked) and the "symbol" property.
    static void apply(QAbstractButton& button, std::string_view symbol,
                      std::optional<Tint> tint = std::nullopt);
    static void apply(QAction& action, std::string_view symbol, std::optional<Tint> tint = std::nullopt);
    static void mark(QObject& object, std::string_view symbol);
};

} // namespace quorvel
