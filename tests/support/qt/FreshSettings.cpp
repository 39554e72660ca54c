// Qt keeps the settings folder it first found for the rest of the process: as each test starts, its
// own configuration folder becomes the settings folder, as in a process started for that test alone.
#include <QSettings>

#include "TestSupport.h"

namespace {
const bool followsEveryTest = [] {
    TestSupport::atEveryTestStart([] {
        const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
        for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, config);
    });
    return true;
}();
}  // namespace
