#pragma once

#include <QString>
#include <string>
#include <string_view>

// The one conversion between the core's text (UTF-8 in std::string) and Qt's.
namespace quorvel::qtText {

inline QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

inline std::string toStdString(const QString& text) {
    return text.toStdString();
}

} // namespace quorvel::qtText
