/*
 * Holds the files the server hands out in one map from name to content and type, filled once by
 * Load and only read afterwards. Page and Static split that map by the .html ending, so a name is
 * served by one of them and refused by the other. Requested names are only keys of the map and are
 * not opened as paths.
 */
#include "line/WebFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// The suffix test is case-sensitive; an ending not listed here goes out as plain bytes.
QByteArray TypeOf(const QString& name) {
    if (name.endsWith(QLatin1String(".html"))) return QByteArrayLiteral("text/html; charset=utf-8");
    if (name.endsWith(QLatin1String(".css"))) return QByteArrayLiteral("text/css; charset=utf-8");
    if (name.endsWith(QLatin1String(".js"))) return QByteArrayLiteral("text/javascript; charset=utf-8");
    if (name.endsWith(QLatin1String(".svg"))) return QByteArrayLiteral("image/svg+xml");
    return QByteArrayLiteral("application/octet-stream");
}
} // namespace

// A failed Load can leave the files read so far in the map, so the caller must stop on false.
bool TWebFiles::Load(const QString& chartJs, QString* error) {
    const QDir web(QStringLiteral(":/web"));
    for (const QString& name : web.entryList(QDir::Files)) {
        QFile file(web.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("the page %1 is missing from the program").arg(name);
            return false;
        }
        files[name] = {TypeOf(name), file.readAll()};
    }
    QFile chart(chartJs);
    if (!QFileInfo(chartJs).isFile() || !chart.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: no Chart.js there, which the yield and failure pages draw with "
                                "(install the package libjs-chart.js, or name the file with --chart-js)")
                     .arg(chartJs);
        return false;
    }
    // Stored under a fixed name whatever the file at chartJs is called, because the type and the
    // lookup both go by this key.
    files[QStringLiteral("chart.js")] = {TypeOf(QStringLiteral("chart.js")), chart.readAll()};
    return true;
}

std::optional<TWebFile> TWebFiles::Page(const QString& name) const {
    if (!name.endsWith(QLatin1String(".html"))) return std::nullopt;
    const auto it = files.find(name);
    if (it == files.end()) return std::nullopt;
    return it->second;
}

std::optional<TWebFile> TWebFiles::Static(const QString& name) const {
    if (name.endsWith(QLatin1String(".html"))) return std::nullopt;
    const auto it = files.find(name);
    if (it == files.end()) return std::nullopt;
    return it->second;
}
