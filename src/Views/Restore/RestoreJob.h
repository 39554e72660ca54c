#pragma once
// The state of one restore, as the progress sheet shows it.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

struct RestoreJob {
    Q_GADGET
    Q_PROPERTY(QString id READ idText)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(double percent MEMBER percent)
    Q_PROPERTY(QString detail MEMBER detail)
    Q_PROPERTY(bool finished MEMBER finished)
    Q_PROPERTY(QString error READ errorText)
    Q_PROPERTY(QString revealPath READ revealText)
    Q_PROPERTY(QStringList conflicts MEMBER conflicts)

  public:
    QUuid id;
    QString title;
    double percent = 0;
    QString detail;
    bool finished = false;
    std::optional<QString> error;
    std::optional<QString> revealPath;
    // Names already present in the chosen folder (or ticked twice): nothing runs until the page
    // confirms through `RestoreModel::confirmReplace`.
    QStringList conflicts;

    QString idText() const { return id.toString(QUuid::WithoutBraces); }
    QString errorText() const { return error.value_or(QString()); }
    QString revealText() const { return revealPath.value_or(QString()); }
};
