#pragma once
// The core's texts (UTF-8 in std::string) as Qt holds them.
#include <QString>

#include <optional>
#include <string>
#include <string_view>

#include "Core/Text.h"

inline QString toQString(const std::string& text) { return QString::fromStdString(text); }

// Outside text (a file name, a host, a tool's message) as one line of view text: a text item starts
// a new line at LF, CR, U+2028 and their kin, so a name could otherwise show a line that reads as
// our own. Each control character is written out as its escape instead; the value acted on keeps
// its real characters.
inline QString shownQString(std::string_view text) { return QString::fromStdString(Text::visibleControls(text)); }
inline QString shownQString(const QString& text) { return shownQString(text.toStdString()); }
inline std::optional<QString> shownQString(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    return shownQString(*text);
}
