/*
 * Turns the link table and the panel's run or stop action into ordered lists of menu items. Each
 * item is a plain value whose id is what AppShell::trigger later matches on. Labels are translated
 * on each call and no state is kept, so a list reflects just the arguments it was built from.
 */
#include "Views/Shell/AppCommands.h"

#include "App/ToQString.h"
#include "App/Updates.h"
#include "Core/Text.h"

namespace AppCommands {
namespace {

MenuItem separatorItem() { return {}; }

}  // namespace

std::vector<MenuItem> items(const QJsonObject& info) {
    std::vector<MenuItem> menu;
    // Adds nothing when the table yields no link for the key; otherwise the link is stored in the
    // item, where AppShell::trigger picks it up.
    const auto linked = [&](const char* id, const char* text, const char* key) {
        if (auto link = Links::url(info, key)) menu.push_back({id, toQString(::tr(text)), {}, true, link});
    };
    menu.push_back({about, toQString(::tr("Informazioni su Quillmar"))});
    menu.push_back(separatorItem());
    // The feed link only decides whether the item appears; the item carries no link, because its
    // id leads to the update check and not to the browser.
    if (Links::url(info, Links::updateFeedKey)) menu.push_back({update, toQString(::tr("Controlla aggiornamenti..."))});
    linked(changelog, "Novità", Links::changelogKey);
    menu.push_back({settings, toQString(::tr("Impostazioni...")), QStringLiteral("Ctrl+,")});
    menu.push_back(separatorItem());
    linked(terms, "Termini di servizio", Links::termsKey);
    linked(privacy, "Informativa sulla privacy", Links::privacyKey);
    menu.push_back({licenses, toQString(::tr("Licenze open source"))});
    menu.push_back(separatorItem());
    menu.push_back({quit, toQString(::tr("Esci da Quillmar")), QStringLiteral("Ctrl+Q")});
    return menu;
}

std::vector<MenuItem> trayItems(const MenuPanelText::Action& action) {
    // The id, label and enabled state all come from the same action, so the entry cannot read as a
    // stop while its id starts a run.
    const bool stopping = action.kind == MenuPanelText::Action::Kind::stop;
    return {
        {open, toQString(::tr("Apri Quillmar"))},
        {stopping ? stop : run, action.label, {}, action.enabled},
        separatorItem(),
        {quit, toQString(::tr("Esci da Quillmar"))},
    };
}

}  // namespace AppCommands
