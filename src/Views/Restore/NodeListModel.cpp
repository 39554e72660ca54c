/*
 * Serves the listing held in nodes_ to the view, working out a row's value when data() is asked
 * for its role. setNodes() swaps in a whole new answer under one model reset, while rowChanged()
 * announces one tick. The selection is a set owned by the caller and reached through a pointer, so
 * the caller changes the set first and then calls rowChanged(), which makes the view read
 * SelectedRole again.
 */
#include "Views/Restore/NodeListModel.h"

#include "App/Theme.h"
#include "App/ToQString.h"
#include "Core/Paths.h"
#include "Views/Restore/FileRow.h"
#include "Views/Restore/PathText.h"

int NodeListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent asks for the children of a row, and a flat list has none.
    return parent.isValid() ? 0 : static_cast<int>(nodes_.size());
}

QVariant NodeListModel::data(const QModelIndex& index, int role) const {
    // An invalid or out-of-range index gives an empty QVariant; the sign is checked first because
    // the cast to size_t would turn -1 into a huge number.
    if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= nodes_.size()) return {};
    const Node& node = nodes_[static_cast<size_t>(index.row())];
    switch (role) {
        case PathRole:
            return PathText::toQml(node.path);
        case Qt::DisplayRole:
        case NameRole:
            return shownQString(node.name);
        case IsDirRole:
            return node.isDir;
        case SizeRole:
            return static_cast<qint64>(node.size);
        case ModifiedRole:
            return node.modified ? QVariant(Fmt::qDate(*node.modified)) : QVariant();
        case SelectedRole:
            // Looked up in the caller's set at each request, so no copy can go stale; with no set
            // attached every row reads as unselected.
            return selection_ && selection_->contains(node.path);
        case IconRole:
            return FileRow::iconKey(node);
        case SizeTextRole:
            return FileRow::sizeText(node, Fmt::locale());
        case DateTextRole:
            return FileRow::dateText(node, zone_, Fmt::locale());
        case DetailRole:
            return FileRow::detail(node, searchResults_, Paths::home());
        case PreviewableRole:
            return FileRow::previewable(node);
        default:
            return {};
    }
}

QHash<int, QByteArray> NodeListModel::roleNames() const {
    return {{PathRole, "path"},
            {NameRole, "name"},
            {IsDirRole, "isDir"},
            {SizeRole, "size"},
            {ModifiedRole, "modified"},
            {SelectedRole, "selected"},
            {IconRole, "iconKey"},
            {SizeTextRole, "sizeText"},
            {DateTextRole, "dateText"},
            {DetailRole, "detail"},
            {PreviewableRole, "previewable"}};
}

void NodeListModel::setNodes(std::vector<Node> nodes, const std::set<std::string>* selection, bool searchResults) {
    // The old size is kept so that countChanged is sent only when the count differs, and after the
    // reset has ended.
    const size_t before = nodes_.size();
    beginResetModel();
    nodes_ = std::move(nodes);
    searchResults_ = searchResults;
    rows_.clear();  // built on the first tick, not on every answer
    selection_ = selection;
    endResetModel();
    if (before != nodes_.size()) emit countChanged();
}

int NodeListModel::rowOf(const std::string& path) const {
    // The index is built from the whole listing at the first lookup after setNodes() has emptied
    // it; later lookups cost one hash access.
    if (rows_.isEmpty() && !nodes_.empty()) {
        rows_.reserve(static_cast<qsizetype>(nodes_.size()));
        for (size_t i = 0; i < nodes_.size(); ++i) rows_.insert(PathText::toQml(nodes_[i].path), static_cast<int>(i));
    }
    return rows_.value(PathText::toQml(path), -1);
}

void NodeListModel::rowChanged(const std::string& path) {
    const int row = rowOf(path);
    // A path outside the current listing has no row to repaint and is ignored.
    if (row < 0) return;
    const QModelIndex at = index(row);
    emit dataChanged(at, at, {SelectedRole});
}
