#pragma once
// The core's texts (UTF-8 in std::string) as Qt holds them.
#include <QString>

#include <string>

inline QString toQString(const std::string& text) { return QString::fromStdString(text); }
