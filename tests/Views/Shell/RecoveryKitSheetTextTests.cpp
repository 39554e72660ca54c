// The recovery-kit sheet's rules as a table: the tick and the closing button, the copy title, the
// notice after a save, and a key that could not be read.
#include <gtest/gtest.h>

#include "Views/Shell/RecoveryKitSheetText.h"

using namespace RecoveryKitSheetText;

TEST(RecoveryKitSheetText, WhatTheSheetOffers) {
    const QString key = "Ab3dEf7hJk9mNp2qRs4tUv6wXy8zAb3d";
    const Model::Notice saved{"Kit salvato in ~/Chiavetta/Kit di recupero Quillmar.txt.", false};
    const Model::Notice onThisComputer{
        "Il kit è salvato su questo Mac: se il Mac si rompe o viene rubato va perso "
        "con lui. Copialo su una chiavetta o stampalo.",
        true};
    const QString locked = "Impossibile accedere alla chiave nel Portachiavi (errore 4)";
    const struct {
        const char* name;
        Inputs in;
        bool actions;
        const char* copyTitle;
        bool notice, warning;
        const char* symbol;
        bool confirmation;
        Closing closing;
        const char* closingTitle;
        bool closingEnabled;
        const char* noticeText = nullptr;  // the input notice's, when none
    } cases[] = {
        {"not confirmed, not ticked",
         {key, false, false, std::nullopt, false},
         true,
         "Copia la chiave",
         false,
         false,
         "",
         true,
         Closing::confirm,
         "Continua",
         false},
        {"ticked",
         {key, false, false, std::nullopt, true},
         true,
         "Copia la chiave",
         false,
         false,
         "",
         true,
         Closing::confirm,
         "Continua",
         true},
        {"confirmed earlier",
         {key, true, false, std::nullopt, false},
         true,
         "Copia la chiave",
         false,
         false,
         "",
         false,
         Closing::close,
         "Chiudi",
         true},
        {"just copied",
         {key, true, true, std::nullopt, false},
         true,
         "Copiata per un minuto",
         false,
         false,
         "",
         false,
         Closing::close,
         "Chiudi",
         true},
        {"saved elsewhere",
         {key, false, false, saved, false},
         true,
         "Copia la chiave",
         true,
         false,
         "checkmark.circle",
         true,
         Closing::confirm,
         "Continua",
         false},
        {"saved on this computer",
         {key, false, false, onThisComputer, true},
         true,
         "Copia la chiave",
         true,
         true,
         "exclamationmark.triangle",
         true,
         Closing::confirm,
         "Continua",
         true},
        // The Keychain could not give the key: nothing saves, prints, copies or confirms it, and the
        // sheet says why and what to do.
        {"no key",
         {"", false, false, std::nullopt, true, locked},
         false,
         "Copia la chiave",
         true,
         true,
         "exclamationmark.triangle",
         true,
         Closing::confirm,
         "Continua",
         false,
         "La chiave non si può mostrare: Impossibile accedere alla chiave nel Portachiavi (errore 4). Sblocca il "
         "Portachiavi e riapri Quillmar."},
        {"no key, confirmed earlier",
         {"", true, false, std::nullopt, false, locked},
         false,
         "Copia la chiave",
         true,
         true,
         "exclamationmark.triangle",
         false,
         Closing::close,
         "Chiudi",
         true,
         "La chiave non si può mostrare: Impossibile accedere alla chiave nel Portachiavi (errore 4). Sblocca il "
         "Portachiavi e riapri Quillmar."},
        {"no key and no word why, a save's notice left",
         {"", false, false, saved, false},
         false,
         "Copia la chiave",
         true,
         true,
         "exclamationmark.triangle",
         true,
         Closing::confirm,
         "Continua",
         false,
         "La chiave non si può mostrare. Sblocca il Portachiavi e riapri Quillmar."},
    };
    for (const auto& c : cases) {
        const Sheet s = sheet(c.in);
        EXPECT_EQ(s.key, c.in.key) << c.name;
        EXPECT_EQ(s.actionsEnabled, c.actions) << c.name;
        EXPECT_EQ(s.copyTitle, c.copyTitle) << c.name;
        EXPECT_EQ(s.noticeShown, c.notice) << c.name;
        EXPECT_EQ(s.noticeWarning, c.warning) << c.name;
        EXPECT_EQ(s.noticeSymbol, c.symbol) << c.name;
        EXPECT_EQ(s.noticeText, c.noticeText  ? QString(c.noticeText)
                                : c.in.notice ? c.in.notice->text
                                              : QString())
            << c.name;
        EXPECT_EQ(s.confirmationShown, c.confirmation) << c.name;
        EXPECT_EQ(s.closing, c.closing) << c.name;
        EXPECT_EQ(s.closingTitle, c.closingTitle) << c.name;
        EXPECT_EQ(s.closingEnabled, c.closingEnabled) << c.name;
    }
}
