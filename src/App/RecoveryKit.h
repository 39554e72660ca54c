#pragma once
// The recovery kit: the sheet of paper (or file) with the repository key and the steps to restore
// on another computer, its file on disk, its print-out and the notice after saving it.
#include <QDate>
#include <QLocale>
#include <QString>

#include "Core/Paths.h"
#include <functional>
#include <optional>
#include <string>

class QPrinter;
class QTextDocument;

namespace RecoveryKit {

inline constexpr const char* proposedFileName = "Kit di recupero Quillmar.txt";
inline constexpr const char* saveMessage = "Scegli una chiavetta o un disco diverso da quello dei backup";

// The 14 lines of the kit joined by line feeds, none after the last. `date` is written in the long
// style of `locale` without the weekday ("18 dicembre 2026").
QString text(const QString& host, const QDate& date, const QString& key, const QLocale& locale);

// Writes `text` as UTF-8 to `path` through a new file in the same folder that is renamed over the
// target, so the target holds the old or the whole new kit. The new file is readable by its owner
// only from its creation on; where the file system has no such modes (a FAT stick) the kit is
// written all the same. Nothing on success, else the system's description of the failure.
std::optional<QString> write(const QString& path, const QString& text);

struct Notice {
    QString text;
    bool warning = false;
    bool operator==(const Notice&) const = default;
};

using VolumeOf = std::function<std::optional<Volume>(const std::string&)>;

// What to tell the user about where the kit now lies: on the backup disk, on this computer's own
// disk, or elsewhere (with its path, the home folder shown as "~"). A volume that cannot be found out
// counts as equal to another such. The backup disk is asked only while `localFolder` exists: a disk
// that is not connected is never "the same disk" as the kit.
Notice savedNotice(const std::string& kitPath, const std::string& localFolder, const std::string& home,
                   const VolumeOf& volumeOf = Paths::volume);
// "Kit non salvato: %@".
Notice failedNotice(const QString& description);

// `path` with the home folder at its start shown as "~"; only a whole leading path component
// counts ("/home/al" never shortens "/home/alice").
std::string abbreviatingHome(const std::string& path, const std::string& home);

// The kit as a print document: a fixed-pitch face of the system (SystemFonts) at 12 points, regular
// weight.
void fill(QTextDocument& document, const QString& text);
// Prints the kit onto `printer`.
void print(const QString& text, QPrinter& printer);

}  // namespace RecoveryKit
