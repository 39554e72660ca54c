#pragma once
// What assistive tools are told of a text input that masks what is typed (the kit's secret
// `Field`, any TextInput not in the normal echo mode). Qt's own accessible object for a text input
// hands out its text whatever the echo mode, and text events carry it to the accessibility bus;
// this one reads as a password field under its accessible name and publishes no text at all (the
// bus forwards a text event only for an object that publishes text, so the events are dropped
// too). A field that is masked after its first accessible object was made gets this one from
// then on.
#include <QObject>

namespace MaskedFieldAccessible {
// Puts the accessible object in front of Qt's for masked inputs; once per process is enough, and
// more calls do nothing.
void install();
}  // namespace MaskedFieldAccessible

namespace MaskedFieldAccessibleDetail {
// Forgets the accessible object made for its parent input when the echo mode changes, so the next
// query makes the one that fits the new mode.
class EchoModeWatch : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
  public slots:
    void echoModeChanged();
};
}  // namespace MaskedFieldAccessibleDetail
