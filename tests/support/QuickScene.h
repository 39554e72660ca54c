#pragma once
// One Qt Quick window under the offscreen platform with the software renderer, for behaviour tests
// and the screenshot tool: load a kit snippet or an application view (over a real AppModel), find
// items by objectName, and click, hover, press or type on them as a user would.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "App/AppModel.h"
#include "Views/ViewsSetup.h"

namespace Quick {

// The application object and the renderer every scene uses, made once per process.
inline void ensureApplication() {
    static bool ready = [] {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "quick_scene";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);  // kept for the whole process
        }
        return true;
    }();
    (void)ready;
}

// Runs the event loop until `condition` holds (animations advance meanwhile); the bound only keeps a
// broken test from hanging, so it is far above what a loaded machine or an unoptimised build needs.
inline bool until(const std::function<bool()>& condition, std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    return QTest::qWaitFor(condition, static_cast<int>(bound.count()));
}

// Delivers what is queued already (posted events, deletions put off), without letting time pass:
// before a check that something did not happen.
inline void flush() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Every layout of every window placed what it holds now, as the next frame would before it is drawn:
// no time passes.
inline void polish(QQuickItem* item) {
    item->ensurePolished();
    for (QQuickItem* child : item->childItems()) polish(child);
}
inline void layOut() {
    for (int round = 0; round < 3; ++round) {
        flush();
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (auto* quick = qobject_cast<QQuickWindow*>(window)) polish(quick->contentItem());
    }
}

// Shown and done coming in: it and every item around it visible, opaque and at full scale, so that a
// click lands where it is drawn.
inline bool fullyShown(const QQuickItem* item) {
    for (const QQuickItem* at = item; at; at = at->parentItem())
        if (!at->isVisible() || at->opacity() != 1 || at->scale() != 1) return false;
    return item != nullptr;
}

// Runs the event loop for `ms` milliseconds (animations advance meanwhile).
inline void settle(int ms = 50) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

class Scene {
  public:
    explicit Scene(QSize size = {480, 320}) {
        ensureApplication();
        engine_ = std::make_unique<QQmlEngine>();
        ViewsSetup::prepare(*engine_);
        ownWindow_ = std::make_unique<QQuickWindow>();
        window_ = ownWindow_.get();
        window_->setColor(QColor(0x10, 0x3a, 0x3f));
        window_->resize(size);
        window_->show();
        if (!QTest::qWaitForWindowExposed(window_)) throw std::runtime_error("the scene's window never showed");
    }
    // A window someone else made and keeps, the application's own say: found in and clicked on, but
    // never loaded into (no engine of the scene's own).
    explicit Scene(QQuickWindow& window) : window_(&window) {}
    ~Scene() {
        delete root_;
        ownWindow_.reset();
        engine_.reset();
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // QML text with its own imports; its root item fills the window. Errors throw with their text.
    QQuickItem* load(const QByteArray& qml, const QVariantMap& properties = {}) {
        QQmlComponent component(engine_.get());
        component.setData(qml, QUrl(QStringLiteral("qrc:/scene/Scene.qml")));
        return create(component, properties);
    }
    // A view of the application's module (`OverviewView`) over `app`, filling the window.
    QQuickItem* loadView(const QString& type, AppModel* app, QVariantMap properties = {}) {
        properties.insert(QStringLiteral("app"), QVariant::fromValue(app));
        return load(QByteArray("import Quillmar\n") + type.toUtf8() + " {}\n", properties);
    }

    QQuickWindow& window() { return *window_; }
    QQmlEngine& engine() { return *engine_; }
    QQuickItem* root() const { return root_; }

    // The item named `name` under the root (the root itself when it has that name), else in a popup
    // the root put up over the window; throws when none.
    QQuickItem* find(const QString& name) const {
        if (QQuickItem* item = root_ ? findIn(root_, name) : nullptr) return item;
        if (QQuickItem* item = root_ || !ownWindow_ ? findIn(window_->contentItem(), name) : nullptr) return item;
        throw std::runtime_error("no item named " + name.toStdString());
    }
    // Through the visual tree, where a repeater's items live, and through the object tree.
    static QQuickItem* findIn(QQuickItem* item, const QString& name) {
        if (item->objectName() == name) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = findIn(child, name)) return found;
        return item->findChild<QQuickItem*>(name);
    }
    // The shown item named `name` anywhere in the window, sheets included; nothing when none shows.
    // A list keeps the rows it may reuse, hidden, under their old names: those do not count.
    QQuickItem* shown(const QString& name) const { return shownIn(window_->contentItem(), name); }
    QQuickItem* findShown(const QString& name) const {
        if (QQuickItem* item = shown(name)) return item;
        throw std::runtime_error("no item named " + name.toStdString() + " shows");
    }
    static QQuickItem* shownIn(QQuickItem* item, const QString& name) {
        if (!item->isVisible()) return nullptr;
        if (item->objectName() == name) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = shownIn(child, name)) return found;
        return nullptr;
    }
    // Every layout of the window placed what it holds now (layOut).
    void layOut() { Quick::layOut(); }
    QPoint centreOf(QQuickItem* item, QPointF at = {-1, -1}) const {
        const QPointF local = at.x() < 0 ? QPointF(item->width() / 2, item->height() / 2) : at;
        return item->mapToScene(local).toPoint();
    }

    void click(QQuickItem* item, QPointF at = {-1, -1}) {
        QTest::mouseClick(window_, Qt::LeftButton, {}, centreOf(item, at));
        settle(10);
    }
    void hover(QQuickItem* item, QPointF at = {-1, -1}) {
        // From a point beside the target: a move to where the pointer already is may not be sent.
        QTest::mouseMove(window_, centreOf(item, at) + QPoint(1, 1));
        QTest::mouseMove(window_, centreOf(item, at));
        settle(10);
    }
    void press(QQuickItem* item, QPointF at = {-1, -1}) {
        QTest::mousePress(window_, Qt::LeftButton, {}, centreOf(item, at));
        settle(10);
    }
    // Moves the pointer with the left button held, after `press`.
    void dragTo(QQuickItem* item, QPointF at) {
        const QPointF pos = item->mapToScene(at);
        QMouseEvent move(QEvent::MouseMove, pos, window_->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window_, &move);
        settle(10);
    }
    void release(QQuickItem* item, QPointF at = {-1, -1}) {
        const QPointF pos = at.x() < 0 ? QPointF(centreOf(item)) : item->mapToScene(at);
        QMouseEvent up(QEvent::MouseButtonRelease, pos, window_->mapToGlobal(pos), Qt::LeftButton, Qt::NoButton, {});
        QCoreApplication::sendEvent(window_, &up);
        settle(10);
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window_, key, modifiers);
        settle(10);
    }
    // Typed one key after the other into what has the keyboard.
    void type(const std::string& keys) {
        for (char c : keys) QTest::keyClick(window_, c);
        settle(10);
    }
    // Moves the keyboard focus as Tab does.
    void tab() { key(Qt::Key_Tab); }

    QImage grab() { return window_->grabWindow(); }

  private:
    QQuickItem* create(QQmlComponent& component, const QVariantMap& properties) {
        if (component.isError()) throw std::runtime_error(component.errorString().toStdString());
        delete root_;
        QObject* object = component.createWithInitialProperties(properties);
        if (!object) throw std::runtime_error(component.errorString().toStdString());
        root_ = qobject_cast<QQuickItem*>(object);
        if (!root_) {
            delete object;
            throw std::runtime_error("the scene's root is not an item");
        }
        root_->setParentItem(window_->contentItem());
        root_->setSize(window_->size());
        QObject::connect(window_, &QWindow::widthChanged, root_, [this] { root_->setWidth(window_->width()); });
        QObject::connect(window_, &QWindow::heightChanged, root_, [this] { root_->setHeight(window_->height()); });
        settle(20);
        return root_;
    }

    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<QQuickWindow> ownWindow_;
    QQuickWindow* window_ = nullptr;
    QQuickItem* root_ = nullptr;
};

}  // namespace Quick
