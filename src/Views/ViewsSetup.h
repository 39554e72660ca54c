#pragma once
// Prepares a QML engine for the application's views: the kit, the Quillmar module's types and the
// file-type pictures of the restore browser (`image://fileicon/...`).
//
// The views reach the one AppModel in one way only: the root item of every loaded view declares
// `required property AppModel app`, and whoever loads it sets that property before the view is
// made (`QQmlApplicationEngine::setInitialProperties`, `QQuickView::setInitialProperties`, or
// `QQmlComponent::createWithInitialProperties`). Views hand it on to the pages and sheets they
// place the same way (`SourcesView { app: root.app }`). Nothing is put in a context or a global.
class QQmlEngine;

namespace ViewsSetup {
void prepare(QQmlEngine& engine);
}
