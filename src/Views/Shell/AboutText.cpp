#include "Views/Shell/AboutText.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>

#include "Core/Text.h"

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

namespace AboutText {
QString windowTitle() { return q(::tr("Informazioni su Quillmar")); }
QString name() { return QStringLiteral("Quillmar"); }
QString versionLine(const QString& version) { return q(::tr("Versione %@", version.toStdString())); }
QString credits() { return q(::tr("Backup cifrati con restic e rclone.")); }
}  // namespace AboutText

namespace LicensesText {

QString windowTitle() { return q(::tr("Licenze open source")); }

QStringList names() { return {QStringLiteral("restic"), QStringLiteral("rclone")}; }

QString read(const QString& path) {
    const QString missing = q(::tr("Licenza non trovata."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return missing;
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decode(file.readAll());
    return decode.hasError() ? missing : text;
}

QString text(const QString& name) {
    // Only the bundled names: the name never picks an arbitrary file.
    if (!names().contains(name)) return q(::tr("Licenza non trovata."));
    static QHash<QString, QString> cache;
    auto it = cache.find(name);
    if (it == cache.end()) it = cache.insert(name, read(QStringLiteral(":/quillmar/licenses/%1.txt").arg(name)));
    return *it;
}

}  // namespace LicensesText
