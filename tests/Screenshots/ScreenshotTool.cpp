// Renders every registered shot offscreen to PNG files and an index; fails when a picture could not
// be written or shows nothing of its subject, or when what it shows reads wrongly to assistive tools
// (a control without a name, a disabled one read as available, a tick read wrongly).
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "AccessibleTree.h"
#include "Core/Roles.h"
#include "Core/Shell.h"
#include "QuickScene.h"
#include "Shots.h"
#include "TestSupport.h"
#include "Views/Kit/Clock.h"

namespace Shots {
namespace {
std::vector<Shot>& shots() {
    static std::vector<Shot> list;
    return list;
}
std::vector<void (*)()>& groups() {
    static std::vector<void (*)()> list;
    return list;
}
}  // namespace

Group::Group(void (*define)()) { groups().push_back(define); }
void add(Shot shot) { shots().push_back(std::move(shot)); }

AppModel& Fixture::model() {
    if (!model_) {
        AppServices services = desktop.services();
        if (serve) serve(services);
        model_ = std::make_unique<AppModel>(services);
    }
    return *model_;
}
AppShell& Fixture::shell() {
    if (!shell_) shell_ = std::make_unique<AppShell>(model(), shellDesktop.desktop());
    return *shell_;
}
Fixture::~Fixture() {
    shell_.reset();
    // The model's going cancels and joins its background work, a restore still running included.
    model_.reset();
    while (!held.empty()) held.pop_back();
}

QByteArray onGround(const QByteArray& body) {
    return QByteArray(R"(import QtQuick
import QtQuick.Layouts
import Quillmar.Kit
import Quillmar
Rectangle {
    id: root
    property AppModel app
    property AppShell shell
    gradient: TwoStop { top: Theme.groundGradient.top; bottom: Theme.groundGradient.bottom }
)") + body +
           "\n}\n";
}

}  // namespace Shots

namespace {

struct Result {
    bool written = false;
    QString problem;
};

Result render(const Shots::Shot& shot, const QString& dir) {
    Shots::Fixture fixture;
    // A set-up says by throwing that it could not make the state to show.
    try {
        if (shot.setUp) shot.setUp(fixture);
    } catch (const std::exception& e) {
        return {false, QString::fromUtf8(e.what())};
    }
    Quick::Scene scene(shot.size);
    QVariantMap properties;
    if (fixture.hasShell()) properties.insert(QStringLiteral("shell"), QVariant::fromValue(&fixture.shell()));
    try {
        if (!shot.view.isEmpty()) {
            scene.loadView(shot.view, &fixture.model(), properties);
        } else {
            if (fixture.hasModel()) properties.insert(QStringLiteral("app"), QVariant::fromValue(&fixture.model()));
            scene.load(shot.qml, properties);
        }
    } catch (const std::exception& e) {
        return {false, QString::fromUtf8(e.what())};
    }
    Quick::settle(60);
    QQuickItem* target = nullptr;
    try {
        // A play may also say why by throwing.
        if (shot.play && !shot.play(scene, fixture))
            return {false, QStringLiteral("the state to show was not reached")};
        target = scene.find(shot.target);
    } catch (const std::exception& e) {
        return {false, QString::fromUtf8(e.what())};
    }
    switch (shot.action) {
        case Shots::Action::none:
            break;
        case Shots::Action::hover:
            scene.hover(target);
            break;
        case Shots::Action::press:
            scene.press(target);
            break;
        case Shots::Action::focus:
            target->forceActiveFocus(Qt::TabFocusReason);
            break;
    }
    Quick::settle(shot.settleMs >= 0 ? shot.settleMs : shot.action == Shots::Action::none ? 30 : 350);
    const QImage picture = scene.grab();
    const std::vector<std::string> unreadable = AccessibleTree::faults(scene.window());
    if (shot.action == Shots::Action::press) scene.release(target);

    // Blank: the subject left no mark of its own.
    target->setVisible(false);
    Quick::settle(30);
    const QImage without = scene.grab();
    target->setVisible(true);

    const QString path = dir + QLatin1Char('/') + QString::fromStdString(shot.name) + QStringLiteral(".png");
    Result outcome;
    outcome.written = !picture.isNull() && picture.save(path);
    if (!outcome.written)
        outcome.problem = QStringLiteral("could not write ") + path;
    else if (picture == without)
        outcome.problem = QStringLiteral("blank: nothing of \"") + shot.target + QStringLiteral("\" shows");
    for (const std::string& fault : unreadable)
        outcome.problem += (outcome.problem.isEmpty() ? QString() : QStringLiteral("\n    ")) +
                           QStringLiteral("for assistive tools, ") + QString::fromStdString(fault);
    return outcome;
}

void writeIndex(const QString& dir, const std::vector<Shots::Shot>& list) {
    QFile html(dir + QStringLiteral("/index.html"));
    QFile text(dir + QStringLiteral("/index.txt"));
    if (!html.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !text.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QTextStream h(&html), t(&text);
    h << "<!doctype html><meta charset=\"utf-8\"><title>Quillmar screenshots</title>\n"
         "<style>body{background:#222;color:#ddd;font:13px sans-serif}figure{display:inline-block;margin:10px;"
         "vertical-align:top}img{display:block;border:1px solid #444}</style>\n";
    for (const auto& shot : list) {
        const QString name = QString::fromStdString(shot.name), title = QString::fromStdString(shot.title);
        h << "<figure><img src=\"" << name << ".png\"><figcaption>" << name.toHtmlEscaped() << " — "
          << title.toHtmlEscaped() << "</figcaption></figure>\n";
        t << name << ".png\t" << title << "\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The code under test hands secrets to rclone with this very executable as the password
    // command, so the tool answers that role as the product does instead of starting again.
    Roles::enter(argc, argv);
    // The fixtures a shot writes (repositories, served folders) go under the home of the session the
    // tool runs in, which ends with it.
    if (const char* home = std::getenv("HOME")) TestSupport::setHome(home);
    // The same moment and zone for every run, so the pictures only change when the views do.
    setenv("TZ", "Europe/Rome", 1);
    tzset();
    Quick::ensureApplication();
    // As when a screen reader runs: controls present themselves only then.
    QAccessible::setActive(true);
    (void)argc;
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "screenshots: cannot make %s\n", qPrintable(dir));
        return 1;
    }
    for (auto define : Shots::groups()) define();
    const Harness::Desktop reference;
    Clock::instance().setFixed(QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(reference.now.time_since_epoch()).count()));

    // A second argument renders only the pictures whose names begin with it (the index is kept).
    const std::string only = argc > 2 ? argv[2] : "";
    int failed = 0;
    size_t rendered = 0;
    for (const auto& shot : Shots::shots()) {
        if (!shot.name.starts_with(only)) continue;
        ++rendered;
        const Result outcome = render(shot, dir);
        if (!outcome.problem.isEmpty()) {
            ++failed;
            std::fprintf(stderr, "FAILED %s: %s\n", shot.name.c_str(), qPrintable(outcome.problem));
        }
    }
    if (only.empty()) writeIndex(dir, Shots::shots());
    std::printf("screenshots: %zu pictures in %s, %d of them missing, blank or misread by assistive tools\n", rendered,
                qPrintable(dir), failed);
    return failed == 0 ? 0 : 1;
}
