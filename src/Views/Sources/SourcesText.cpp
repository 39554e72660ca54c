/*
 * Works out the texts, folder rows, chip lines and list edits of the folders page, without keeping
 * state or changing its arguments. Both `canAddExclude` and `addingExclude` read the field through
 * `typedPatterns`, so the button and the edit agree on what counts as a pattern.
 */
#include "Views/Sources/SourcesText.h"

#include <algorithm>

#include "App/Theme.h"
#include "App/ToQString.h"
#include "Core/Text.h"
#include "Views/Kit/KitRules.h"

namespace SourcesText {

namespace {

// The last component, as a file manager names the folder; a trailing "/" does not make it empty.
std::string lastComponent(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // "/data/photos/" has become "/data/photos" by now and gives "photos". The root keeps its only
    // slash and is returned whole, since nothing follows that slash.
    const auto slash = path.rfind('/');
    if (slash == std::string::npos || path.size() == 1) return path;
    return path.substr(slash + 1);
}

// The patterns of the typed text, in order, each once.
std::vector<std::string> typedPatterns(const QString& typed) {
    std::vector<std::string> patterns;
    for (const std::string& line : Text::splitLines(typed.toStdString())) {
        // Trimmed before the comparison, so "*.tmp" and " *.tmp " on two lines count as one
        // pattern.
        std::string pattern = Text::trimBlanks(line);
        if (!pattern.empty() && std::find(patterns.begin(), patterns.end(), pattern) == patterns.end())
            patterns.push_back(std::move(pattern));
    }
    return patterns;
}
}  // namespace

SourcesLabels labels() {
    return {
        .title = toQString(tr("Cartelle")),
        .subtitle = toQString(tr("Cartelle incluse nel backup")),
        .foldersTitle = toQString(tr("Cartelle salvate")),
        .remove = toQString(tr("Rimuovi")),
        .addFolder = toQString(tr("Aggiungi cartella")),
        .excludesTitle = toQString(tr("Esclusioni")),
        .excludesHint = toQString(
            tr("Percorsi o nomi esclusi dal backup. Un nome senza barre, come node_modules, vale in ogni cartella.")),
        .excludePlaceholder = toQString(tr("Percorso o nome da escludere")),
        .addExclude = toQString(tr("Aggiungi")),
        .defaults = toQString(tr("Predefinite")),
        .caches = toQString(tr("Escludi le cartelle di cache marcate con CACHEDIR.TAG")),
    };
}

FolderRow folderRow(const std::string& path, const std::string& home, const std::map<QString, qint64>& sizes,
                    const QLocale& locale) {
    // An exact comparison: the home path written with an extra trailing "/" is listed as an
    // ordinary folder.
    const bool isHome = path == home;
    FolderRow row{toQString(path), isHome ? toQString(tr("Cartella Inizio")) : toQString(lastComponent(path)),
                  isHome ? QStringLiteral("house") : QStringLiteral("folder"), std::nullopt};
    if (const auto it = sizes.find(row.path); it != sizes.end()) row.size = Fmt::bytes(it->second, locale);
    return row;
}

QString measureTitle(bool measuring, qint64 measuredSoFar, const QLocale& locale) {
    if (!measuring) return toQString(tr("Misura le cartelle"));
    return toQString(tr("Misura in corso: %@", Fmt::bytes(measuredSoFar, locale).toStdString()));
}

std::optional<QString> totalText(std::optional<int64_t> total, const QLocale& locale) {
    if (!total) return std::nullopt;
    return toQString(tr("Da salvare %@, esclusioni già tolte", Fmt::bytes(*total, locale).toStdString()));
}

QList<ChipLine> chipLines(const QStringList& patterns, const QList<double>& widths, double width, double spacing) {
    // Written as a negation so that a NaN width is turned away along with zero and negative ones.
    if (!(width > 0)) return {};
    std::vector<double> chipWidths;
    for (qsizetype i = 0; i < patterns.size(); ++i) chipWidths.push_back(i < widths.size() ? widths[i] : 0);
    QList<ChipLine> lines;
    for (const std::vector<int>& places : KitRules::flowRows(chipWidths, width, spacing)) {
        ChipLine& line = lines.emplace_back();
        for (int place : places) line.chips.append({place, patterns[place], int(lines.size() - 1)});
    }
    return lines;
}

std::vector<std::string> without(const std::vector<std::string>& list, const std::string& entry) {
    std::vector<std::string> kept;
    // Drops every copy of the entry, not just the first.
    std::copy_if(list.begin(), list.end(), std::back_inserter(kept), [&](const std::string& e) { return e != entry; });
    return kept;
}

// Also true for patterns already listed or holding a control character; only `addingExclude` finds
// those.
bool canAddExclude(const QString& typed) { return !typedPatterns(typed).empty(); }

ExcludeEntry addingExclude(const std::vector<std::string>& excludes, const QString& typed) {
    const std::vector<std::string> patterns = typedPatterns(typed);
    // One such pattern refuses the whole block, so a paste is never added in part.
    if (std::any_of(patterns.begin(), patterns.end(), [](const std::string& p) { return Text::hasControl(p); }))
        return {std::nullopt,
                toQString(tr("Un'esclusione non può contenere tabulazioni o altri caratteri di controllo: "
                             "toglili e riprova."))};
    std::vector<std::string> next = excludes;
    // With "a" and "b" listed, typing "b" and "c" on two lines gives "a", "b", "c".
    for (const std::string& pattern : patterns)
        if (std::find(next.begin(), next.end(), pattern) == next.end()) next.push_back(pattern);
    // The list only grows here, so an equal size means nothing was new. Both fields stay empty: no
    // change, but no error either.
    if (next.size() == excludes.size()) return {};
    return {std::move(next), std::nullopt};
}

}  // namespace SourcesText
