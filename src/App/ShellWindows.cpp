// The widget stand-ins for the windows, until the QML views take their place.
#include "App/ShellWindows.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "App/AppCommands.h"
#include "App/AppShell.h"
#include "Views/AboutText.h"

namespace {

// The main window's stand-in: an empty frame with the application's menu.
class MainWindow : public QMainWindow {
public:
    // The menu is filled once, from the commands the shell lists at construction. The shell is
    // held by reference and must outlive the window.
    explicit MainWindow(AppShell& shell) : shell_(shell) {
        setWindowTitle(QStringLiteral("Quillmar"));
        resize(1060, 720);
        QMenu* menu = menuBar()->addMenu(QStringLiteral("Quillmar"));
        for (const auto& item : shell_.commands()) {
            if (item.separator()) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(item.text);
            // PortableText reads the shortcut in Qt's locale-independent spelling, whatever
            // language the desktop uses.
            if (!item.shortcut.isEmpty()) action->setShortcut(QKeySequence(item.shortcut, QKeySequence::PortableText));
            // The id is copied into the lambda because `item` is gone once the loop moves on, long
            // before the action fires.
            connect(action, &QAction::triggered, &shell_, [this, id = item.id] { shell_.trigger(id); });
        }
    }

protected:
    // The base class accepts the event, and Qt hides the window only after this handler returns,
    // so the shell is told while it is still visible. Closing does not destroy the window, which
    // lets `showMain` show the same one again.
    void closeEvent(QCloseEvent* event) override {
        QMainWindow::closeEvent(event);
        shell_.mainWindowClosed();
    }

private:
    AppShell& shell_;
};

class Placeholder : public ShellWindows {
public:
    explicit Placeholder(AppShell& shell) : shell_(shell), main_(shell) {
        // Each alert as a message box of its own, after the signal has returned.
        QObject::connect(&shell_, &AppShell::alertChanged, &main_, [this] {
            // The state can change before the timer fires, so `showAlert` checks both conditions
            // again. Two signals in a row may queue two calls; the second then runs inside the
            // first box's event loop and returns at once.
            if (shell_.alertShown() && !showingAlert_) QTimer::singleShot(0, &main_, [this] { showAlert(); });
        });
    }

    void showMain() override { bringForward(main_); }

    void showAbout() override {
        if (!about_) {
            about_ = std::make_unique<QDialog>();
            about_->setWindowTitle(shell_.aboutTitle());
            auto* layout = new QVBoxLayout(about_.get());
            // The label holds markup for the bold face, so the name is escaped to keep characters
            // such as "<" literal.
            auto* name = new QLabel(QStringLiteral("<b>%1</b>").arg(shell_.aboutName().toHtmlEscaped()));
            layout->addWidget(name);
            layout->addWidget(new QLabel(shell_.aboutVersion()));
            layout->addWidget(new QLabel(shell_.aboutCredits()));
        }
        bringForward(*about_);
    }

    void showLicenses() override {
        if (!licenses_) {
            licenses_ = std::make_unique<QDialog>();
            licenses_->setWindowTitle(shell_.licensesTitle());
            licenses_->resize(620, 520);
            auto* layout = new QVBoxLayout(licenses_.get());
            auto* tabs = new QTabWidget;
            for (const QString& name : shell_.licenseNames()) {
                // Created without a parent: `addTab` hands the editor to the tab widget, which the
                // layout in turn gives to the dialog.
                auto* text = new QPlainTextEdit(shell_.licenseText(name));
                text->setReadOnly(true);
                tabs->addTab(text, name);
            }
            layout->addWidget(tabs);
        }
        bringForward(*licenses_);
    }

    // The icon's position is ignored and nothing is ever hidden: each call brings the main window
    // forward.
    void togglePanel(const std::optional<QRect>&) override { showMain(); }

private:
    void showAlert() {
        if (!shell_.alertShown() || showingAlert_) return;
        // `exec` runs a nested event loop in which further alert signals can arrive; the flag
        // keeps a second box from opening on top.
        showingAlert_ = true;
        QMessageBox box(&main_);
        box.setTextFormat(Qt::PlainText);
        box.setText(shell_.alertTitle());
        box.setInformativeText(shell_.alertMessage());
        const QString actionText = shell_.alertAction();
        QPushButton* action = actionText.isEmpty() ? nullptr : box.addButton(actionText, QMessageBox::AcceptRole);
        QPushButton* dismiss = box.addButton(shell_.alertDismiss(), QMessageBox::RejectRole);
        box.setDefaultButton(action ? action : dismiss);
        box.exec();
        // Cleared before the answer is passed on, so that an alert raised in response is not
        // ignored by the signal handler.
        showingAlert_ = false;
        // The null check matters: without an action button, a null `clickedButton` would compare
        // equal to it and count as acceptance. Any way out other than the action button answers
        // false.
        shell_.answerAlert(action && box.clickedButton() == action);
    }

    // `show` alone does nothing for a window that is already visible but covered, so it is also
    // raised and asked to take the focus.
    static void bringForward(QWidget& window) {
        window.show();
        window.raise();
        window.activateWindow();
    }

    AppShell& shell_;
    MainWindow main_;
    std::unique_ptr<QDialog> about_;
    std::unique_ptr<QDialog> licenses_;
    bool showingAlert_ = false;
};

}  // namespace

// The caller owns the result, which keeps a reference to `shell` and so must not outlive it.
std::unique_ptr<ShellWindows> ShellWindows::placeholder(AppShell& shell) { return std::make_unique<Placeholder>(shell); }
