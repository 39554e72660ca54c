#pragma once
// Paths between the model and QML. Names need not be UTF-8; a path keeps its bytes on the way there
// and back: each byte that is not part of a UTF-8 sequence travels as the lone surrogate U+DC00 + its
// value, which no UTF-8 text holds. Display texts replace such bytes instead.
#include <QString>

#include <string>
#include <string_view>

namespace PathText {
QString toQml(std::string_view path);
std::string fromQml(const QString& path);
}  // namespace PathText
