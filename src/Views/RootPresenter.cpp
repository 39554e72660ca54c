/*
 * Derives the section, watermark and sheet from the AppModel in one pass, and turns a sheet's
 * dismissal into the model change behind it.
 */
#include "Views/RootPresenter.h"

#include "Views/ViewSymbols.h"

RootPresenter::RootPresenter(QObject* parent)
    : ViewPresenter({&AppModel::sectionChanged, &AppModel::showingRecoveryKitChanged, &AppModel::accessRequestChanged},
                    parent) {
    // The base constructor cannot reach this override, so the first values are set here.
    recompute();
}

void RootPresenter::dismiss(const QString& sheet) {
    if (!model() || sheet != RootSheets::rawValue(sheet_)) return;
    if (sheet_ == RootSheets::Sheet::recoveryKit) model()->setShowingRecoveryKit(false);
    else if (sheet_ == RootSheets::Sheet::access) model()->setAccessRequest(std::nullopt);
}

void RootPresenter::recompute() {
    const AppModel* m = model();
    const auto section = m ? m->section() : AppModel::Section::overview;
    section_ = AppModel::rawValue(section);
    watermarkSymbol_ = ViewSymbols::section(section);
    sheet_ = m ? RootSheets::presented(m->showingRecoveryKit(), m->accessRequest()) : RootSheets::Sheet::none;
    // sheet_ is access only with a model, so m is not null when dereferenced.
    accessAction_ = sheet_ == RootSheets::Sheet::access ? AppModel::rawValue(*m->accessRequest()) : QString();
}
