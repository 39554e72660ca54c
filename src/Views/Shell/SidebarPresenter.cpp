/*
 * Keeps the sidebar's items and status line ready to read, rebuilding them whole from the model in
 * `recompute`. `select` changes only the model's section and leaves the items alone; the highlight
 * moves when they are next rebuilt.
 */
#include "Views/Shell/SidebarPresenter.h"

#include "Views/Shell/SidebarText.h"
#include "Views/ViewSymbols.h"

SidebarPresenter::SidebarPresenter(QObject* parent)
    : ViewPresenter(
          {&AppModel::sectionChanged, &AppModel::busyChanged, &AppModel::configChanged, &AppModel::historyChanged},
          parent) {
    // A base constructor cannot reach this override, so the first fill is made here.
    recompute();
}

void SidebarPresenter::select(const QString& section) {
    if (!model()) return;
    for (AppModel::Section s : AppModel::sections)
        if (AppModel::rawValue(s) == section) model()->setSection(s);
}

void SidebarPresenter::recompute() {
    const AppModel* m = model();
    items_.clear();
    for (AppModel::Section s : AppModel::sections)
        items_.append({AppModel::rawValue(s), AppModel::title(s), ViewSymbols::section(s), m && m->section() == s});
    // Without a model the items are still listed, none selected, but the status line is blank.
    if (!m) {
        footerText_.clear();
        footerColor_ = QColor();
        return;
    }
    const auto footer = SidebarText::footer(m->status(), m->launching(), m->config(), m->history(), moment());
    footerText_ = footer.text;
    footerColor_ = footer.color.color();
}
