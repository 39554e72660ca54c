// Qt's own panels as the windowed role puts them up: titled by what the request says, and in
// Italian, like the rest of the program, whatever the desktop's language.
#include "AppModelHarness.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPrinter>
#include <QTimer>

#include "App/Dialogs.h"
#include "Shell/QuillmarApp.h"

namespace {

struct Seen {
    QString title, accept, cancel;
    bool opened = false;
};

// Reads the modal panel once it is up, then closes it as the user's "Annulla" does.
void readPanelThenCancel(Seen& seen) {
    QTimer::singleShot(20, [&seen] {
        auto* panel = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!panel) return readPanelThenCancel(seen);
        seen.opened = true;
        seen.title = panel->windowTitle();
        for (auto* box : panel->findChildren<QDialogButtonBox*>())
            for (QAbstractButton* button : box->buttons()) {
                const QString text = button->text().remove(QLatin1Char('&'));
                if (!button->isVisible()) continue;
                if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) seen.accept = text;
                if (box->buttonRole(button) == QDialogButtonBox::RejectRole) seen.cancel = text;
            }
        panel->reject();
    });
}

}  // namespace

TEST(PlatformPanels, ReadItalianAndCarryTheRequestsMessageAsTitle) {
    Harness::ensureApplication();
    // The test session has no Italian locale: the program's start-up alone makes Qt speak it.
    QuillmarApp::prepare(*static_cast<QApplication*>(QCoreApplication::instance()));
    const auto dialogs = Dialogs::real();
    const QString folderMessage = "Scegli il disco o la cartella in cui salvare i backup";
    const QString saveMessage = "Scegli una chiavetta o un disco diverso da quello dei backup";

    struct Case {
        const char* what;
        std::function<void()> open;
        QString title, accept;
    } cases[] = {
        {"folder panel",
         [&] {
             dialogs->pickFolders({QString(), folderMessage, QDir::homePath(), false});
         },
         folderMessage, "Scegli"},
        {"folder panel with its own button",
         [&] {
             dialogs->pickFolders({"Usa questa cartella", folderMessage, QDir::homePath(), false});
         },
         folderMessage, "Usa questa cartella"},
        {"save panel", [&] { dialogs->pickSaveFile("Kit di recupero Quillmar.txt", saveMessage); }, saveMessage,
         "Salva"},
        {"print panel", [&] { dialogs->print([](QPrinter&) { ADD_FAILURE() << "printed after a cancel"; }); }, "Stampa",
         "Stampa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Seen seen;
        readPanelThenCancel(seen);
        c.open();
        ASSERT_TRUE(seen.opened);
        EXPECT_EQ(seen.title.toStdString(), c.title.toStdString());
        EXPECT_EQ(seen.accept.toStdString(), c.accept.toStdString());
        EXPECT_EQ(seen.cancel.toStdString(), "Annulla");
    }
}
