#pragma once
// velmar-line started by a test on 127.0.0.1:0 (a free port it picks and prints), stopped by the
// destructor; and a plain HTTP/1.1 client for it that takes any method and keeps every header.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

struct THttpAnswer {
    int status = 0;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QJsonObject Json() const { return QJsonDocument::fromJson(body).object(); }
};

// One request on a connection of its own ("Connection: close"), read to its end.
inline THttpAnswer HttpRequest(quint16 port, const QByteArray& method, const QByteArray& path,
                               const QByteArray& extraHeaders = {}) {
    THttpAnswer answer;
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(10000)) return answer;
    socket.write(method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                 "\r\nConnection: close\r\n" + extraHeaders +
                 (method == "GET" || method == "HEAD" ? "" : "Content-Length: 0\r\n") + "\r\n");
    QByteArray raw;
    QElapsedTimer waited;
    waited.start();
    qsizetype headEnd = -1;
    qint64 length = -1;
    while (waited.elapsed() < 60000) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(200) &&
            socket.state() != QAbstractSocket::ConnectedState)
            break;
        raw += socket.readAll();
        if (headEnd < 0 && (headEnd = raw.indexOf("\r\n\r\n")) >= 0) {
            const QRegularExpression contentLength(QStringLiteral("\r\ncontent-length:\\s*(\\d+)"),
                                                   QRegularExpression::CaseInsensitiveOption);
            const auto match = contentLength.match(QString::fromLatin1(raw.left(headEnd + 2)));
            if (match.hasMatch()) length = match.captured(1).toLongLong();
        }
        if (headEnd >= 0 && length >= 0 && raw.size() >= headEnd + 4 + length) break;
    }
    raw += socket.readAll();
    if (headEnd < 0) return answer;
    const QList<QByteArray> lines = raw.left(headEnd).split('\n');
    answer.status = lines.value(0).split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            answer.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    answer.body = raw.mid(headEnd + 4);
    if (length >= 0) answer.body.truncate(length);
    return answer;
}

class TLineProcess {
  public:
    // Starts velmar-line with args and --listen 127.0.0.1:0 (and an empty settings file unless
    // the args name one), waiting for the address it prints.
    bool Start(QStringList args) {
        if (!args.contains(QStringLiteral("--config"))) {
            QFile empty(dir.filePath(QStringLiteral("empty.ini")));
            empty.open(QIODevice::WriteOnly);
            args << QStringLiteral("--config") << empty.fileName();
        }
        args << QStringLiteral("--listen") << QStringLiteral("127.0.0.1:0");
        process.start(QStringLiteral(VELMAR_LINE_PATH), args);
        if (!process.waitForStarted(10000)) return false;
        const QRegularExpression listening(
            QStringLiteral("^velmar-line: listening on http://127\\.0\\.0\\.1:(\\d+)/$"));
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            if (!process.canReadLine() && !process.waitForReadyRead(200)) {
                if (process.state() == QProcess::NotRunning) break;
                continue;
            }
            while (process.canReadLine()) {
                const QString line = QString::fromUtf8(process.readLine()).trimmed();
                const auto match = listening.match(line);
                if (match.hasMatch()) {
                    port = static_cast<quint16>(match.captured(1).toUInt());
                    return true;
                }
            }
        }
        error = QString::fromUtf8(process.readAllStandardError());
        return false;
    }
    ~TLineProcess() {
        if (process.state() == QProcess::NotRunning) return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    THttpAnswer Get(const QByteArray& path) const { return HttpRequest(port, "GET", path); }
    QString Url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
    }
    quint16 Port() const { return port; }
    QString Error() const { return error; }

  private:
    QTemporaryDir dir;
    QProcess process;
    quint16 port = 0;
    QString error;
};

// velmar-line run to its end (a call that prints and leaves, or one refused): status, stdout,
// stderr.
struct TLineRun {
    int status = -1;
    QString out;
    QString err;
};
inline TLineRun RunLine(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(VELMAR_LINE_PATH), args);
    TLineRun run;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.status = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
