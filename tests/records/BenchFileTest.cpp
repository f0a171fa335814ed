// The bench's file under the station's feet: a reader that comes and goes between saves loses no
// run the station reported saved, even when the station is killed at once; a file removed, moved
// or replaced while the station has it open is never reported saved into; a file that cannot be
// written is read by velmar-records as it lies, with nothing made beside it, and the station
// says plainly that it cannot save there.
#include "GeneratedRuns.h"
#include "RecordsToolRun.h"
#include "records/RecordConnection.h"
#include "records/RecordStore.h"
#include "records/RecordsSettings.h"
#include "records/StationRecords.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>

#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Root writes whatever the modes say: what must not be written is tried as the nobody user.
constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;
constexpr int CannotDropRoot = 77;

void DropRoot() {
    if (::geteuid() != 0) return;
    if (::setgroups(0, nullptr) != 0 || ::setgid(NoGroup) != 0 || ::setuid(Nobody) != 0)
        ::_exit(CannotDropRoot);
}

Answer Tool(const QStringList& args, bool unprivileged = false) {
    return RunRecordsTool(args, unprivileged ? std::function<void()>(DropRoot) : std::function<void()>());
}

// One byte from fd, or 0 when none came within a minute (a child that died or hangs).
char Receive(int fd) {
    pollfd wait{fd, POLLIN, 0};
    char byte = 0;
    if (::poll(&wait, 1, 60000) != 1 || ::read(fd, &byte, 1) != 1) return 0;
    return byte;
}

// What the function returns, run in a child process without root's rights; nothing when the
// child could not drop them.
std::optional<QString> Unprivileged(const std::function<QString()>& function) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        DropRoot();
        const QByteArray said = function().toUtf8();
        const bool written =
            ::write(pipeFds[1], said.constData(), static_cast<size_t>(said.size())) == said.size();
        ::_exit(written ? 0 : 1);
    }
    ::close(pipeFds[1]);
    QByteArray said;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return QString::fromUtf8(said);
}

QByteArray Digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Kills the process when it goes out of scope, as kill -9 does, and waits for it.
struct TKilledAtEnd {
    pid_t pid;
    ~TKilledAtEnd() {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
};

// Gives a folder its mode for a scope, and 0755 back after it (so that it can be removed).
struct TFolderMode {
    TFolderMode(const QString& folder, mode_t mode) : path(QFile::encodeName(folder)) {
        ok = ::chmod(path.constData(), mode) == 0;
    }
    ~TFolderMode() { ::chmod(path.constData(), 0755); }
    QByteArray path;
    bool ok = false;
};

bool Holds(const QString& path, const QString& runId) {
    TRecordConnection db;
    QString error;
    return db.OpenBenchFile(path, &error) && LoadRun(db.Db(), runId, &error).has_value();
}

class BenchFile : public ::testing::Test {
  protected:
    BenchFile() : previous(QDir::currentPath()) {
        // Open to the nobody user, who reads here as root's stand-in.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                              QFile::ExeOther);
        QDir::setCurrent(dir.path());
        ResetStationRecords();
    }
    ~BenchFile() override {
        ResetStationRecords();
        QDir::setCurrent(previous);
    }

    QString Path(const QString& name = QStringLiteral("records.sqlite")) const { return dir.filePath(name); }
    // The station's records settings: its bench file at path, no server.
    void UseBenchFile(const QString& path) {
        TRecordsSettings settings;
        settings.database = path;
        ASSERT_TRUE(SaveRecordsSettings(settings));
        StationRecords().Reload();
    }

    QTemporaryDir dir;
    QString previous;
    TRunGenerator generator;
};
} // namespace

TEST_F(BenchFile, RunsReportedSavedOutliveAReaderBetweenSavesAndAKill) {
    const std::vector<TRun> runs = generator.Day(QDate(2026, 12, 21), 3);
    TRecordsSettings settings;
    settings.database = Path();
    ASSERT_TRUE(SaveRecordsSettings(settings)); // read by the station when it starts
    int toStation[2], fromStation[2];
    ASSERT_EQ(::pipe(toStation), 0);
    ASSERT_EQ(::pipe(fromStation), 0);
    const pid_t station = ::fork();
    ASSERT_GE(station, 0);
    if (station == 0) {
        // The station: saves a run, tests its file from File, Records..., waits while a reader
        // comes and goes; then the next run. Killed at the end, as by kill -9.
        for (const TRun& run : runs) {
            QString error;
            const char saved = StationRecords().Store(run, &error) ? 'S' : 'F';
            TestBenchFile(Path(), &error);
            if (::write(fromStation[1], &saved, 1) != 1 || Receive(toStation[0]) != 'G') ::_exit(1);
        }
        for (;;)
            ::pause();
    }
    std::vector<QString> saved;
    ::close(toStation[0]);
    ::close(fromStation[1]);
    {
        const TKilledAtEnd killed{station};
        for (const TRun& run : runs) {
            const char said = Receive(fromStation[0]);
            ASSERT_NE(said, 0) << "the station stopped";
            if (said == 'S') saved.push_back(run.id);
            // The reader is the last to close the file while the station has it open.
            const Answer list = Tool({"list", "--db", Path()});
            EXPECT_EQ(list.status, 0) << list.err.toStdString();
            ASSERT_EQ(::write(toStation[1], "G", 1), 1);
        }
    }
    ::close(toStation[1]);
    ::close(fromStation[0]);

    EXPECT_EQ(saved.size(), runs.size()); // nothing stood in the way of a save
    for (const QString& id : saved)
        EXPECT_TRUE(Holds(Path(), id)) << id.toStdString() << " was reported saved";
    const Answer list = Tool({"list", "--db", Path()});
    EXPECT_TRUE(list.out.endsWith(QStringLiteral("%1 runs\n").arg(saved.size()))) << list.out.toStdString();
}

TEST_F(BenchFile, AFileRemovedMovedOrReplacedUnderTheStationIsNeverReportedSaved) {
    const TRun other = generator.Day(QDate(2026, 12, 20), 1).front();
    const struct {
        const char* name;
        std::function<void(const QString& path, const QString& aside)> change;
        bool firstRunAtPath; // the run saved before the change is in the file at the path after
        bool firstRunAside;  // ... and in the file moved aside
        bool otherRunAtPath; // the file that took its place is kept
    } cases[] = {
        {"removed", [](const QString& path, const QString&) { QFile::remove(path); }, false, false, false},
        {"moved aside", [](const QString& path, const QString& aside) { QFile::rename(path, aside); }, false,
         true, false},
        {"replaced by another bench file",
         [&](const QString& path, const QString& aside) {
             {
                 TRecordConnection replacement;
                 QString error;
                 ASSERT_TRUE(replacement.OpenBenchFile(aside, &error)) << error.toStdString();
                 ASSERT_EQ(StoreRun(replacement.Db(), other, false, &error), StoreOutcome::Stored);
             }
             ASSERT_EQ(::rename(QFile::encodeName(aside).constData(), QFile::encodeName(path).constData()),
                       0);
         },
         false, false, true},
        {"its log removed",
         [](const QString& path, const QString&) { QFile::remove(path + QStringLiteral("-wal")); }, true,
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Path(QString::fromLatin1(c.name).replace(' ', '-') + QStringLiteral(".sqlite"));
        const QString aside = path + QStringLiteral(".aside");
        UseBenchFile(path);
        const std::vector<TRun> runs = generator.Day(QDate(2026, 12, 21), 2);
        QString error;
        ASSERT_TRUE(StationRecords().Store(runs[0], &error)) << error.toStdString();
        c.change(path, aside);

        EXPECT_FALSE(StationRecords().Store(runs[1], &error));
        EXPECT_TRUE(error.contains(QStringLiteral("is not saved"))) << error.toStdString();
        // Saved again: into the file at the path now.
        ASSERT_TRUE(StationRecords().Store(runs[1], &error)) << error.toStdString();
        ResetStationRecords();
        EXPECT_TRUE(Holds(path, runs[1].id));
        EXPECT_EQ(Holds(path, runs[0].id), c.firstRunAtPath);
        EXPECT_EQ(Holds(path, other.id), c.otherRunAtPath);
        if (c.firstRunAside) {
            EXPECT_TRUE(Holds(aside, runs[0].id));
            EXPECT_FALSE(Holds(aside, runs[1].id));
        }
    }
}

TEST_F(BenchFile, AFileThatCannotBeWrittenIsReadAsItLiesAndRefusedForSaving) {
    const std::vector<TRun> runs = generator.Day(QDate(2026, 12, 21), 4);
    const TRun late = generator.Day(QDate(2026, 12, 22), 1).front();
    const struct {
        const char* name;
        mode_t file;
        mode_t folder;
        bool stationHoldsIt;     // with a run in its log, not yet in the file
        const char* stationSays; // what the station says when it tries to save there
    } cases[] = {
        {"read-only file in a read-only folder", 0444, 0555, false, "the file is read-only"},
        {"writable file in a read-only folder", 0666, 0555, false, "its folder is read-only"},
        {"read-only file in a writable folder", 0444, 0777, false, "the file is read-only"},
        {"another user's file that a station writes", 0644, 0755, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = Path(QString::fromLatin1(c.name).replace(' ', '-'));
        ASSERT_TRUE(QDir().mkdir(folder));
        const QString path = folder + QStringLiteral("/records.sqlite");
        {
            TRecordConnection db;
            QString error;
            ASSERT_TRUE(db.OpenBenchFile(path, &error)) << error.toStdString();
            for (const TRun& run : runs)
                ASSERT_EQ(StoreRun(db.Db(), run, false, &error), StoreOutcome::Stored);
        }
        TRecordConnection station;
        QString error;
        if (c.stationHoldsIt) {
            ASSERT_TRUE(station.OpenBenchFile(path, &error)) << error.toStdString();
            ASSERT_EQ(StoreRun(station.Db(), late, false, &error), StoreOutcome::Stored);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.file), 0);
        const TFolderMode folderMode(folder, c.folder);
        ASSERT_TRUE(folderMode.ok);
        const QByteArray before = Digest(path);

        const Answer list = Tool({"list", "--db", path}, true);
        if (list.status == CannotDropRoot) GTEST_SKIP() << "cannot run as the nobody user here";
        EXPECT_EQ(list.status, 0) << list.err.toStdString();
        const int expected = static_cast<int>(runs.size()) + (c.stationHoldsIt ? 1 : 0);
        EXPECT_TRUE(list.out.endsWith(QStringLiteral("%1 runs\n").arg(expected))) << list.out.toStdString();
        if (!c.stationHoldsIt) {
            EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));
            EXPECT_FALSE(QFile::exists(path + QStringLiteral("-shm")));
            EXPECT_EQ(Digest(path), before);
        }
        if (c.stationSays) {
            const std::optional<QString> said = Unprivileged([&] {
                QString refused;
                return TestBenchFile(path, &refused) ? QStringLiteral("saved") : refused;
            });
            ASSERT_TRUE(said) << "cannot run as the nobody user here";
            EXPECT_TRUE(said->contains(QStringLiteral("the station cannot save runs there")))
                << said->toStdString();
            EXPECT_TRUE(said->contains(QString::fromLatin1(c.stationSays))) << said->toStdString();
            EXPECT_EQ(Digest(path), before);
        }
        station.Close();
    }
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
