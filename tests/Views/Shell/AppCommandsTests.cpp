/*
 * Checks the two menus built from plain data: the application menu, whose optional items depend on
 * the links in a JSON object, and the tray menu, whose middle item comes from the panel's action.
 * Most checks reduce a menu to one line of ids with shape(), so that order and separators are
 * compared together; texts, shortcuts and links are compared apart from it.
 */
#include <gtest/gtest.h>

#include <QJsonObject>

#include "Views/Shell/AppCommands.h"

namespace {

// The menu as one line: ids, "|" for a separator.
std::string shape(const std::vector<AppCommands::MenuItem>& items) {
    // A separator is written as a bar whatever its id, so a doubled, leading or trailing one shows
    // up in the comparison.
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) out += ' ';
        out += item.separator() ? "|" : item.id.toStdString();
    }
    return out;
}

}  // namespace

TEST(AppCommands, AnItemIsThereOnlyWhenItsLinkIsASecureLink) {
    const QString https = "https://quillmar.example/x";
    const struct {
        const char* name;
        QJsonObject info;
        const char* menu;
    } cases[] = {
        {"no links", {}, "about | settings | licenses | quit"},
        {"empty links (the build's default)",
         {{"QMUpdateFeedURL", ""}, {"QMChangelogURL", ""}, {"QMTermsURL", ""}, {"QMPrivacyURL", ""}},
         "about | settings | licenses | quit"},
        {"terms only", {{"QMTermsURL", https}}, "about | settings | terms licenses | quit"},
        {"all four",
         {{"QMUpdateFeedURL", https}, {"QMChangelogURL", https}, {"QMTermsURL", https}, {"QMPrivacyURL", https}},
         "about | update changelog settings | terms privacy licenses | quit"},
        {"links that are not secure or not texts",
         {{"QMUpdateFeedURL", "http://quillmar.example/feed"},
          {"QMChangelogURL", "HTTPS://quillmar.example/new"},
          {"QMTermsURL", "https:///terms"},
          {"QMPrivacyURL", 1}},
         "about | settings | licenses | quit"},
    };
    // In the last case each link fails in its own way: plain http, a scheme in capitals, no host,
    // and a number instead of a text. One bad link removes just its own item, and the separators
    // stay as they are.
    for (const auto& c : cases) EXPECT_EQ(shape(AppCommands::items(c.info)), c.menu) << c.name;
}

TEST(AppCommands, ItemsCarryTheirTextsShortcutsAndLinks) {
    const auto items = AppCommands::items({{"QMUpdateFeedURL", "https://q.example/feed"},
                                           {"QMChangelogURL", "https://q.example/new"},
                                           {"QMTermsURL", "https://q.example/terms"},
                                           {"QMPrivacyURL", "https://q.example/privacy"}});
    std::vector<std::tuple<QString, QString, QString>> shown;
    // An item without a link reads as an empty text. The update item is one of them: its feed
    // address decides whether it appears but is not carried as its link.
    for (const auto& item : items)
        if (!item.separator()) shown.emplace_back(item.text, item.shortcut, item.link ? item.link->toString() : "");
    const std::vector<std::tuple<QString, QString, QString>> expected{
        {"Informazioni su Quillmar", "", ""},
        {"Controlla aggiornamenti...", "", ""},  // three full stops, not an ellipsis
        {"Novità", "", "https://q.example/new"},
        {"Impostazioni...", "Ctrl+,", ""},
        {"Termini di servizio", "", "https://q.example/terms"},
        {"Informativa sulla privacy", "", "https://q.example/privacy"},
        {"Licenze open source", "", ""},
        {"Esci da Quillmar", "Ctrl+Q", ""},
    };
    EXPECT_EQ(shown, expected);
}

TEST(AppCommands, TheTrayMenuRunsOrStopsAsThePanelsButton) {
    using Kind = MenuPanelText::Action::Kind;
    // The action's kind gives the id, run or stop, and its label and enabled state pass into the
    // item unchanged.
    const auto idle = AppCommands::trayItems({Kind::run, "Esegui backup", false});
    EXPECT_EQ(shape(idle), "open run | quit");
    EXPECT_EQ(idle[0].text, "Apri Quillmar");
    EXPECT_EQ(idle[1].text, "Esegui backup");
    EXPECT_FALSE(idle[1].enabled);
    // Index 2 is the separator, so the quit item is at 3.
    EXPECT_EQ(idle[3].text, "Esci da Quillmar");
    const auto running = AppCommands::trayItems({Kind::stop, "Interrompi", true});
    EXPECT_EQ(shape(running), "open stop | quit");
    EXPECT_TRUE(running[1].enabled);
}
