/*
 * Supplies the texts of the About and licences windows. A licence is looked up by name in text,
 * which accepts just the entries of names, reads the file through read and caches the result.
 */
#include "Views/Shell/AboutText.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>

#include "App/ToQString.h"
#include "Core/Text.h"

namespace AboutText {
QString windowTitle() { return toQString(::tr("Informazioni su Quillmar")); }
QString name() { return QStringLiteral("Quillmar"); }
QString versionLine(const QString& version) { return toQString(::tr("Versione %@", version.toStdString())); }
QString credits() { return toQString(::tr("Backup cifrati con restic e rclone.")); }
}  // namespace AboutText

namespace LicensesText {

QString windowTitle() { return toQString(::tr("Licenze open source")); }

QStringList names() { return {QStringLiteral("restic"), QStringLiteral("rclone")}; }

QString read(const QString& path) {
    const QString missing = toQString(::tr("Licenza non trovata."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return missing;
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Naming QString here matters: the decoder returns a lazy result, and hasError means something
    // only once the conversion has run. Stateless makes a sequence cut off at the end of the file
    // count as an error.
    const QString text = decode(file.readAll());
    return decode.hasError() ? missing : text;
}

QString text(const QString& name) {
    // Only the bundled names: the name never picks an arbitrary file.
    if (!names().contains(name)) return toQString(::tr("Licenza non trovata."));
    static QHash<QString, QString> cache;
    auto it = cache.find(name);
    // A failed read is cached too, so its message stays until the program ends.
    if (it == cache.end()) it = cache.insert(name, read(QStringLiteral(":/quillmar/licenses/%1.txt").arg(name)));
    return *it;
}

}  // namespace LicensesText
