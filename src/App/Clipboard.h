#pragma once
// The clipboard for a secret: marked so that clipboard managers keep no copy, and cleared after a
// while unless something else has been copied meanwhile.
#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>

class QClipboard;

class Clipboard : public QObject {
    Q_OBJECT
  public:
    // The entry by which KDE's and other clipboard managers leave an item unrecorded.
    static constexpr const char* concealedFormat = "x-kde-passwordManagerHint";
    static constexpr const char* concealedValue = "secret";
    static constexpr std::chrono::milliseconds defaultClearAfter{60000};

    // `clipboard` null: the application's own.
    explicit Clipboard(std::chrono::milliseconds clearAfter = defaultClearAfter, QClipboard* clipboard = nullptr,
                       QObject* parent = nullptr);

    // Replaces the clipboard's contents by `secret` as plain text with the concealed mark. After
    // `clearAfter` the clipboard is cleared if it still holds what this copy put there and nothing
    // was copied since, and `expired` is called either way.
    void copySecret(const QString& secret, std::function<void()> expired);
    // Clears the clipboard at once if it still holds the latest secret copied and not yet cleared
    // (the quit does not wait for the timer).
    void clearNow();

  private:
    // Whether the clipboard holds `secret` as this class put it there.
    bool holds(const QString& secret) const;

    QClipboard* clipboard_;
    std::chrono::milliseconds clearAfter_;
    // Stands in for the clipboard's change count: a later copy supersedes an earlier one, and a copy
    // by anyone else replaces the marked contents.
    uint64_t latestCopy_ = 0;
    // The latest secret put there, until it is cleared or its time is up.
    QString copied_;
};
