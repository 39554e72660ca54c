#include "App/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

Clipboard::Clipboard(std::chrono::milliseconds clearAfter, QClipboard* clipboard, QObject* parent)
    : QObject(parent), clipboard_(clipboard ? clipboard : QGuiApplication::clipboard()), clearAfter_(clearAfter) {}

void Clipboard::copySecret(const QString& secret, std::function<void()> expired) {
    auto* data = new QMimeData;
    data->setText(secret);
    data->setData(concealedFormat, QByteArray(concealedValue));
    clipboard_->clear();
    clipboard_->setMimeData(data);
    const uint64_t mine = ++latestCopy_;
    copied_ = secret;
    // Qt has no change count that every platform keeps, and some report our own write late; the
    // contents tell whether anything else was copied since.
    QTimer::singleShot(clearAfter_, this, [this, mine, secret, expired = std::move(expired)] {
        if (latestCopy_ == mine) {
            if (holds(secret)) clipboard_->clear();
            copied_.clear();
        }
        if (expired) expired();
    });
}

void Clipboard::clearNow() {
    if (!copied_.isEmpty() && holds(copied_)) clipboard_->clear();
    copied_.clear();
}

bool Clipboard::holds(const QString& secret) const {
    const QMimeData* now = clipboard_->mimeData();
    return now && now->hasFormat(concealedFormat) && now->text() == secret;
}
