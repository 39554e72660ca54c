#pragma once
// The rows of the browser. One reset per answer; a tick changes one row. What a row shows (icon,
// size, date, holding folder) is worked out only for the rows the view asks for.
#include <QAbstractListModel>
#include <QHash>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>

#include <set>
#include <string>
#include <vector>

#include "Core/ResticBrowse.h"

class NodeListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

  public:
    enum Role {
        PathRole = Qt::UserRole + 1,
        NameRole,
        IsDirRole,
        SizeRole,
        ModifiedRole,
        SelectedRole,
        IconRole,
        SizeTextRole,
        DateTextRole,
        DetailRole,
        PreviewableRole,
    };

    explicit NodeListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<Node>& nodes() const { return nodes_; }
    // `searchResults`: the rows answer a search, so each shows the folder that holds it.
    void setNodes(std::vector<Node> nodes, const std::set<std::string>* selection, bool searchResults = false);
    bool searchResults() const { return searchResults_; }
    // Row of a path, or -1.
    int rowOf(const std::string& path) const;
    void rowChanged(const std::string& path);

  signals:
    void countChanged();

  private:
    std::vector<Node> nodes_;
    mutable QHash<QString, int> rows_;  // path to row, made on the first tick
    const std::set<std::string>* selection_ = nullptr;
    bool searchResults_ = false;
    QTimeZone zone_ = QTimeZone::systemTimeZone();
};
