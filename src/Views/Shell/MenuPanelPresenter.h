#pragma once
// The tray panel bound to the live model: every text, row and button rule comes from MenuPanelText.
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "App/AppModel.h"
#include "Views/Kit/PillKind.h"

// One shown destination's row.
struct MenuPanelRow {
    Q_GADGET
    QML_VALUE_TYPE(menuPanelRow)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString symbol MEMBER symbol CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString stateText MEMBER stateText CONSTANT)
    Q_PROPERTY(QColor stateColor MEMBER stateColor CONSTANT)
  public:
    QString id;  // the destination's raw value
    QString symbol, title, stateText;
    QColor stateColor;
    bool operator==(const MenuPanelRow&) const = default;
};

class MenuPanelPresenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppModel* model READ model WRITE setModel NOTIFY modelChanged)
    // The minute clock's time; the headline's "3 ore fa" follows it.
    Q_PROPERTY(QDateTime now READ now WRITE setNow NOTIFY nowChanged)
    Q_PROPERTY(QString eyebrow READ eyebrow NOTIFY changed)
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    Q_PROPERTY(QString detail READ detail NOTIFY changed)
    // One row per shown destination, in MenuPanelText::shownDestinations's order.
    Q_PROPERTY(QList<MenuPanelRow> rows READ rows NOTIFY changed)
    // The run / stop button: primary with "Esegui backup", or outline with "Interrompi".
    Q_PROPERTY(PillKind::Kind actionKind READ actionKind NOTIFY changed)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed)
    Q_PROPERTY(bool actionEnabled READ actionEnabled NOTIFY changed)
    Q_PROPERTY(QString quitHelp READ quitHelp CONSTANT)
    Q_PROPERTY(QString openLabel READ openLabel CONSTANT)

  public:
    explicit MenuPanelPresenter(QObject* parent = nullptr);

    AppModel* model() const { return model_; }
    void setModel(AppModel* model);
    QDateTime now() const { return now_; }
    void setNow(const QDateTime& now);

    QString eyebrow() const;
    QString headline() const;
    QString detail() const;
    QList<MenuPanelRow> rows() const;
    PillKind::Kind actionKind() const;
    QString actionLabel() const;
    bool actionEnabled() const;
    QString quitHelp() const;
    QString openLabel() const;

    // Starts a backup, or stops the one that runs, as the button shows.
    Q_INVOKABLE void runOrStop();

  signals:
    void modelChanged();
    void nowChanged();
    void changed();

  private:
    QPointer<AppModel> model_;
    QDateTime now_;
};
