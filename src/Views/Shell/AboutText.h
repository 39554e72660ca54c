#pragma once
// The texts of the About window and of the open-source licences window.
#include <QString>
#include <QStringList>

namespace AboutText {
QString windowTitle();  // "Informazioni su Quillmar"
QString name();         // "Quillmar"
// "Versione 1.2.0", from the build's version.
QString versionLine(const QString& version);
QString credits();  // "Backup cifrati con restic e rclone."
}  // namespace AboutText

namespace LicensesText {
QString windowTitle();  // "Licenze open source"
// The tools whose licences the window shows, in the order of its picker (also their labels).
QStringList names();
// The licence text bundled for `name`, read once per name and kept; "Licenza non trovata." for a
// name that is not bundled or a file that is not valid UTF-8.
QString text(const QString& name);
// The same for the file at `path` itself, read every time.
QString read(const QString& path);
}  // namespace LicensesText
