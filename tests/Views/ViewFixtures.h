/*
 * Builders start from a default-constructed struct, set the fields a view's test needs and return
 * it by value, so a test can alter its copy without touching another's. Times hang on one constant
 * instant instead of the machine's clock, which keeps formatted dates and durations the same on
 * every run.
 */
#pragma once
// Small builders shared by the views' tables: a fixed moment in Rome, history records, live statuses.
#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <chrono>
#include <optional>
#include <string>

#include "App/AppModel.h"

namespace ViewFixtures {

using namespace std::chrono;
using namespace std::chrono_literals;

// sys_days counts in UTC, so this is 10:00 UTC and reads as 11:00 in Rome, where summer time has
// not begun on 2 March.
inline const sys_seconds now = sys_days{March / 2 / 2025} + 10h;
inline const QDateTime qnow = Fmt::qDate(now);
inline QTimeZone rome() { return QTimeZone("Europe/Rome"); }
inline QLocale italian() { return QLocale(QLocale::Italian, QLocale::Italy); }

inline RunRecord record(DestinationID dest, Outcome outcome, sys_seconds date,
                        std::optional<std::string> kind = std::nullopt, std::string message = "Completato") {
    // Shared by all callers in the process: ids run id-1, id-2 and so on in call order, so no two
    // records clash.
    static int next = 0;
    RunRecord r;
    r.id = "id-" + std::to_string(++next);
    r.destination = dest;
    r.outcome = outcome;
    r.date = date;
    r.kind = std::move(kind);
    r.message = std::move(message);
    return r;
}

inline RunRecord check(DestinationID dest, Outcome outcome, sys_seconds date, std::string message = "Verificato") {
    return record(dest, outcome, date, "check", std::move(message));
}

inline RunStatus running(DestinationID dest, std::string phase = "Preparazione", int64_t totalFiles = 0) {
    RunStatus s;
    s.pid = 4242;
    s.startedAt = now - 5min;
    s.destination = dest;
    s.phase = std::move(phase);
    s.totalFiles = totalFiles;
    return s;
}

// Settings with the given destinations switched on and the kit confirmed unless told otherwise.
inline AppConfig config(bool local, bool drive, bool server, bool keySaved = true) {
    AppConfig c;
    c.localEnabled = local;
    c.driveEnabled = drive;
    c.serverEnabled = server;
    c.keySaved = keySaved;
    return c;
}

}  // namespace ViewFixtures
