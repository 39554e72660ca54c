/*
 * Feeds the protection panel: the model's state goes through ProtectionChecks and comes out as
 * rows and a header for QML. Configuration, disk access and history changes are the signals it
 * subscribes to through the base class. A pressed row comes back as its id, which is matched
 * against newly computed checks before the model is asked to act.
 */
#include "Views/Overview/ProtectionPresenter.h"

#include "Core/Text.h"

using ProtectionChecks::Fix;

ProtectionPresenter::ProtectionPresenter(QObject* parent)
    : ViewPresenter({&AppModel::configChanged, &AppModel::fullDiskAccessChanged, &AppModel::historyChanged}, parent) {
    // Fills the members before any signal arrives.
    recompute();
}

QString ProtectionPresenter::eyebrow() const { return QString::fromStdString(::tr("Protezione")); }

// Shared by drawing and acting, so both follow the same rules. Without a model the list is empty.
std::vector<ProtectionChecks::Check> ProtectionPresenter::current() const {
    const AppModel* m = model();
    if (!m) return {};
    return ProtectionChecks::checks(m->config(), m->localOnSystemDisk(), m->fullDiskAccess(), m->history(), moment(),
                                    zone());
}

void ProtectionPresenter::perform(const QString& id) {
    AppModel* m = model();
    if (!m) return;
    // Decided afresh: the row may have been fixed since it was drawn.
    for (const auto& check : current()) {
        // An id that is no longer in the list, such as integrity after its destination was
        // switched off, matches nothing and no action runs.
        if (check.id != id) continue;
        switch (check.fix) {
            case Fix::none:
                break;
            case Fix::openRecoveryKit:
                m->openRecoveryKit();
                break;
            case Fix::openFullDiskAccessSettings:
                m->openFullDiskAccessSettings();
                break;
            case Fix::showDestinations:
                m->setSection(AppModel::Section::destinations);
                break;
            case Fix::showSettings:
                m->setSection(AppModel::Section::settings);
                break;
            case Fix::showActivity:
                m->setSection(AppModel::Section::activity);
                break;
        }
    }
}

void ProtectionPresenter::recompute() {
    const auto all = current();
    rows_.clear();
    for (const auto& c : all) rows_.append({c.id, c.ok, c.title, c.detail, c.fix != Fix::none});
    // `header` would call an empty list "Tutto a posto", so without a model the header stays blank
    // instead.
    header_ = model() ? ProtectionChecks::header(all) : ProtectionChecks::Header{};
}
