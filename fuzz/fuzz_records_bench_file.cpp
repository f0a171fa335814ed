// A damaged bench file, opened as velmar-records opens one it may not write (read-only, through
// the station's own open path) and read by every query of the line: the open refuses it in
// words or the queries answer, each in words when it fails, and nothing crashes or hangs. What
// they answer holds together: runs, passes and first runs in order, at most three most failed
// steps, most failed first, each run loaded under its own id, the JSON export a whole array of
// the runs listed and the CSV export whole lines under its header.
//
// The input is a flags byte, then either the whole file (flag 0x01) or changes to a real bench
// file of a few runs: offset (2 bytes, big-endian, taken modulo the file's size), length (1 byte)
// and the bytes written there. Flags: 0x02 an empty log and log index beside the file (a station
// has it open), 0x04 file and folder writable (the tool may bring the file forward), 0x18 the
// filter (none, a day, a serial number and model, a verdict and station).
#include "GeneratedRuns.h"
#include "RecordsFuzzing.h"
#include "records/RecordConnection.h"
#include "records/RecordQueries.h"
#include "records/RecordStore.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
QString Folder;
QByteArray Template;
std::vector<TRun> Runs;

QString BenchPath() {
    return Folder + QStringLiteral("/bench.sqlite");
}

// As root, a file's mode binds only without these two capabilities: taken out of the effective
// set, a read-only file or folder is one here as it is for the station's user on a bench.
void HonourFileModes() {
    if (::geteuid() != 0) return;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2] = {};
    if (::syscall(SYS_capget, &header, caps) != 0) return;
    caps[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    ::syscall(SYS_capset, &header, caps);
}

// A bench file as the station writes one, with pages of 512 bytes so that a change lands in
// some structure of it more often than in free space: two units' runs and one run without steps.
QByteArray MakeTemplate() {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("template"));
        db.setDatabaseName(BenchPath());
        if (!db.open()) return {};
        QSqlQuery query(db);
        query.exec(QStringLiteral("PRAGMA page_size = 512"));
        query.exec(QStringLiteral("CREATE TABLE t (x)"));
        query.exec(QStringLiteral("DROP TABLE t"));
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("template"));
    TRunGenerator generator(7);
    Runs = generator.Day(QDate(2026, 12, 22), 2);
    TRun bare = generator.One(ModelAspen, QStringLiteral("A261222-00099"),
                              QDateTime(QDate(2026, 12, 22), QTime(9, 0), QTimeZone(-12600)), 0);
    bare.steps.clear();
    bare.unitVersion.clear();
    Runs.push_back(bare);
    {
        TRecordConnection db;
        QString error;
        if (!db.OpenBenchFile(BenchPath(), &error)) return {};
        for (const TRun& run : Runs)
            if (StoreRun(db.Db(), run, true, &error) != StoreOutcome::Stored) return {};
    }
    QFile file(BenchPath());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void Clear() {
    ::chmod(QFile::encodeName(Folder).constData(), 0700);
    for (const QString& name : QDir(Folder).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(Folder + QLatin1Char('/') + name);
}

QByteArray FileFrom(const uint8_t* data, size_t size, bool whole) {
    if (whole) return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QByteArray file = Template;
    for (size_t i = 0; i + 3 <= size;) {
        const qsizetype at = ((data[i] << 8) | data[i + 1]) % file.size();
        const size_t length = std::min<size_t>(data[i + 2], size - i - 3);
        i += 3;
        for (size_t k = 0; k < length && at + static_cast<qsizetype>(k) < file.size(); ++k)
            file[at + static_cast<qsizetype>(k)] = static_cast<char>(data[i + k]);
        i += length;
    }
    return file;
}

TRunFilter FilterOf(int which) {
    TRunFilter filter;
    const TRun& run = Runs.front();
    switch (which) {
    case 1: filter.fromDay = filter.toDay = QStringLiteral("2026-12-22"); break;
    case 2:
        filter.serialNumber = run.serialNumber;
        filter.model = run.model;
        break;
    case 3:
        filter.verdict = QStringLiteral("FAIL");
        filter.station = run.station;
        break;
    default: break;
    }
    return filter;
}

void Read(TRecordConnection& db, const TRunFilter& filter) {
    QString error;
    const auto runs = ListRuns(db.Db(), filter, &error);
    CHECK(runs || !error.isEmpty());

    error.clear();
    if (const auto yield = YieldOf(db.Db(), filter, &error)) {
        for (const TYieldRow& row : *yield) {
            CHECK(row.passed >= 0 && row.passed <= row.runs);
            CHECK(row.firstRunsPassed >= 0 && row.firstRunsPassed <= row.firstRuns &&
                  row.firstRuns <= row.runs);
            CHECK(row.mostFailed.size() <= static_cast<size_t>(MostFailedSteps));
            for (size_t i = 1; i < row.mostFailed.size(); ++i)
                CHECK(row.mostFailed[i - 1].count >= row.mostFailed[i].count);
        }
    } else {
        CHECK(!error.isEmpty());
    }

    if (runs) {
        for (size_t i = 0; i < runs->size() && i < 8; ++i) {
            error.clear();
            const std::optional<TRun> run = LoadRun(db.Db(), (*runs)[i].runId, &error);
            CHECK(run ? run->id == (*runs)[i].runId : !error.isEmpty());
        }
    }

    QBuffer json;
    json.open(QIODevice::WriteOnly);
    error.clear();
    if (ExportRuns(db.Db(), filter, ExportFormat::Json, json, &error)) {
        QJsonParseError parsed;
        const QJsonDocument document = QJsonDocument::fromJson(json.data(), &parsed);
        CHECK(parsed.error == QJsonParseError::NoError && document.isArray());
        // Read with the same filter from the same file, they name the same runs in the same order
        // (both read the runs' table itself, in the same order).
        if (runs && static_cast<size_t>(document.array().size()) == runs->size())
            for (qsizetype i = 0; i < document.array().size(); ++i)
                CHECK(document.array()[i].toObject().value(QStringLiteral("run_id")).toString() ==
                      (*runs)[static_cast<size_t>(i)].runId);
    } else {
        CHECK(!error.isEmpty());
    }

    QBuffer csv;
    csv.open(QIODevice::WriteOnly);
    error.clear();
    if (ExportRuns(db.Db(), filter, ExportFormat::Csv, csv, &error))
        CHECK(csv.data().startsWith("run_id,serial_number,") && csv.data().endsWith("\r\n"));
    else
        CHECK(!error.isEmpty());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    HonourFileModes();
    QByteArray folder = ScratchFolder() + "/velmar-fuzz-bench-XXXXXX";
    if (!::mkdtemp(folder.data())) std::abort();
    Folder = QString::fromLocal8Bit(folder);
    Template = MakeTemplate();
    if (Template.isEmpty()) {
        std::fprintf(stderr, "no bench file to start from in %s\n", folder.constData());
        std::abort();
    }
    Clear();
    std::atexit([] {
        Clear();
        QDir().rmdir(Folder);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t flags = data[0];
    const bool writable = flags & 0x04;
    {
        QFile file(BenchPath());
        if (!file.open(QIODevice::WriteOnly)) std::abort();
        file.write(FileFrom(data + 1, size - 1, flags & 0x01));
    }
    // A station that has the file open keeps its log and the log's index beside it, in a folder
    // it writes; the file itself may still be one the tool cannot write.
    const bool stationHasIt = flags & 0x02;
    if (stationHasIt)
        for (const char* suffix : {"-wal", "-shm"})
            QFile(BenchPath() + QLatin1String(suffix)).open(QIODevice::WriteOnly);
    if (!writable) {
        ::chmod(QFile::encodeName(BenchPath()).constData(), 0444);
        if (!stationHasIt) ::chmod(QFile::encodeName(Folder).constData(), 0555);
    }
    {
        TRecordConnection db;
        QString error;
        if (db.OpenBenchFile(BenchPath(), &error, BenchFileUse::Reading))
            Read(db, FilterOf((flags >> 3) & 3));
        else
            CHECK(!error.isEmpty());
    }
    // Read-only, nothing was made beside the file.
    if (!writable) CHECK(QDir(Folder).entryList(QDir::Files | QDir::Hidden).size() == (stationHasIt ? 3 : 1));
    Clear();
    return 0;
}
