#pragma once
// The progress sheet's figures and words while a restore of several items runs, and the names a
// restore into a folder would replace.
#include <QLocale>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

#include "Core/ResticBrowse.h"

namespace RestoreProgress {
// Where the item `name` lands when restored into `folder`.
std::string joinPath(const std::string& folder, const std::string& name);
// The bar of `n` items when item `i` (from 0) is `fraction` done: each item an equal share.
double percent(double fraction, size_t i, size_t n);
// "Elemento 2 di 3 · 12 MB di 40 MB"; without a known total only the bytes so far.
QString detail(size_t i, size_t n, int64_t done, int64_t total, const QLocale& locale);
// Names that restoring `items` into `target` would put over an existing entry, or twice.
QStringList conflicts(const std::vector<Node>& items, const std::string& target);
}  // namespace RestoreProgress
