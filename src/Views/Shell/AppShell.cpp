/*
 * Routes command ids to the windows, the model, the updater or the browser, and queues update
 * alerts so that one shows at a time. Windows are reached through a pointer that may be null, and
 * desktop effects through the replaceable Desktop functions. A finished update check enters the
 * queue, and answering its alert uncovers the next. Model signals about sheets bring the main
 * window forward until the clean-up has begun.
 */
#include "Views/Shell/AppShell.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QKeySequence>
#include <QVariantMap>

#include "App/AppModel.h"
#include "Core/Text.h"
#include "Views/Shell/AboutText.h"
#include "Views/Shell/AppCommands.h"
#include "Views/Shell/RootSheets.h"
#include "Views/Shell/ShellWindows.h"

AppShell::Desktop AppShell::Desktop::real(std::function<bool()> trayShown) {
    Desktop d;
    // Kept as a function and not as a value, so the tray is asked about when the main window
    // closes, not when the shell is built.
    d.trayAvailable = std::move(trayShown);
    d.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    d.quit = [] { QCoreApplication::quit(); };
    d.links = Links::bundled();
    return d;
}

AppShell::AppShell(AppModel& model, Desktop desktop, QObject* parent)
    : QObject(parent), model_(model), desktop_(std::move(desktop)), updater_(new Updater(this)) {
    // Reads the desktop_ member, because the constructor's parameter has already been moved from.
    // The updater is a child of this object, so Qt deletes it with the shell.
    updater_->setFeed(Links::url(desktop_.links, Links::updateFeedKey));
    connect(updater_, &Updater::finished, this, &AppShell::showAlert);
    connect(&model_, &AppModel::showingRecoveryKitChanged, this, &AppShell::presentSheet);
    connect(&model_, &AppModel::accessRequestChanged, this, &AppShell::presentSheet);
}

AppShell::~AppShell() = default;

std::vector<AppCommands::MenuItem> AppShell::commands() const { return AppCommands::items(desktop_.links); }

QList<MenuEntry> AppShell::menuItems() const {
    QList<MenuEntry> list;
    // The shortcut is stored twice, once portable and once in the desktop's own notation. An empty
    // one parses to an empty key sequence, so both strings stay empty.
    for (const auto& item : commands())
        list.push_back({item.id, item.text, item.shortcut,
                        QKeySequence(item.shortcut, QKeySequence::PortableText).toString(QKeySequence::NativeText),
                        item.separator(), item.enabled});
    return list;
}

QString AppShell::menuHelp() const { return QString::fromStdString(::tr("Menu")); }

QString AppShell::aboutTitle() const { return AboutText::windowTitle(); }
QString AppShell::aboutName() const { return AboutText::name(); }
QString AppShell::aboutVersion() const { return AboutText::versionLine(Updater::appVersion()); }
QString AppShell::aboutCredits() const { return AboutText::credits(); }
QString AppShell::licensesTitle() const { return LicensesText::windowTitle(); }
QVariantList AppShell::licenseOptions() const {
    QVariantList options;
    for (const QString& name : LicensesText::names()) options.push_back(QVariantMap{{"value", name}, {"label", name}});
    return options;
}
// With no names, value(0) gives an empty string, where indexing the empty list would be invalid.
QString AppShell::initialLicense() const { return LicensesText::names().value(0); }
QString AppShell::licenseText(const QString& name) const { return LicensesText::text(name); }

void AppShell::trigger(const QString& id) {
    namespace C = AppCommands;
    // Comparing a QString with a C string compares the characters, not the pointers. An id that
    // matches no command here and no linked item below does nothing.
    if (id == C::about) return showAbout();
    if (id == C::update) return checkForUpdates();
    if (id == C::settings) return showSettings();
    if (id == C::licenses) return showLicenses();
    if (id == C::quit) return quit();
    if (id == C::open) return openMain();
    if (id == C::run) return model_.startBackup();
    if (id == C::stop) return model_.cancelBackup();
    // The link items open only what the build's table holds as a secure link.
    for (const auto& item : commands())
        if (item.id == id && item.link) return desktop_.openUrl(*item.link);
}

void AppShell::openMain() {
    if (windows_) windows_->showMain();
}

void AppShell::showSettings() {
    // The section is set on the model even when there are no windows to open.
    openMain();
    model_.setSection(AppModel::Section::settings);
}

void AppShell::showAbout() {
    if (windows_) windows_->showAbout();
}

void AppShell::showLicenses() {
    if (windows_) windows_->showLicenses();
}

void AppShell::checkForUpdates() { updater_->check(); }

void AppShell::quit() { desktop_.quit(); }

void AppShell::togglePanel(const std::optional<QRect>& icon) {
    if (windows_) windows_->togglePanel(icon);
}

void AppShell::mainWindowClosed() {
    if (!desktop_.trayAvailable()) quit();
}

void AppShell::cleanUp() {
    if (cleanedUp_) return;
    // Set before the model is told, so a repeated call returns at once and a sheet request raised
    // during the clean-up cannot reopen the main window.
    cleanedUp_ = true;
    model_.prepareToQuit();
}

void AppShell::showAlert(const UpdateFeed::Alert& alert) {
    alerts_.push_back(alert);
    // The alert properties read the front of the queue. A second alert makes the size 2 and leaves
    // the front as it was, so there is nothing to announce yet.
    if (alerts_.size() > 1) return;  // after the one shown
    // The alert comes to the front over the main window.
    openMain();
    emit alertChanged();
}

void AppShell::answerAlert(bool chosen) {
    if (alerts_.empty()) return;
    // A copy, because pop_front destroys the element that a reference would name, and its link is
    // still needed afterwards.
    const UpdateFeed::Alert answered = alerts_.front();
    alerts_.pop_front();
    // The link opens only for an alert that has both an action label and a link; choosing the
    // action on any other alert merely closes it.
    if (chosen && !answered.action.isEmpty() && answered.link) desktop_.openUrl(*answered.link);
    if (!alerts_.empty()) openMain();
    // Emitted for an emptied queue too: alertShown then turns false and the alert texts become
    // empty.
    emit alertChanged();
}

void AppShell::presentSheet() {
    if (cleanedUp_) return;
    // The signals do not say whether a request came or went, so the current state is read again;
    // when no sheet is due, the window is left alone.
    if (RootSheets::presented(model_.showingRecoveryKit(), model_.accessRequest()) != RootSheets::Sheet::None)
        openMain();
}
