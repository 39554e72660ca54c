#pragma once
// What the folders page shows and how its edits change the lists: pure functions of the settings,
// the measured sizes and the home folder.
#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The page's fixed texts, by the name the page uses for each.
struct SourcesLabels {
    Q_GADGET
    QML_VALUE_TYPE(sourcesLabels)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString foldersTitle MEMBER foldersTitle CONSTANT)
    Q_PROPERTY(QString remove MEMBER remove CONSTANT)
    Q_PROPERTY(QString addFolder MEMBER addFolder CONSTANT)
    Q_PROPERTY(QString excludesTitle MEMBER excludesTitle CONSTANT)
    Q_PROPERTY(QString excludesHint MEMBER excludesHint CONSTANT)
    Q_PROPERTY(QString excludePlaceholder MEMBER excludePlaceholder CONSTANT)
    Q_PROPERTY(QString addExclude MEMBER addExclude CONSTANT)
    Q_PROPERTY(QString defaults MEMBER defaults CONSTANT)
    Q_PROPERTY(QString caches MEMBER caches CONSTANT)
  public:
    QString title, subtitle, foldersTitle, remove, addFolder, excludesTitle, excludesHint, excludePlaceholder,
        addExclude, defaults, caches;
    bool operator==(const SourcesLabels&) const = default;
};

namespace SourcesText {

SourcesLabels labels();

// One folder as the page lists it.
struct FolderRow {
    Q_GADGET
    QML_VALUE_TYPE(folderRow)
    Q_PROPERTY(QString path MEMBER path CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString symbol MEMBER symbol CONSTANT)
    // Empty and false until measured.
    Q_PROPERTY(QString size READ sizeText CONSTANT)
    Q_PROPERTY(bool sized READ sized CONSTANT)
  public:
    QString path;
    QString name;                 // "Cartella Inizio" for the home folder, else the last component
    QString symbol;               // "house" for the home folder, else "folder"
    std::optional<QString> size;  // only once this very path has been measured
    QString sizeText() const { return size.value_or(QString()); }
    bool sized() const { return size.has_value(); }
    bool operator==(const FolderRow&) const = default;
};
FolderRow folderRow(const std::string& path, const std::string& home, const std::map<QString, qint64>& sizes,
                    const QLocale& locale);

// One exclusion chip: its pattern, its place in the list and the line of chips it is on.
struct Chip {
    Q_GADGET
    QML_VALUE_TYPE(exclusionChip)
    Q_PROPERTY(int place MEMBER place CONSTANT)
    Q_PROPERTY(QString pattern MEMBER pattern CONSTANT)
    Q_PROPERTY(int line MEMBER line CONSTANT)
  public:
    int place = -1;
    QString pattern;
    int line = -1;
    bool operator==(const Chip&) const = default;
};
// One line of chips, in the list's order.
struct ChipLine {
    Q_GADGET
    QML_VALUE_TYPE(chipLine)
    Q_PROPERTY(QList<SourcesText::Chip> chips MEMBER chips CONSTANT)
  public:
    QList<Chip> chips;
    bool operator==(const ChipLine&) const = default;
};
// The patterns' chips line by line, as a flow `width` wide with gaps of `spacing` breaks them,
// `widths` being each chip's own (a chip without one counts as 0 wide); none without a width.
QList<ChipLine> chipLines(const QStringList& patterns, const QList<double>& widths, double width, double spacing);

// "Misura le cartelle", or "Misura in corso: %@" counting up while a measurement runs.
QString measureTitle(bool measuring, qint64 measuredSoFar, const QLocale& locale);
// "Da salvare %@, esclusioni già tolte" once every folder has a size.
std::optional<QString> totalText(std::optional<int64_t> total, const QLocale& locale);

// `list` without any entry equal to `entry`, the others in their order.
std::vector<std::string> without(const std::vector<std::string>& list, const std::string& entry);

// Whether "Aggiungi" can add what was typed: a line holds something once blanks are trimmed.
bool canAddExclude(const QString& typed);

// What "Aggiungi" does with the typed text: one pattern per line (a pasted block holds several),
// blanks (spaces and tabs) trimmed at both ends, lines left blank dropped, each pattern added once.
struct ExcludeEntry {
    // The exclusions with the typed patterns that the list lacks appended; nothing when none is new
    // or a pattern is refused, and then the field keeps its text.
    std::optional<std::vector<std::string>> excludes;
    // Why nothing was added: a pattern holds a control character (a tab inside it, say), which
    // restic's exclusion file cannot keep as it is.
    std::optional<QString> error;
    bool operator==(const ExcludeEntry&) const = default;
};
ExcludeEntry addingExclude(const std::vector<std::string>& excludes, const QString& typed);

}  // namespace SourcesText
