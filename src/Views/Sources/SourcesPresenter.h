#pragma once
// The folders page bound to the live model: the folders with their sizes, the measuring button,
// the exclusion chips and field, and the cache switch. The rules are SourcesText's.
#include <QList>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "Views/Sources/SourcesText.h"
#include "Views/ViewPresenter.h"

class SourcesPresenter : public ViewPresenter {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SourcesLabels texts READ texts CONSTANT)
    // One row per folder, in the user's order.
    Q_PROPERTY(QList<SourcesText::FolderRow> folders READ folders NOTIFY changed)
    Q_PROPERTY(QString measureTitle READ measureTitle NOTIFY changed)
    Q_PROPERTY(bool measureEnabled READ measureEnabled NOTIFY changed)
    // Empty while hidden.
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(bool totalShown READ totalShown NOTIFY changed)
    Q_PROPERTY(QStringList excludes READ excludes NOTIFY changed)
    // The exclusion field's text: view state, it starts empty with each page.
    Q_PROPERTY(QString newExclude READ newExclude WRITE setNewExclude NOTIFY newExcludeChanged)
    Q_PROPERTY(bool addExcludeEnabled READ addExcludeEnabled NOTIFY newExcludeChanged)
    // Why the typed text was not added; empty while there is none. Any edit of the field clears it.
    Q_PROPERTY(QString excludeError READ excludeError NOTIFY excludeErrorChanged)
    Q_PROPERTY(bool excludeErrorShown READ excludeErrorShown NOTIFY excludeErrorChanged)
    Q_PROPERTY(bool excludeCaches READ excludeCaches WRITE setExcludeCaches NOTIFY changed)

  public:
    explicit SourcesPresenter(QObject* parent = nullptr);

    SourcesLabels texts() const;
    QList<SourcesText::FolderRow> folders() const { return folders_; }
    QString measureTitle() const;
    bool measureEnabled() const;
    QString totalText() const;
    bool totalShown() const;
    QStringList excludes() const { return excludes_; }
    QString newExclude() const { return newExclude_; }
    void setNewExclude(const QString& text);
    bool addExcludeEnabled() const;
    QString excludeError() const { return excludeError_.value_or(QString()); }
    bool excludeErrorShown() const { return excludeError_.has_value(); }
    bool excludeCaches() const;
    void setExcludeCaches(bool on);

    // "Aggiungi cartella": the model's folder panel.
    Q_INVOKABLE void addFolders();
    Q_INVOKABLE void removeFolder(const QString& path);
    // The measure button; without Full Disk Access the model asks for it instead.
    Q_INVOKABLE void measure();
    // "Aggiungi" and Return in the field: a pasted block of several lines adds one pattern per line.
    Q_INVOKABLE void addExclude();
    Q_INVOKABLE void removeExclude(const QString& pattern);
    // "Predefinite".
    Q_INVOKABLE void restoreDefaultExcludes();
    // The chips of `patterns` (the exclusions the page shows) in lines `width` wide, each chip
    // `widths` wide as the page measured it.
    Q_INVOKABLE QList<SourcesText::ChipLine> chipLines(const QStringList& patterns, const QList<double>& widths,
                                                       double width, double spacing) const {
        return SourcesText::chipLines(patterns, widths, width, spacing);
    }

  signals:
    void newExcludeChanged();
    void excludeErrorChanged();

  private:
    void recompute() override;
    void setExcludeError(const std::optional<QString>& error);

    QList<SourcesText::FolderRow> folders_;
    // Kept rather than made at each read: QML reads a list property anew for each of its items.
    QStringList excludes_;
    QString newExclude_;
    std::optional<QString> excludeError_;
};
