#pragma once
// The progress sheet's figures and words while a restore of several items runs, and the names a
// restore into a folder would replace.
#include <QLocale>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Core/ResticBrowse.h"

namespace RestoreProgress {
// Where the item `name` lands when restored into `folder`.
std::string joinPath(const std::string& folder, const std::string& name);
// The bar of `n` items when item `i` (from 0) is `fraction` done: each item an equal share.
double percent(double fraction, size_t i, size_t n);
// How far one item is: restic's writing takes most of its share, the move into place the rest.
double fraction(const ResticBrowse::RestoreStep& step);
// "Elemento 2 di 3 · 12 MB di 40 MB"; without a known total only the bytes so far.
QString detail(size_t i, size_t n, int64_t done, int64_t total, const QLocale& locale);
// The same for either phase: the bytes while restic writes, then "Elemento 2 di 3 · 1.234 di
// 30.000 file spostati" while the item is moved into place.
QString detail(size_t i, size_t n, const ResticBrowse::RestoreStep& step, const QLocale& locale);
// The error a restore of `n` items ends with, or nothing when every item came back. `restored` are
// the names of those that did, in order; `stopped` the words of the stop that ended it, `failure`
// those of the failure. After a failure the items already restored are named.
std::optional<std::string> endingError(const std::vector<std::string>& restored, size_t n,
                                       const std::optional<std::string>& stopped,
                                       const std::optional<std::string>& failure);
// Names that restoring `items` into `target` would put over an existing entry, or twice.
QStringList conflicts(const std::vector<Node>& items, const std::string& target);
}  // namespace RestoreProgress
