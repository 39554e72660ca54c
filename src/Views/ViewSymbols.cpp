/*
 * Maps sections, destinations and notice kinds to fixed symbol names through plain switches that
 * keep no state.
 */
#include "Views/ViewSymbols.h"

namespace ViewSymbols {

QString section(Model::Section section) {
    using S = Model::Section;
    switch (section) {
        case S::overview:
            return QStringLiteral("gauge.with.needle");
        case S::restore:
            return QStringLiteral("clock.arrow.circlepath");
        case S::sources:
            return QStringLiteral("folder");
        case S::destinations:
            return QStringLiteral("externaldrive");
        case S::activity:
            return QStringLiteral("list.bullet.rectangle");
        case S::settings:
            return QStringLiteral("gearshape");
    }
    // Reached only by a value outside the cases above. The switch has no default, so a compiler
    // can warn when a new section lacks a symbol.
    return {};
}

QString destination(DestinationID dest) {
    switch (dest) {
        case DestinationID::local:
            return QStringLiteral("externaldrive");
        case DestinationID::drive:
            return QStringLiteral("cloud");
        case DestinationID::server:
            return QStringLiteral("server.rack");
    }
    // As in section, a value outside the cases yields a null string.
    return {};
}

QString notice(bool warning) {
    return warning ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("checkmark.circle");
}

}  // namespace ViewSymbols
