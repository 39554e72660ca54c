/*
 * Runs Qt's modal panels behind the Dialogs interface and works out where a folder panel should
 * begin. Each method builds its panel on the stack, waits in exec() and turns a refusal into an
 * empty result, or for printing into no call to the renderer. The starting folder is chosen by a
 * function that gets the user, the home folder and an existence test as arguments; the overload
 * without arguments supplies them from the running process.
 */
#include "App/Dialogs.h"
#include "Core/Paths.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>

#include <pwd.h>
#include <unistd.h>

namespace {

class QtDialogs final : public Dialogs {
  public:
    QStringList pickFolders(const FolderRequest& request) override {
        QFileDialog panel(nullptr, request.message, request.start);
        panel.setFileMode(QFileDialog::Directory);
        panel.setOption(QFileDialog::ShowDirsOnly, true);
        panel.setAcceptMode(QFileDialog::AcceptOpen);
        if (!request.prompt.isEmpty()) panel.setLabelText(QFileDialog::Accept, request.prompt);
        if (panel.exec() != QDialog::Accepted) return {};
        QStringList chosen = panel.selectedFiles();
        if (!request.allowsMultiple && chosen.size() > 1) chosen = chosen.mid(0, 1);
        return chosen;
    }

    std::optional<QString> pickSaveFile(const QString& proposedName, const QString& message) override {
        QFileDialog panel(nullptr, message, QDir::homePath());
        panel.setAcceptMode(QFileDialog::AcceptSave);
        panel.setFileMode(QFileDialog::AnyFile);
        panel.selectFile(proposedName);
        if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return std::nullopt;
        return panel.selectedFiles().front();
    }

    void print(const std::function<void(QPrinter&)>& render) override {
        QPrinter printer(QPrinter::HighResolution);
        QPrintDialog panel(&printer);
        // The printer lives only until this method returns, so `render` has to finish drawing
        // before it returns and must not keep the reference.
        if (panel.exec() == QDialog::Accepted) render(printer);
    }
};

}  // namespace

std::unique_ptr<Dialogs> Dialogs::real() { return std::make_unique<QtDialogs>(); }

namespace Volumes {

QString removableMediaStart(const QString& user, const QString& home,
                            const std::function<bool(const QString&)>& exists) {
    // The name becomes one path component, so names that would lead elsewhere are turned away:
    // ".." would make "/media/..", which is the root folder.
    if (!user.isEmpty() && !user.contains('/') && user != ".." && user != ".") {
        for (const QString& base : {QStringLiteral("/media/"), QStringLiteral("/run/media/")}) {
            const QString folder = base + user;
            if (exists(folder)) return folder;
        }
    }
    return home;
}

QString removableMediaStart() {
    QString user;
    // getpwuid() gives null for a user without an entry; the name then stays empty and the home
    // folder is the result.
    if (const passwd* pw = ::getpwuid(::getuid())) user = QString::fromLocal8Bit(pw->pw_name);
    return removableMediaStart(user, QString::fromStdString(Paths::home()),
                               [](const QString& p) { return QFileInfo(p).isDir(); });
}

}  // namespace Volumes
