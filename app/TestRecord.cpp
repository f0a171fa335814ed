#include "app/TestRecord.h"

#include "app/ABO_Form.h"
#include "app/StationJig.h"
#include "data/Dat_unit.h"
#include "decoders/ModelKeys.h"
#include "decoders/Rxfunc_unit.h"
#include "outcome/ModelSteps.h"
#include "panels/TAspen_Form.h"
#include "panels/TBirch_Form.h"
#include "panels/TCedar_Form.h"
#include "panels/TLarch_Form.h"
#include "records/CsvLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>

namespace {
constexpr int MaxSerialInFileName = 64;

struct TModelKeys {
    QString name;
    std::span<const int> cells;
    const char* (*keyName)(int);
};

TModelKeys KeysOf(int model) {
    switch (model) {
    case ModelAspen: return {QStringLiteral("Aspen"), ModelKeyCells(model), AspenKeyName};
    case ModelBirch: return {QStringLiteral("Birch"), ModelKeyCells(model), BirchKeyName};
    case ModelCedar: return {QStringLiteral("Cedar"), ModelKeyCells(model), CedarKeyName};
    case ModelLarch: return {QStringLiteral("Larch"), ModelKeyCells(model), LarchKeyName};
    default: return {QString(), {}, nullptr};
    }
}

QString ResultName(int value) {
    switch (value) {
    case 0: return QStringLiteral("untested");
    case 1: return QStringLiteral("pressed");
    case 2: return QStringLiteral("released");
    case 3: return QStringLiteral("state 2");
    default: return QStringLiteral("unknown");
    }
}

QString UnitVersion(TStationJig& jig) {
    if (jig.Rxfunc.IdentityModel == ModelNone || jig.Rxfunc.IdentityModel != jig.Dat.SelectedModel) return {};
    // As the panels show it: the Larch's minor number always in two digits.
    const char* format = jig.Rxfunc.IdentityModel == ModelLarch ? "V%d.%02d" : "V%d.%d";
    return QString::asprintf(format, jig.Rxfunc.IdentityMajor, jig.Rxfunc.IdentityMinor);
}

QString TimeText(const QDateTime& when) {
    return when.toOffsetFromUtc(when.offsetFromUtc()).toString(Qt::ISODate);
}

QStringList KeysNotSeenWorking(const TTestRecord& record) {
    QStringList names;
    for (const TTestRecordKey& key : record.keys)
        if (key.result != QStringLiteral("released")) names << key.name;
    return names;
}

bool WriteWhole(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) return true;
    *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
    file.cancelWriting();
    return false;
}

// The record of the unit under test as the station stands now; the run fills in the rest.
TTestRecord StationRecordNow(TStationJig& jig, const QString& serialNumber, const QDateTime& when) {
    TTestRecord record;
    record.when = when;
    record.serialNumber = serialNumber;
    record.stationVersion = QString::fromLatin1(StationVersion);
    const TModelKeys keys = KeysOf(jig.Dat.SelectedModel);
    record.model = keys.name;
    record.unitVersion = UnitVersion(jig);
    std::vector<int> cells;
    for (int cell : keys.cells)
        if (cell >= 0 && cell < KeyResultCells) cells.push_back(cell);
    std::sort(cells.begin(), cells.end());
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    for (int cell : cells) {
        const char* name = keys.keyName(cell);
        record.keys.push_back(
            {cell, name ? QString::fromLatin1(name).trimmed() : QStringLiteral("Key %1").arg(cell),
             ResultName(jig.Dat.KeyResults[cell])});
        if (jig.Dat.KeyResults[cell] == 2) ++record.keysSeenWorking;
    }
    if (jig.Dat.SelectedModel == ModelLarch && jig.TLarch_Form_Main)
        record.readResult = jig.TLarch_Form_Main->TLarch_Label_ReadResult->text();
    return record;
}
} // namespace

TTestRecord BuildTestRecord(TStationJig& jig, const TRun& run) {
    TTestRecord record = StationRecordNow(jig, run.serialNumber,
                                          run.ended.isValid() ? run.ended : QDateTime::currentDateTime());
    record.run = run;
    record.unitVersion = run.unitVersion;
    record.keysSeenWorking = 0;
    for (TTestRecordKey& key : record.keys) {
        const TRunStep* step = nullptr;
        for (const TRunStep& s : run.steps)
            if (s.kind == StepKind::Key && s.cell == key.code) step = &s;
        if (!step) continue;
        if (step->result == StepResult::Passed)
            key.result = QStringLiteral("released");
        else if (step->result == StepResult::Failed)
            key.result = QStringLiteral("failed");
        else if (key.result == QLatin1String("released"))
            key.result = QStringLiteral("untested"); // released before this run began
        record.keysSeenWorking += step->result == StepResult::Passed;
    }
    record.readResult.clear();
    if (const TRunStep* eeprom = FindStep(run, QString::fromLatin1(EepromStepName)))
        if (eeprom->result != StepResult::Untested)
            record.readResult = QStringLiteral("%1 (%2)").arg(
                QString::fromLatin1(StepResultName(eeprom->result)), eeprom->detail);
    for (const TRunCounter& counter : run.counters)
        if (counter.name == QLatin1String("full_link_resets"))
            record.fullLinkResets = static_cast<uint32_t>(counter.value);
        else if (counter.name == QLatin1String("transfers_lost"))
            record.transfersLost = static_cast<uint32_t>(counter.value);
    return record;
}

namespace {
QJsonObject RunJson(const TRun& run) {
    QJsonArray steps;
    for (const TRunStep& step : run.steps)
        steps.append(QJsonObject{{QStringLiteral("name"), step.name},
                                 {QStringLiteral("kind"), QString::fromLatin1(StepKindName(step.kind))},
                                 {QStringLiteral("result"), QString::fromLatin1(StepResultName(step.result))},
                                 {QStringLiteral("detail"), step.detail},
                                 {QStringLiteral("at"), RunTimeText(step.at)}});
    QJsonObject counters;
    for (const TRunCounter& counter : run.counters)
        counters.insert(counter.name, static_cast<qint64>(counter.value));
    return QJsonObject{{QStringLiteral("run_id"), run.id},
                       {QStringLiteral("verdict"), QString::fromLatin1(VerdictName(VerdictOf(run)))},
                       {QStringLiteral("operator"), run.operatorName},
                       {QStringLiteral("station"), run.station},
                       {QStringLiteral("started"), RunTimeText(run.started)},
                       {QStringLiteral("ended"), RunTimeText(run.ended)},
                       {QStringLiteral("steps"), steps},
                       {QStringLiteral("counters"), counters}};
}
} // namespace

QByteArray TestRecordJson(const TTestRecord& record) {
    QJsonArray keys;
    for (const TTestRecordKey& key : record.keys)
        keys.append(QJsonObject{{QStringLiteral("code"), key.code},
                                {QStringLiteral("name"), key.name},
                                {QStringLiteral("result"), key.result}});
    QJsonObject object{
        {QStringLiteral("recorded"), TimeText(record.when)},
        {QStringLiteral("serial_number"), record.serialNumber},
        {QStringLiteral("station_version"), record.stationVersion},
        {QStringLiteral("model"), record.model},
        {QStringLiteral("unit_version"), record.unitVersion},
        {QStringLiteral("keys"), keys},
        {QStringLiteral("keys_total"), static_cast<int>(record.keys.size())},
        {QStringLiteral("keys_seen_working"), record.keysSeenWorking},
        {QStringLiteral("eeprom_read_back"), record.readResult},
        {QStringLiteral("full_link_resets"), static_cast<qint64>(record.fullLinkResets)},
        {QStringLiteral("transfers_lost"), static_cast<qint64>(record.transfersLost)},
    };
    if (!record.run.id.isEmpty()) object.insert(QStringLiteral("run"), RunJson(record.run));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QByteArray TestRecordCsvHeader() {
    return CsvLine({QStringLiteral("recorded"), QStringLiteral("serial_number"),
                    QStringLiteral("station_version"), QStringLiteral("model"),
                    QStringLiteral("unit_version"), QStringLiteral("keys_seen_working"),
                    QStringLiteral("keys_total"), QStringLiteral("keys_not_seen_working"),
                    QStringLiteral("eeprom_read_back"), QStringLiteral("full_link_resets"),
                    QStringLiteral("record_file")});
}

QByteArray TestRecordCsvLine(const TTestRecord& record, const QString& recordFileName) {
    return CsvLine({TimeText(record.when), record.serialNumber, record.stationVersion, record.model,
                    record.unitVersion, QString::number(record.keysSeenWorking),
                    QString::number(record.keys.size()),
                    KeysNotSeenWorking(record).join(QStringLiteral("; ")), record.readResult,
                    QString::number(record.fullLinkResets), recordFileName});
}

QString TestRecordFileName(const TTestRecord& record) {
    QString serial;
    for (QChar c : record.serialNumber.left(MaxSerialInFileName)) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') ||
                           c == QLatin1Char('_');
        serial += plain ? c : QLatin1Char('_');
    }
    if (serial.isEmpty()) serial = QStringLiteral("unit");
    return QStringLiteral("%1-%2.json").arg(serial, record.when.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

TTestRecordSaved SaveTestRecord(const TTestRecord& record, const QString& folder) {
    TTestRecordSaved saved;
    const QDir dir(folder);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        saved.error = QStringLiteral("%1 is not a folder.").arg(QDir::toNativeSeparators(folder));
        return saved;
    }

    // Never over an earlier record: a second record of the same unit in the same second gets
    // its own name.
    const QString base = TestRecordFileName(record);
    QString name = base;
    for (int n = 2; QFileInfo::exists(dir.filePath(name)); ++n)
        name = base.chopped(5) + QStringLiteral("-%1.json").arg(n);

    const QString csvPath = dir.filePath(QString::fromLatin1(TestRecordCsvFileName));
    QByteArray csv;
    if (QFileInfo::exists(csvPath)) {
        QFile existing(csvPath);
        if (!existing.open(QIODevice::ReadOnly)) {
            saved.error =
                QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(csvPath), existing.errorString());
            return saved;
        }
        csv = existing.readAll();
        if (!csv.isEmpty() && !csv.endsWith('\n')) csv += "\r\n";
    }
    if (csv.isEmpty()) csv = TestRecordCsvHeader();
    csv += TestRecordCsvLine(record, name);

    const QString jsonPath = dir.filePath(name);
    if (!WriteWhole(jsonPath, TestRecordJson(record), &saved.error)) return saved;
    if (!WriteWhole(csvPath, csv, &saved.error)) {
        QFile::remove(jsonPath);
        return saved;
    }
    saved.ok = true;
    saved.jsonPath = jsonPath;
    return saved;
}
