// File, Save Test Record...: the JSON file per unit and the CSV line, the remembered folder, and
// a folder that cannot take the record.
#include "app/TestRecord.h"
#include "RecordSupport.h"
#include "StationFixture.h"
#include "app/MainForm.h"
#include "app/RecordFolder.h"
#include "app/SaveTestRecord.h"
#include "outcome/RunSession.h"
#include "panels/TCedar_Form.h"
#include "panels/TLarch_Form.h"
#include "records/RecordConnection.h"
#include "records/RecordStore.h"
#include "records/RecordsSettings.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>

#include <unistd.h>

namespace {
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject ReadJson(const QString& path) {
    return QJsonDocument::fromJson(ReadFile(path)).object();
}

// The result of each key by its code.
std::map<int, QString> Results(const QJsonObject& record) {
    std::map<int, QString> results;
    for (const QJsonValue& key : record.value("keys").toArray())
        results[key.toObject().value("code").toInt()] = key.toObject().value("result").toString();
    return results;
}

class TestRecordTest : public StationTest {
  protected:
    TestRecordTest() {
        folder = dir.Path("records");
        QDir().mkpath(folder);
        jig.Prompts = {[this](QWidget*) -> std::optional<QString> {
                           ++serialAsked;
                           return serial;
                       },
                       [this](QWidget*, const QString&) {
                           ++folderAsked;
                           return folder;
                       },
                       [this](QWidget*, const QString&) {
                           ++incompleteAsked;
                           return saveIncomplete;
                       },
                       [this](QWidget*, const QString& question) {
                           unsavedQuestions << question;
                           return unsavedChoice;
                       }};
    }
    ~TestRecordTest() override { jig.Prompts = {}; }

    void Save() { jig.MF_Form_MainForm->SaveTestRecord1->trigger(); }

    QStringList RecordFiles() const { return QDir(folder).entryList({"*.json"}, QDir::Files, QDir::Name); }
    QString Csv() const { return QString::fromUtf8(ReadFile(QDir(folder).filePath(TestRecordCsvFileName))); }

    // The run as the bench's records database holds it.
    std::optional<TRun> StoredRun(const QString& runId) {
        TRecordConnection db;
        QString error;
        if (!db.OpenBenchFile(dir.Path(DefaultRecordsDatabase), &error)) return std::nullopt;
        return LoadRun(db.Db(), runId, &error);
    }

    QString folder;
    std::optional<QString> serial = QStringLiteral("SN-0042");
    int serialAsked = 0;
    int folderAsked = 0;
    int incompleteAsked = 0;
    bool saveIncomplete = true;
    QStringList unsavedQuestions;
    UnsavedRunChoice unsavedChoice = UnsavedRunChoice::Cancel;
};
} // namespace

TEST_F(TestRecordTest, LarchRecordHoldsWhatTheStationShows) {
    jig.ComLvl1.Stats.FullLinkResets = 3; // Start and two earlier units
    Identity(jig, 3, 2, 3);
    PressAndRelease(jig, RxLarchKeyReport, {5, 13});
    LarchKey(jig, 14, 0); // held
    jig.TLarch_Form_Main->TLarch_Btn_Write->click();
    jig.TLarch_Form_Main->TLarch_Btn_Read->click();
    ReadResult(jig, "OK");
    jig.ComLvl1.Stats.FullLinkResets += 2;
    jig.ComLvl1.Stats.TransfersLost += 1;

    Save();

    ASSERT_EQ(RecordFiles().size(), 1);
    const QString file = RecordFiles().front();
    EXPECT_TRUE(file.startsWith("SN-0042-")) << file.toStdString();
    const QJsonObject record = ReadJson(QDir(folder).filePath(file));
    EXPECT_EQ(record.value("serial_number").toString(), "SN-0042");
    EXPECT_EQ(record.value("model").toString(), "Larch");
    EXPECT_EQ(record.value("unit_version").toString(), "V2.03");
    EXPECT_EQ(record.value("station_version").toString(), VELMAR_TEST_VERSION);
    EXPECT_EQ(record.value("eeprom_read_back").toString(), "passed (read back \"OK\")");
    EXPECT_EQ(record.value("full_link_resets").toInt(), 2);
    EXPECT_EQ(record.value("transfers_lost").toInt(), 1);
    EXPECT_EQ(record.value("keys_total").toInt(), 27);
    EXPECT_EQ(record.value("keys_seen_working").toInt(), 2);
    EXPECT_TRUE(QDateTime::fromString(record.value("recorded").toString(), Qt::ISODate).isValid());

    const std::map<int, QString> results = Results(record);
    EXPECT_EQ(results.size(), 27u);
    EXPECT_EQ(results.at(5), "released");
    EXPECT_EQ(results.at(13), "released");
    EXPECT_EQ(results.at(14), "pressed");
    EXPECT_EQ(results.at(26), "untested");
    // Names as the panel echoes them, without their padding.
    const QJsonArray keys = record.value("keys").toArray();
    EXPECT_EQ(keys.at(21).toObject().value("name").toString(), "Key PTT");

    const QStringList csv = Csv().split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(csv.size(), 2);
    EXPECT_TRUE(csv[0].startsWith("recorded,serial_number,"));
    EXPECT_TRUE(csv[1].contains(",SN-0042," VELMAR_TEST_VERSION ",Larch,V2.03,2,27,"))
        << csv[1].toStdString();
    EXPECT_TRUE(csv[1].endsWith(",\"passed (read back \"\"OK\"\")\",2," + file)) << csv[1].toStdString();
    EXPECT_TRUE(jig.MF_Form_MainForm->MF_StatusBar->currentMessage().contains(file));
    EXPECT_TRUE(boxes.empty());

    // The run beside it, and the same run in the bench's database.
    const QJsonObject run = record.value("run").toObject();
    EXPECT_EQ(run.value("verdict").toString(), "INCOMPLETE");
    EXPECT_EQ(incompleteAsked, 1);
    const std::optional<TRun> stored = StoredRun(run.value("run_id").toString());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->serialNumber, "SN-0042");
    EXPECT_EQ(stored->unitVersion, "V2.03");
    std::map<QString, StepResult> steps;
    for (const TRunStep& step : stored->steps)
        steps[step.name] = step.result;
    EXPECT_EQ(steps.at("EEPROM"), StepResult::Passed);
    EXPECT_EQ(steps.at(keys.at(5).toObject().value("name").toString()), StepResult::Passed);
    EXPECT_EQ(steps.at(keys.at(14).toObject().value("name").toString()), StepResult::Untested);
    EXPECT_EQ(stored->counters.front().name, "dropped_bad_byte_after_dle");
    EXPECT_TRUE(stored->ended.isValid());
}

TEST_F(TestRecordTest, AspenRecordHasItsSixKeysAndNoVersionOrReadBack) {
    jig.MF_Form_MainForm->MF_SpeedBtn_Aspen->click();
    AspenKey(jig, 2, true); // push-to-talk, cell 21
    AspenKey(jig, 2, false);
    AspenKey(jig, 5, true); // cradle, cell 22, still down
    serial = QStringLiteral("AS-77");

    Save();

    ASSERT_EQ(RecordFiles().size(), 1);
    EXPECT_TRUE(RecordFiles().front().startsWith("AS-77-"));
    const QJsonObject record = ReadJson(QDir(folder).filePath(RecordFiles().front()));
    EXPECT_EQ(record.value("model").toString(), "Aspen");
    EXPECT_EQ(record.value("unit_version").toString(), "");
    EXPECT_EQ(record.value("eeprom_read_back").toString(), "");
    const std::map<int, QString> expected = {{11, "untested"}, {19, "untested"}, {20, "untested"},
                                             {21, "released"}, {22, "pressed"},  {26, "untested"}};
    EXPECT_EQ(Results(record), expected);
    QStringList names;
    for (const QJsonValue& key : record.value("keys").toArray())
        names << key.toObject().value("name").toString();
    EXPECT_EQ(names.join(','), "Select,Up,Down,PTT,Cradle,On/Off");
    EXPECT_TRUE(Csv().contains(",Aspen,,1,6,Select; Up; Down; Cradle; On/Off,,0,"));
}

TEST_F(TestRecordTest, FolderIsAskedOnceAndEveryUnitAddsAFileAndALine) {
    Identity(jig, 2, 1, 5);
    Save();
    Save();                 // the same run again within the same second gets a file of its own
    Identity(jig, 2, 1, 5); // the next unit: its serial number is asked afresh
    serial = std::nullopt;  // cancelled: nothing written
    Save();

    EXPECT_EQ(serialAsked, 2);
    EXPECT_EQ(folderAsked, 1);
    EXPECT_EQ(RememberedRecordFolder(), folder);
    EXPECT_EQ(RecordFiles().size(), 2);
    EXPECT_EQ(Csv().count("\r\n"), 3);
    EXPECT_EQ(ReadJson(QDir(folder).filePath(RecordFiles().front())).value("unit_version").toString(),
              "V1.5");
    // The settings file is the station's own and stays as it was.
    EXPECT_FALSE(QFile::exists(SettingsFileName));
}

TEST_F(TestRecordTest, FolderThatCannotTakeTheRecordGetsAMessageAndNothingHalfWritten) {
    Identity(jig, 3, 2, 3);

    // A plain file where the folder should be.
    const QString notAFolder = dir.Path("not-a-folder");
    QFile(notAFolder).open(QIODevice::WriteOnly);
    folder = notAFolder;
    Save();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, MessageKind::Error);
    EXPECT_TRUE(boxes[0].text.startsWith(TestRecordNotSavedMessage));
    EXPECT_TRUE(boxes[0].text.contains("not-a-folder"));
    // The folder is forgotten, so the next record asks for one again.
    EXPECT_EQ(RememberedRecordFolder(), "");

    // The CSV cannot be written (it links into a folder that has gone): the JSON file already
    // written is taken back.
    folder = dir.Path("records");
    ASSERT_TRUE(QFile::link(dir.Path("gone/records.csv"), QDir(folder).filePath(TestRecordCsvFileName)));
    Save();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[1].text.contains(TestRecordCsvFileName));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{TestRecordCsvFileName});
}

TEST_F(TestRecordTest, ReadOnlyFolderLeavesTheCsvAsItWas) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
    Identity(jig, 3, 2, 3);
    Save();
    const QByteArray before = ReadFile(QDir(folder).filePath(TestRecordCsvFileName));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    Save();
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(ReadFile(QDir(folder).filePath(TestRecordCsvFileName)), before);
    EXPECT_EQ(RecordFiles().size(), 1);
}

TEST_F(TestRecordTest, SavingNeedsARunAndASerialNumberOfTheLine) {
    Save(); // no unit identified, no model chosen
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, NoRunToSaveMessage);

    Identity(jig, 3, 2, 3);
    for (const char* bad : {"", "x", "has space", "../etc"}) {
        serial = QString::fromLatin1(bad);
        Save();
    }
    EXPECT_EQ(serialAsked, 4 * 3); // asked again until it gives up
    EXPECT_EQ(boxes.size(), 5u);
    EXPECT_TRUE(RecordFiles().isEmpty());
    EXPECT_FALSE(jig.Run.IsSaved());

    // A pattern of the line's own.
    TRecordsSettings settings;
    settings.serialPattern = "LR[0-9]{6}";
    ASSERT_TRUE(SaveRecordsSettings(settings));
    // The station started again, on the same jig, with no run.
    jig.DestroyWindows();
    jig.Run.Discard();
    ResetStationRecords();
    jig.CreateWindows();
    Identity(jig, 3, 2, 3);
    serial = "SN-0042";
    Save();
    EXPECT_TRUE(RecordFiles().isEmpty());
    serial = "LR123456";
    Save();
    EXPECT_EQ(RecordFiles().size(), 1);
}

TEST_F(TestRecordTest, DecliningToSaveAnIncompleteRunWritesNothing) {
    Identity(jig, 3, 2, 3);
    PressAndRelease(jig, RxLarchKeyReport, {5});
    saveIncomplete = false;
    Save();
    EXPECT_EQ(incompleteAsked, 1);
    EXPECT_TRUE(RecordFiles().isEmpty());
    EXPECT_FALSE(QFile::exists(DefaultRecordsDatabase));
}

TEST_F(TestRecordTest, AnotherModelStartsANewRunWithNoResultsCarriedOver) {
    Identity(jig, 2, 2, 3);
    for (const TKeyShape& key : jig.TCedar_Form_Main->KeyShapes) {
        const uint8_t cell = static_cast<uint8_t>(key.cell);
        PressAndRelease(jig, RxCedarKeyReport, {cell});
    }
    ASSERT_EQ(jig.Run.Current()->Run().model, "Cedar");

    // Cancel keeps the Cedar's run and its panel.
    jig.MF_Form_MainForm->MF_SpeedBtn_Larch->click();
    ASSERT_EQ(unsavedQuestions.size(), 1);
    EXPECT_TRUE(unsavedQuestions[0].contains("Cedar"));
    EXPECT_EQ(jig.Dat.SelectedModel, ModelCedar);
    EXPECT_TRUE(jig.MF_Form_MainForm->MF_SpeedBtn_Cedar->isChecked());

    unsavedChoice = UnsavedRunChoice::Discard;
    jig.MF_Form_MainForm->MF_SpeedBtn_Larch->click();
    EXPECT_EQ(jig.Dat.SelectedModel, ModelLarch);
    const TRun& run = jig.Run.Current()->Run();
    EXPECT_EQ(run.model, "Larch");
    EXPECT_EQ(run.unitVersion, "");
    EXPECT_FALSE(jig.Run.Current()->HasResults());

    Save();
    ASSERT_EQ(RecordFiles().size(), 1);
    const QJsonObject record = ReadJson(QDir(folder).filePath(RecordFiles().front()));
    EXPECT_EQ(record.value("keys_seen_working").toInt(), 0);
    for (const auto& [code, result] : Results(record))
        EXPECT_NE(result, "released") << code;
    EXPECT_EQ(record.value("eeprom_read_back").toString(), "");
}

TEST_F(TestRecordTest, ExitWithAnUnsavedRunAsksToSaveDiscardOrCancel) {
    EXPECT_TRUE(SettleUnsavedRun(jig, jig.MF_Form_MainForm)); // no run: nothing to ask
    Identity(jig, 3, 2, 3);
    EXPECT_TRUE(SettleUnsavedRun(jig, jig.MF_Form_MainForm)); // a run with no result yet: nothing to lose
    EXPECT_TRUE(unsavedQuestions.isEmpty());

    PressAndRelease(jig, RxLarchKeyReport, {5});
    unsavedChoice = UnsavedRunChoice::Cancel;
    EXPECT_FALSE(jig.MF_Form_MainForm->close());
    EXPECT_EQ(unsavedQuestions.size(), 1);
    EXPECT_TRUE(jig.Run.HasUnsavedResults());

    unsavedChoice = UnsavedRunChoice::Save;
    jig.MF_Form_MainForm->Exit1->trigger();
    EXPECT_EQ(unsavedQuestions.size(), 2);
    EXPECT_TRUE(jig.Run.IsSaved());
    EXPECT_EQ(RecordFiles().size(), 1);
    EXPECT_FALSE(jig.Run.HasUnsavedResults());
}

TEST(TestRecordText, SerialNumberIsQuotedInTheCsvAndMadeSafeInTheFileName) {
    struct Case {
        const char* serial;
        const char* fileStart;
        const char* csvField;
    };
    const Case cases[] = {
        {"A1-b_2", "A1-b_2-", "A1-b_2"},
        {"../../etc/passwd", "______etc_passwd-", "../../etc/passwd"},
        {"12,34", "12_34-", "\"12,34\""},
        {"say \"hi\"", "say__hi_-", "\"say \"\"hi\"\"\""},
        {"line\nbreak", "line_break-", "\"line\nbreak\""},
        {"", "unit-", ""},
    };
    for (const Case& c : cases) {
        TTestRecord record;
        record.when = QDateTime(QDate(2024, 5, 1), QTime(14, 3, 7));
        record.serialNumber = QString::fromUtf8(c.serial);
        EXPECT_EQ(TestRecordFileName(record), QString::fromUtf8(c.fileStart) + "20240501-140307.json")
            << c.serial;
        const QString line = QString::fromUtf8(TestRecordCsvLine(record, "f.json"));
        EXPECT_TRUE(line.contains(QStringLiteral(",%1,").arg(QString::fromUtf8(c.csvField))))
            << line.toStdString();
    }
}
