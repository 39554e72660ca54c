// The windowed role: one instance per user, the one model for the run, the windows, the tray icon,
// and the clean-up when it quits.
#include "Shell/QuillmarApp.h"

#include <QApplication>
#include <QIcon>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

#include "App/Updates.h"
#include "Core/Paths.h"
#include "Core/Text.h"
#include "Shell/QtTexts.h"
#include "Shell/SingleInstance.h"
#include "Shell/TrayIcon.h"

namespace {

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stderr);
    std::fflush(stderr);
}

// Qt aborts when no display can be reached; until the application stands, its messages are held back
// and a fatal one becomes our own line and status 1.
QStringList* heldMessages = nullptr;

void startingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtFatalMsg) {
        say(::tr("Quillmar non può aprire la sua finestra: nessuna sessione grafica raggiungibile."));
        std::_Exit(1);
    }
    if (heldMessages) heldMessages->push_back(qFormatLogMessage(type, context, message));
}

// A logout or a kill ends the application through its quit, so the clean-up runs.
int quitSignals[2] = {-1, -1};

void onQuitSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(quitSignals[1], &byte, 1);
}

void quitOnSignals(QApplication& app) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, quitSignals) != 0) return;
    auto* notifier = new QSocketNotifier(quitSignals[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte;
        while (::read(quitSignals[0], &byte, 1) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &action, nullptr);
}

}  // namespace

namespace QuillmarApp {

// The views use no shader effects or layers, and the OpenGL path costs a window of this size about
// 100 MB more resident (the GL driver and its compiler mapped, its worker threads and their heaps)
// and a slower first frame, wherever OpenGL is software as on a virtual display.
void chooseRenderer() {
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") && qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

void prepare(QApplication& app) {
    QApplication::setOrganizationName("Quillmar");
    QApplication::setApplicationName("Quillmar");
    QApplication::setApplicationVersion(Updater::appVersion());
    QApplication::setDesktopFileName("org.quillmar.Quillmar");
    QApplication::setWindowIcon(QIcon(":/quillmar/org.quillmar.Quillmar.svg"));
    QtTexts::install();
    // The tray decides whether closing the main window quits (AppShell::mainWindowClosed).
    QApplication::setQuitOnLastWindowClosed(false);
    quitOnSignals(app);
}

Windowed::Windowed(AppServices services)
    : model_(std::move(services)),
      shell_(model_, AppShell::Desktop::real([this] { return tray_ && QSystemTrayIcon::isSystemTrayAvailable(); })),
      windows_(model_, shell_) {
    shell_.setWindows(&windows_);
    // Desktops without a tray get no icon, and closing the main window quits there.
    if (QSystemTrayIcon::isSystemTrayAvailable()) tray_ = std::make_unique<TrayIcon>(model_, shell_);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &shell_, &AppShell::cleanUp);
}

Windowed::~Windowed() = default;

int main(int argc, char** argv) {
    // Writes to a child that has gone must fail as errors, not end the application.
    std::signal(SIGPIPE, SIG_IGN);

    SingleInstance instance(Paths::support());
    switch (instance.claim()) {
        case SingleInstance::Claim::another:
            if (!instance.forward()) say(::tr("Quillmar è già in esecuzione."));
            return 0;
        case SingleInstance::Claim::unguarded:
        case SingleInstance::Claim::first:
            break;
    }

    chooseRenderer();
    QStringList held;
    heldMessages = &held;
    const QtMessageHandler standard = qInstallMessageHandler(startingHandler);
    QApplication app(argc, argv);
    qInstallMessageHandler(standard);
    heldMessages = nullptr;
    for (const QString& line : held) say(line.toStdString());
    prepare(app);

    Windowed windowed(AppServices::real());
    instance.listen([&windowed] { windowed.shell().openMain(); });
    windowed.shell().openMain();
    return app.exec();
}

}  // namespace QuillmarApp
