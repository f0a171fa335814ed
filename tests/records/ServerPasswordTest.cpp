// No password in the line server's address: refused however it is written, never written into
// the records settings file (which is the bench's alone to read once it names a server), and one
// written in by hand is shown neither in the settings nor in the station's status line.
#include "GeneratedRuns.h"
#include "records/RecordConnection.h"
#include "records/RecordsSettings.h"
#include "records/StationRecords.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
const QString Secret = QStringLiteral("S3cret-pw");

QByteArray FileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

mode_t ModeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class ServerPassword : public ::testing::Test {
  protected:
    ServerPassword() : previous(QDir::currentPath()) {
        QDir::setCurrent(dir.path());
        ResetStationRecords();
    }
    ~ServerPassword() override {
        ResetStationRecords();
        QDir::setCurrent(previous);
    }
    QString SettingsFile() const { return dir.filePath(QString::fromLatin1(RecordsSettingsFileName)); }

    QTemporaryDir dir;
    QString previous;
};
} // namespace

TEST_F(ServerPassword, AnAddressWithAPasswordIsRefusedHoweverItIsWritten) {
    for (const char* spelt : {
             "sslmode=disable;password=S3cret-pw",
             "host=/run/pg PASSWORD=S3cret-pw",
             "host=/run/pg password = S3cret-pw",
             "host=/run/pg password='S3cret-pw and more'",
             "host=/run/pg\tpassword=S3cret-pw",
             "host=/run/pg sslpassword=S3cret-pw",
             "host= password=S3cret-pw",
             "host=/run/pg user=bench\\ password=S3cret-pw",
             "host=/run/pg application_name='x password=S3cret-pw'",
             "dbname=postgresql://bench:S3cret-pw@db.line/velmar",
             "dbname='host=db.line password=S3cret-pw'",
             "host=/run/pg password",
             "host=/run/pg :S3cret-pw",
         }) {
        SCOPED_TRACE(spelt);
        const QString address = QString::fromLatin1(spelt);
        TServerAddress parsed;
        QString error;
        EXPECT_FALSE(ParseServerAddress(address, &parsed, &error));
        EXPECT_FALSE(error.contains(Secret)) << error.toStdString();
        // What the Records dialog's OK does with it.
        TRecordsSettings settings;
        settings.server = address;
        error.clear();
        EXPECT_FALSE(StationRecords().ChangeSettings(settings, &error));
        EXPECT_FALSE(error.contains(Secret)) << error.toStdString();
        EXPECT_FALSE(FileText(SettingsFile()).contains(Secret.toUtf8()));
    }
}

TEST_F(ServerPassword, AddressesAreReadAsTheServersLibraryReadsThem) {
    const struct {
        const char* written;
        const char* read;
    } cases[] = {
        {"host=/run/pg;dbname=line user = bench", "host=/run/pg dbname=line user=bench"},
        {"HOST=db.line application_name='bench 3' sslmode=require",
         "host=db.line application_name='bench 3' sslmode=require"},
        {"host=db.line passfile=/etc/velmar/pg\\ pass", "host=db.line passfile='/etc/velmar/pg pass'"},
    };
    for (const auto& c : cases) {
        TServerAddress address;
        QString error;
        ASSERT_TRUE(ParseServerAddress(QString::fromLatin1(c.written), &address, &error))
            << error.toStdString();
        EXPECT_EQ(ServerAddressText(address), QString::fromLatin1(c.read)) << c.written;
    }
}

TEST_F(ServerPassword, APasswordWrittenInByHandIsShownNowhere) {
    {
        QSettings file(SettingsFile(), QSettings::IniFormat);
        file.setValue(QStringLiteral("records/database"), dir.filePath(QStringLiteral("bench.sqlite")));
        file.setValue(QStringLiteral("records/server"),
                      QStringLiteral("host=%1 dbname=velmar sslmode=disable;password=%2")
                          .arg(dir.filePath(QStringLiteral("no-server")), Secret));
    }
    StationRecords().Reload();
    EXPECT_FALSE(StationRecords().Settings().server.contains(Secret)) << "shown in the Records dialog";

    TRunGenerator generator;
    QString error;
    ASSERT_TRUE(StationRecords().Store(generator.Day(QDate(2026, 12, 21), 1).front(), &error))
        << error.toStdString();
    const QDeadlineTimer deadline(30000);
    while (!StationRecords().Status().contains(QStringLiteral("wait for the line's server:")) &&
           !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const QString status = StationRecords().Status();
    EXPECT_TRUE(status.contains(QStringLiteral("wait for the line's server:"))) << status.toStdString();
    EXPECT_FALSE(status.contains(Secret)) << status.toStdString();

    // Saved again as the dialog shows it: the password is gone from the file.
    ASSERT_TRUE(SaveRecordsSettings(StationRecords().Settings()));
    EXPECT_FALSE(FileText(SettingsFile()).contains(Secret.toUtf8()));
}

TEST_F(ServerPassword, SettingsThatNameAServerAreTheBenchsAloneToRead) {
    for (const bool existedBefore : {false, true}) {
        QFile::remove(SettingsFile());
        if (existedBefore) {
            ASSERT_TRUE(SaveRecordsSettings(TRecordsSettings{}));
            ASSERT_TRUE(QFile::setPermissions(SettingsFile(), QFile::ReadOwner | QFile::WriteOwner |
                                                                  QFile::ReadGroup | QFile::ReadOther));
        }
        TRecordsSettings settings;
        settings.server =
            QStringLiteral("host=db.line dbname=velmar user=bench3 passfile=/etc/velmar/pgpass");
        ASSERT_TRUE(SaveRecordsSettings(settings));
        EXPECT_EQ(ModeOf(SettingsFile()), 0600u) << (existedBefore ? "rewritten" : "new");
        EXPECT_EQ(LoadRecordsSettings(SettingsFile()).server, settings.server);
    }
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
