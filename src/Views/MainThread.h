#pragma once
// Background work of the views hands its answer back to the main thread, and only while the object
// it answers still exists: the object keeps a shared pointer to itself, the work a weak one.
#include <QCoreApplication>
#include <QMetaObject>

#include <memory>
#include <utility>

template <typename T, typename F>
void onMain(std::weak_ptr<T*> self, F f) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self = std::move(self), f = std::move(f)]() mutable {
            // Locked on the main thread, where the object is destroyed: it cannot go meanwhile.
            if (auto alive = self.lock()) f(**alive);
        },
        Qt::QueuedConnection);
}
