/*
 * Holds the wizard's rules and wording as functions of their arguments, with no state kept between
 * calls. ForeignWizardPresenter passes its members in and shows or applies what comes back. The
 * place decides the part shown, the readiness and the repository string; a finished listing goes
 * through opened, which groups it by machine with hostEntries.
 */
#include "Views/Restore/ForeignWizardText.h"

#include <QTextBoundaryFinder>

#include <algorithm>

#include "App/Theme.h"
#include "App/ToQString.h"
#include "Core/Rclone.h"
#include "Core/Text.h"

namespace ForeignWizardText {
namespace {

// Counts what a reader sees as characters: an "e" followed by a combining accent is two UTF-16
// units but one here. Empty text gives 0.
qsizetype characters(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) ++count;
    return count;
}

}  // namespace

std::vector<KindOption> kinds() {
    std::vector<KindOption> out;
    for (DestinationID dest : Destinations::all) out.push_back({dest, toQString(Destinations::title(dest))});
    return out;
}

std::string remoteOf(DestinationID kind) {
    switch (kind) {
        case DestinationID::local:
            return {};
        case DestinationID::drive:
            return Rclone::driveRemote;
        case DestinationID::server:
            return Rclone::serverRemote;
    }
    return {};
}

bool isConnected(DestinationID kind, bool driveConnected, bool serverConnected) {
    // Local falls into the server branch, so locationPart and locationReady test for local before
    // they use the answer.
    return kind == DestinationID::drive ? driveConnected : serverConnected;
}

LocationPart locationPart(DestinationID kind, bool connected) {
    if (kind == DestinationID::local) return LocationPart::disk;
    return connected ? LocationPart::remoteFolder : LocationPart::connect;
}

bool locationReady(DestinationID kind, const QString& localRepository, const QString& remotePath, bool connected) {
    if (kind == DestinationID::local) return !localRepository.isEmpty();
    // Lengths are compared, not text: the bare prefix is not ready, and one more character makes
    // it so.
    return connected && characters(remotePath) > characters(QString::fromLatin1(basePrefix));
}

std::string repository(DestinationID kind, const QString& localRepository, const QString& remotePath) {
    if (kind == DestinationID::local) return localRepository.toStdString();
    return "rclone:" + remoteOf(kind) + ":" + remotePath.toStdString();
}

// A folder that already is a repository is taken as it stands; otherwise the backup's subfolder is
// appended. "/media/disk" and "/media/disk/" lead to the same path, without a doubled slash.
QString repositoryInFolder(const QString& folder, const std::function<bool(const QString&)>& holdsConfig) {
    if (holdsConfig(folder)) return folder;
    return (folder.endsWith(u'/') ? folder : folder + u'/') + QStringLiteral("Quillmar.backup");
}

QString keyToUse(bool useOwnKey, const QString& ownKey, const QString& typedKey) {
    // Only a typed key is trimmed, as pasted text may bring spaces or a line break; a key of
    // blanks becomes empty and keeps the button disabled.
    return useOwnKey ? ownKey : typedKey.trimmed();
}

// Prints the enum's own value, so the steps must stay numbered 1 to 3.
QString stepLine(Step step) { return toQString(tr("Passo %lld di 3", static_cast<long long>(step))); }

QString localRepositoryText(const QString& localRepository) {
    if (!localRepository.isEmpty()) return shownQString(localRepository);
    return toQString(tr("Il disco o la cartella scelti sul vecchio Mac"));
}

QString connectHint(DestinationID kind) {
    return toQString(tr("Prima collega %@ nella pagina Destinazioni, con lo stesso account del vecchio Mac.",
                        Destinations::title(kind)));
}

NextButton nextButton(Step step, bool locationReady, bool working, const QString& keyToUse, bool hostChosen) {
    switch (step) {
        case Step::location:
            return {toQString(tr("Avanti")), locationReady};
        case Step::key:
            // Disabled while a listing runs, so a second press cannot start another.
            return {toQString(tr("Apri il backup")), !working && !keyToUse.isEmpty()};
        case Step::host:
            return {toQString(tr("Sfoglia i file")), hostChosen};
    }
    return {};
}

// Groups the snapshots by host and keeps the listing's order within each group, which hostDetail
// relies on. The names are compared as UCS-4 because UTF-16 order differs beyond U+FFFF: U+FF21
// sorts before U+1F4BB here, but after its surrogate pair.
std::vector<HostEntry> hostEntries(const std::vector<Snap>& snapshots) {
    std::vector<HostEntry> out;
    for (const Snap& snap : snapshots) {
        const QString host = toQString(snap.host);
        auto entry = std::find_if(out.begin(), out.end(), [&](const HostEntry& e) { return e.host == host; });
        if (entry == out.end())
            out.push_back({host, {snap}});
        else
            entry->snapshots.push_back(snap);
    }
    // Code-point order, as the names were recorded: upper case before lower case.
    std::stable_sort(out.begin(), out.end(),
                     [](const HostEntry& a, const HostEntry& b) { return a.host.toUcs4() < b.host.toUcs4(); });
    return out;
}

QString hostsHeading(size_t count) {
    if (count == 1) return toQString(tr("In questo backup c'è un Mac."));
    return toQString(tr("In questo backup ci sono %lld Mac.", static_cast<long long>(count)));
}

// Takes the front snapshot as the newest, so entries must be ordered newest first. An entry
// without snapshots gets an empty date.
QString hostDetail(const HostEntry& entry, const QTimeZone& zone, const QLocale& locale) {
    const size_t n = entry.snapshots.size();
    const std::string word = n == 1 ? tr("versione") : tr("versioni");
    const std::string newest =
        entry.snapshots.empty() ? std::string()
                                : Fmt::dateTime(Fmt::qDate(entry.snapshots.front().date), zone, locale).toStdString();
    return toQString(tr("%lld %@ · ultima %@", static_cast<long long>(n), word, newest));
}

Opened opened(const std::expected<std::vector<Snap>, ResticError>& listing) {
    if (!listing) return {{}, std::nullopt, toQString(listing.error().message)};
    if (listing->empty()) return {{}, std::nullopt, toQString(tr("Nessun backup trovato in questa posizione."))};
    Opened out;
    out.hosts = hostEntries(*listing);
    // A sole machine is chosen in advance, which enables the host step's button at once; with two
    // or more the user has to pick.
    if (out.hosts.size() == 1) out.selectedHost = out.hosts.front().host;
    return out;
}

}  // namespace ForeignWizardText
