#include "App/QuillmarApp.h"

#include <QApplication>
#include <QMainWindow>
#include <csignal>

namespace QuillmarApp {

int main(int argc, char** argv) {
    // Writes to a child that has gone must fail as errors, not end the application.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Quillmar");
    QApplication::setApplicationName("Quillmar");
    QApplication::setDesktopFileName("org.quillmar.Quillmar");
    QMainWindow window;
    window.setWindowTitle("Quillmar");
    window.resize(960, 640);
    window.show();
    return app.exec();
}

}  // namespace QuillmarApp
