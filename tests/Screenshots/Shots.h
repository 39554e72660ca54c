#pragma once
// The screenshot tool's list of pictures. Each file here adds the states of one part of the
// application with `Shots::add` inside a `Shots::Group`; the tool renders every one offscreen to
// <out>/<name>.png and lists them in <out>/index.html. A page task adds its page like this:
//
//     static const Shots::Group overview([] {
//         Shots::add({.name = "overview-idle", .title = "Panoramica, a riposo", .size = {1060, 720},
//                     .view = "OverviewView", .setUp = [](Shots::Fixture& f) { f.model().setRepos(...); }});
//     });
//
// A shot is either a view of the Quillmar module (`view`, over the fixture's real AppModel) or a
// QML snippet (`qml`, see `onGround`). The item named by `target` is hovered, pressed or focused
// first when `action` says so, and must show: the picture must change when it is hidden.
#include <QByteArray>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppModelHarness.h"
#include "ShellHarness.h"

namespace Quick {
class Scene;
}

namespace Shots {

// The one real model of a shot, over the test session's private storage folder and keyring, with
// the desktop stand-ins of the tests, and the application shell over it. Each is made when first
// asked for; the shell's link table is `shellDesktop.links`.
class Fixture {
  public:
    Harness::Desktop desktop;
    // Changes the services the model is made with (the stand-in panels, say); set it before the
    // first `model()`.
    std::function<void(AppServices&)> serve;
    Harness::ShellDesktop shellDesktop;
    AppModel& model();
    AppShell& shell();
    bool hasModel() const { return model_ != nullptr; }
    bool hasShell() const { return shell_ != nullptr; }
    // What a set-up needs until the picture is taken (a server, a remote connected for the shot):
    // let go after the model, last first, so a shot leaves nothing behind for the next.
    std::vector<std::shared_ptr<void>> held;
    ~Fixture();

  private:
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<AppShell> shell_;
};

enum class Action { none, hover, press, focus };

struct Shot {
    std::string name;
    std::string title;
    QSize size{360, 160};
    // A view of the Quillmar module by type name, made with `app` set to the fixture's model.
    QString view;
    // Or QML text whose root fills the window.
    QByteArray qml;
    std::function<void(Fixture&)> setUp;
    // What the user does once the view is up, before the picture: clicks, typing, waiting for an
    // answer. Returns false when the state could not be reached.
    std::function<bool(Quick::Scene&, Fixture&)> play;
    Action action = Action::none;
    QString target = QStringLiteral("subject");
    // How long animations may run before the picture is taken; by default 350 ms after an action
    // and 30 ms without one.
    int settleMs = -1;
};

void add(Shot shot);

// A page's width beside the sidebar, in the window at its smallest and at its first size.
inline constexpr int narrowPage = 980 - 222;
inline constexpr int widePage = 1060 - 222;

// QML for a snippet on the ground gradient: `body` holds one or more items (the one to check named
// "subject"); the root is `root`, with `root.app` the fixture's model when the shot has a set-up,
// and `root.shell` the shell when the set-up made one.
QByteArray onGround(const QByteArray& body);

struct Group {
    explicit Group(void (*define)());
};

}  // namespace Shots
