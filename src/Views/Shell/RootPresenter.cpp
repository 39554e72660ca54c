#include "Views/Shell/RootPresenter.h"

#include <QQmlEngine>
#include <QTimer>

#include <malloc.h>

#include "Core/Text.h"
#include "Views/Shell/RootPages.h"
#include "Views/ViewSymbols.h"

RootPresenter::RootPresenter(QObject* parent)
    : ViewPresenter({&AppModel::sectionChanged, &AppModel::showingRecoveryKitChanged, &AppModel::accessRequestChanged},
                    parent) {
    recompute();
}

QString RootPresenter::recoveryKitSource() const { return RootPages::source(QStringLiteral("RecoveryKitSheet")); }
QString RootPresenter::accessSource() const { return RootPages::source(QStringLiteral("AccessSheet")); }
QString RootPresenter::windowMenuButtonSource() const { return RootPages::source(QStringLiteral("WindowMenuButton")); }
QString RootPresenter::closeLabel() const { return QString::fromStdString(::tr("Chiudi")); }

void RootPresenter::dismiss(RootSheets::Sheet sheet) {
    if (!model() || sheet != sheet_) return;
    if (sheet_ == RootSheets::Sheet::RecoveryKit)
        model()->setShowingRecoveryKit(false);
    else if (sheet_ == RootSheets::Sheet::Access)
        model()->setAccessRequest(std::nullopt);
}

void RootPresenter::recompute() {
    const AppModel* m = model();
    const auto section = m ? m->section() : AppModel::Section::overview;
    section_ = AppModel::rawValue(section);
    watermarkSymbol_ = ViewSymbols::section(section);
    if (page_ != RootPages::page(section)) {
        page_ = RootPages::page(section);
        pageTitle_ = AppModel::title(section);
        pageSource_ = RootPages::source(page_);
    }
    sheet_ = m ? RootSheets::presented(m->showingRecoveryKit(), m->accessRequest()) : RootSheets::Sheet::None;
    accessAction_ = sheet_ == RootSheets::Sheet::Access ? AppModel::rawValue(*m->accessRequest()) : QString();
}

void RootPresenter::pageGone() {
    // The page's items are deleted on the event loop's next turns, and only then is what their
    // script side held garbage: collected before that, it stays until the engine's next collection,
    // whenever that comes. The allocator keeps freed memory for itself unless asked to give it back.
    QTimer::singleShot(300, this, [this] {
        if (QQmlEngine* engine = qmlEngine(this)) engine->collectGarbage();
        ::malloc_trim(0);
    });
}
