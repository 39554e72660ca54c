#pragma once
// Qt's own checks of the item model rules (rows, indexes, the signals around every change) over a
// model of the views, each broken rule a failure of the running test.
#include <QAbstractItemModel>
#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

namespace ModelChecks {

// The checks follow `model` from now on, for as long as it lives.
inline void watch(QAbstractItemModel* model) {
    // The tester reports in the qt.modeltest category; those reports become failures, the rest go
    // on to the handler that was there before.
    static const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (context.category && QByteArrayView(context.category) == "qt.modeltest")
                ADD_FAILURE() << "the model breaks a rule: " << message.toStdString();
            else if (previous)
                previous(type, context, message);
        });
    new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::Warning, model);
}

}  // namespace ModelChecks
