#pragma once
// A PostgreSQL server of the test's own: a cluster made with initdb in a temporary folder,
// listening only on a Unix socket in that folder, started and stopped with pg_ctl. As root (in
// CI) the server runs as the postgres user, which owns the folder. Stopped by its destructor,
// also when a test fails.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

#include <unistd.h>

class PostgresServer {
  public:
    static constexpr const char* BinDir = "/usr/lib/postgresql/15/bin";

    PostgresServer() : dir(QStringLiteral("/tmp/velmar-pg-XXXXXX")) {
        dir.setAutoRemove(true);
        if (!dir.isValid()) {
            error = "no temporary folder";
            return;
        }
        if (geteuid() == 0 &&
            !Run({QStringLiteral("chown"), QStringLiteral("postgres:postgres"), dir.path()}, false))
            return;
        made = Run(AsServerUser({Bin("initdb"), QStringLiteral("-D"), DataDir(), QStringLiteral("-A"),
                                 QStringLiteral("trust"), QStringLiteral("-U"), QStringLiteral("postgres"),
                                 QStringLiteral("--no-sync"), QStringLiteral("-E"), QStringLiteral("UTF8")}));
    }
    ~PostgresServer() { Stop(); }

    // The server's programs are on this machine (the project's setup installs them).
    static bool Available() { return QFile::exists(Bin("initdb")) && QFile::exists(Bin("pg_ctl")); }
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    bool Start() {
        if (!made) return false;
        running =
            Run(AsServerUser({Bin("pg_ctl"), QStringLiteral("-D"), DataDir(), QStringLiteral("-l"),
                              dir.filePath(QStringLiteral("log")), QStringLiteral("-w"), QStringLiteral("-t"),
                              QStringLiteral("60"), QStringLiteral("-o"),
                              QStringLiteral("-k %1 -c listen_addresses='' -c fsync=off").arg(dir.path()),
                              QStringLiteral("start")}));
        return running;
    }
    // A clean, fast stop; with crash true the server dies at once, as on a power cut, and
    // recovers from its log at the next start.
    bool Stop(bool crash = false) {
        if (!running) return true;
        running = false;
        return Run(AsServerUser({Bin("pg_ctl"), QStringLiteral("-D"), DataDir(), QStringLiteral("-w"),
                                 QStringLiteral("stop"), QStringLiteral("-m"),
                                 crash ? QStringLiteral("immediate") : QStringLiteral("fast")}));
    }

    // The address for TServerAddress: the socket's folder and the cluster's superuser.
    QString Address() const {
        return QStringLiteral("host=%1 dbname=postgres user=postgres").arg(dir.path());
    }
    QString SocketDir() const { return dir.path(); }
    const std::string& Error() const { return error; }

  private:
    QString DataDir() const { return dir.filePath(QStringLiteral("data")); }
    static QString Bin(const char* name) {
        return QString::fromLatin1(BinDir) + QLatin1Char('/') + QLatin1String(name);
    }
    static QStringList AsServerUser(QStringList command) {
        if (geteuid() == 0)
            command = QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"),
                                  QStringLiteral("--")} +
                      command;
        return command;
    }
    bool Run(QStringList command, bool quiet = true) {
        (void)quiet;
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        const QString program = command.takeFirst();
        process.start(program, command);
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            error = (program + QLatin1Char(' ') + command.join(QLatin1Char(' ')) + QStringLiteral(": ") +
                     QString::fromLocal8Bit(process.readAll()))
                        .toStdString();
            return false;
        }
        return true;
    }

    QTemporaryDir dir;
    bool made = false;
    bool running = false;
    std::string error;
};
