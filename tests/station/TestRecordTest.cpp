// File, Save Test Record...: the JSON file per unit and the CSV line, the remembered folder, and
// a folder that cannot take the record.
#include "app/TestRecord.h"
#include "CsvRows.h"
#include "RecordSupport.h"
#include "StationFixture.h"
#include "app/MainForm.h"
#include "app/RecordFolder.h"
#include "app/SaveTestRecord.h"
#include "outcome/RunSession.h"
#include "panels/KeyCoverage.h"
#include "panels/TCedar_Form.h"
#include "panels/TLarch_Form.h"
#include "records/RecordConnection.h"
#include "records/RecordQueries.h"
#include "records/RecordStore.h"
#include "records/RecordsSettings.h"
#include "records/RunRecord.h"

#include <QAction>
#include <QBuffer>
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
// Takes a simulated unit through identity, key and EEPROM steps, triggers the save action and
// reads back what reached the disk, so one run can be compared across the JSON file, the CSV line
// and the records database. The fixture answers the four prompts at once from its own fields, so a
// test sets an answer, calls Save and checks the outcome in plain sequence. Question counters and
// collected message boxes show whether the station asked or complained as often as expected. A
// file that cannot be opened reads as empty, so its absence shows up as a failed comparison.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject ReadJson(const QString& path) {
    return QJsonDocument::fromJson(ReadFile(path)).object();
}

// The result of each step of a record by the step's name.
std::map<QString, QString> Results(const QJsonObject& record) {
    // Steps that share a name would collapse into the last one. The tests look names up with at(),
    // which throws on an absent step instead of adding an empty result.
    std::map<QString, QString> results;
    for (const QJsonValue& step : record.value("steps").toArray())
        results[step.toObject().value("name").toString()] = step.toObject().value("result").toString();
    return results;
}

class TestRecordTest : public StationTest {
  protected:
    // The prompts capture this and read the fields when they are called, not here, so a test may
    // change serial, folder or a choice between two saves. Each prompt answers before it returns,
    // which is what makes Save and Settle complete in one call.
    TestRecordTest() {
        folder = dir.Path("records");
        QDir().mkpath(folder);
        jig.Prompts = {[this](QWidget*, auto answer) {
                           ++serialAsked;
                           answer(serial);
                       },
                       [this](QWidget*, const QString&, auto answer) {
                           ++folderAsked;
                           answer(folder);
                       },
                       [this](QWidget*, const QString&, auto answer) {
                           ++incompleteAsked;
                           answer(saveIncomplete);
                       },
                       [this](QWidget*, const QString& question, auto answer) {
                           unsavedQuestions << question;
                           answer(unsavedChoice);
                       }};
    }
    // The prompts point into this object, whose fields are gone before the base class is torn
    // down, so they are removed first.
    ~TestRecordTest() override { jig.Prompts = {}; }

    void Save() { jig.MF_Form_MainForm->SaveTestRecord1->trigger(); }
    // Whether the station may leave the run, the prompts answering at once.
    bool Settle() {
        // Stays empty if the callback is not called before SettleUnsavedRun returns. That is
        // reported as a failure and counted as a refusal; a later call would write to a local that
        // no longer exists.
        std::optional<bool> settled;
        SettleUnsavedRun(jig, jig.MF_Form_MainForm, [&](bool ok) { settled = ok; });
        EXPECT_TRUE(settled) << "not answered at once";
        return settled.value_or(false);
    }

    // The filter leaves the CSV file out, so the size is the number of JSON records. Sorting by
    // name makes front() repeatable when there are several.
    QStringList RecordFiles() const { return QDir(folder).entryList({"*.json"}, QDir::Files, QDir::Name); }
    QString Csv() const { return QString::fromUtf8(ReadFile(QDir(folder).filePath(TestRecordCsvFileName))); }

    // The run as the bench's records database holds it.
    std::optional<TRun> StoredRun(const QString& runId) {
        // Uses a connection of its own, so the run comes from the database file and not from the
        // jig's memory. A file that does not open and a run that does not load both end as a
        // failed check in the caller.
        TRecordConnection db;
        QString error;
        if (!db.OpenBenchFile(dir.Path(DefaultRecordsDatabase), &error)) return std::nullopt;
        return LoadRun(db.Db(), runId, &error);
    }

    QString folder;
    // No value stands for a cancelled prompt, which differs from an empty text: the empty text is
    // an answer, and is refused as a serial number.
    std::optional<QString> serial = QStringLiteral("SN-0042");
    int serialAsked = 0;
    int folderAsked = 0;
    int incompleteAsked = 0;
    bool saveIncomplete = true;
    QStringList unsavedQuestions;
    // Cancel is the default, so a test that has not chosen otherwise keeps its run and its panel
    // when the question comes up.
    UnsavedRunChoice unsavedChoice = UnsavedRunChoice::Cancel;
};
} // namespace

TEST_F(TestRecordTest, LarchRecordIsTheRunAndAgreesWithTheDatabaseAndTheExport) {
    jig.ComLvl1.Stats.FullLinkResets = 3; // Start and two earlier units
    Identity(jig, 3, 2, 3);
    PressAndRelease(jig, RxLarchKeyReport, {5, 13});
    // Cell 14 is pressed and not released. A key passes on its release, so this one must stay
    // untested although the station has seen it go down.
    LarchKey(jig, 14, 0); // held
    jig.TLarch_Form_Main->TLarch_Btn_Write->click();
    jig.TLarch_Form_Main->TLarch_Btn_Read->click();
    ReadResult(jig, "OK");
    // The total is now 3 + 2 = 5, but the record must show 2: the counters are taken relative to
    // their values when the run began, so earlier units are not charged to this one.
    jig.ComLvl1.Stats.FullLinkResets += 2;
    jig.ComLvl1.Stats.TransfersLost += 1;
    jig.ComLvl1.Stats.SetUpRestarts += 1;

    Save();

    ASSERT_EQ(RecordFiles().size(), 1);
    const QString file = RecordFiles().front();
    EXPECT_TRUE(file.startsWith("SN-0042-")) << file.toStdString();
    const QJsonObject record = ReadJson(QDir(folder).filePath(file));
    EXPECT_EQ(record.value("serial_number").toString(), "SN-0042");
    EXPECT_EQ(record.value("model").toString(), "Larch");
    EXPECT_EQ(record.value("unit_version").toString(), "V2.03");
    EXPECT_EQ(record.value("station_version").toString(), VELMAR_TEST_VERSION);
    EXPECT_EQ(record.value("verdict").toString(), "INCOMPLETE");
    // Knob and LED steps are still untested, so the save has to ask first. The fixture's default
    // answer lets it go on.
    EXPECT_EQ(incompleteAsked, 1);
    const QJsonObject counters = record.value("counters").toObject();
    EXPECT_EQ(counters.value("full_link_resets").toInt(), 2);
    EXPECT_EQ(counters.value("transfers_lost").toInt(), 1);
    EXPECT_EQ(counters.value("set_up_restarts").toInt(), 1);
    const std::map<QString, QString> results = Results(record);
    EXPECT_EQ(results.at("EEPROM"), "passed");
    EXPECT_EQ(results.at("Key 5"), "passed");
    EXPECT_EQ(results.at("Key F1"), "passed");
    EXPECT_EQ(results.at("Key F2"), "untested"); // held, never released
    EXPECT_EQ(results.at("Volume knob"), "untested");
    EXPECT_EQ(results.at("Red LED"), "untested");

    // The CSV line: the same run, field for field, with the database's step names.
    const std::vector<QStringList> rows = CsvRows(Csv());
    ASSERT_EQ(rows.size(), 2u);
    // Equal lengths keep the loop below inside both rows while it pairs each heading with its
    // value.
    ASSERT_EQ(rows[0].size(), rows[1].size());
    std::map<QString, QString> line;
    for (qsizetype i = 0; i < rows[0].size(); ++i)
        line[rows[0][i]] = rows[1][i];
    for (const char* field : {"run_id", "serial_number", "model", "unit_version", "operator", "station",
                              "station_version", "started", "ended", "verdict"})
        EXPECT_EQ(line.at(field), record.value(field).toString()) << field;
    EXPECT_EQ(line.at("keys_seen_working"), "2");
    EXPECT_EQ(line.at("keys_total"), "27");
    // Keys 5 and F1 and the EEPROM step make three. The held F2 counts neither as passed nor as
    // failed.
    EXPECT_EQ(line.at("steps_passed"), "3");
    EXPECT_EQ(line.at("steps_failed"), "0");
    EXPECT_EQ(line.at("full_link_resets"), "2");
    EXPECT_EQ(line.at("transfers_lost"), "1");
    EXPECT_EQ(line.at("record_file"), file);
    EXPECT_TRUE(line.at("steps").contains("Volume knob: untested; Red LED: untested"))
        << line.at("steps").toStdString();
    EXPECT_TRUE(line.at("steps").endsWith("EEPROM: passed (read back \"OK\")"));
    EXPECT_TRUE(jig.MF_Form_MainForm->MF_StatusBar->currentMessage().contains(file));
    EXPECT_TRUE(boxes.empty());

    // The bench's database holds the same run, and its export is the record file's object.
    TRecordConnection db;
    QString error;
    ASSERT_TRUE(db.OpenBenchFile(dir.Path(DefaultRecordsDatabase), &error)) << error.toStdString();
    const std::optional<TRun> stored = LoadRun(db.Db(), record.value("run_id").toString(), &error);
    ASSERT_TRUE(stored);
    // Both objects are turned into text for the comparison. QJsonObject keeps its names sorted, so
    // the order in which the fields were inserted cannot make equal records differ.
    EXPECT_EQ(QJsonDocument(RunJsonObject(*stored)).toJson(), QJsonDocument(record).toJson());
    QBuffer exported;
    exported.open(QIODevice::WriteOnly);
    ASSERT_TRUE(ExportRuns(db.Db(), {}, ExportFormat::Json, exported, &error)) << error.toStdString();
    const QJsonArray all = QJsonDocument::fromJson(exported.data()).array();
    // The export is given no restriction, so a single element also shows that the save stored the
    // run once.
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(QJsonDocument(all.at(0).toObject()).toJson(), QJsonDocument(record).toJson());
}

// A key released before the run began counts nowhere: not on the label, not in the run, the
// record files or the database, until the run sees it released again.
TEST_F(TestRecordTest, AKeyReleasedBeforeTheRunCountsNowhere) {
    PressAndRelease(jig, RxLarchKeyReport, {5}); // no run yet
    // The run begins with this click. Key 5 was released before it and must not count, while key
    // F1, released after it, must: hence 1 of 27 on the label, in the run, in the CSV line and in
    // the database.
    jig.MF_Form_MainForm->MF_SpeedBtn_Larch->click();
    ASSERT_EQ(jig.Run.Current()->Run().model, "Larch");
    PressAndRelease(jig, RxLarchKeyReport, {13});
    EXPECT_TRUE(jig.TLarch_Form_Main->KeyCoverage->text().startsWith("Keys 1 of 27"));
    EXPECT_EQ(KeysSeenWorking(jig.Run.Current()->Run()), 1);

    Save();

    ASSERT_EQ(RecordFiles().size(), 1);
    const QJsonObject record = ReadJson(QDir(folder).filePath(RecordFiles().front()));
    EXPECT_EQ(Results(record).at("Key 5"), "untested");
    EXPECT_EQ(Results(record).at("Key F1"), "passed");
    const std::vector<QStringList> rows = CsvRows(Csv());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][rows[0].indexOf("keys_seen_working")], "1");
    const std::optional<TRun> stored = StoredRun(record.value("run_id").toString());
    ASSERT_TRUE(stored);
    EXPECT_EQ(KeysSeenWorking(*stored), 1);
}

// A CSV file of an earlier layout is kept as it is; the records go on in a new file beside it,
// told once.
TEST_F(TestRecordTest, ACsvFileOfAnEarlierLayoutIsKeptAndANewOneStarted) {
    const QByteArray old = "recorded,serial_number,station_version,model\r\n2024-05-01,SN-1,1.0,Larch\r\n";
    {
        // The inner scope closes the file, which flushes the old content to disk before the save
        // looks at it.
        QFile file(QDir(folder).filePath(TestRecordCsvFileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    Identity(jig, 3, 2, 3);
    Save();
    EXPECT_EQ(ReadFile(QDir(folder).filePath(TestRecordCsvFileName)), old);
    const QString next = QDir(folder).filePath("test-records-2.csv");
    // The heading and one record. The second save below appends to this same file and brings it to
    // three rows, without a second heading and without starting a third file.
    EXPECT_EQ(CsvRows(QString::fromUtf8(ReadFile(next))).size(), 2u);
    EXPECT_TRUE(jig.MF_Form_MainForm->MF_StatusBar->currentMessage().contains(
        "test-records.csv holds test records of an earlier layout and is kept as it is: the records go on in "
        "test-records-2.csv."));

    Identity(jig, 3, 2, 3);
    Save();
    EXPECT_EQ(ReadFile(QDir(folder).filePath(TestRecordCsvFileName)), old);
    EXPECT_EQ(CsvRows(QString::fromUtf8(ReadFile(next))).size(), 3u);
    EXPECT_FALSE(jig.MF_Form_MainForm->MF_StatusBar->currentMessage().contains("earlier layout"));
}

TEST_F(TestRecordTest, AspenRecordHasItsSixKeysAndNoVersion) {
    jig.MF_Form_MainForm->MF_SpeedBtn_Aspen->click();
    AspenKey(jig, 2, true); // push-to-talk, cell 21
    AspenKey(jig, 2, false);
    // Only the press is sent, so Cradle stays untested and one key of six counts as working, the
    // same press and release rule as for the Larch.
    AspenKey(jig, 5, true); // cradle, cell 22, still down
    serial = QStringLiteral("AS-77");

    Save();

    ASSERT_EQ(RecordFiles().size(), 1);
    EXPECT_TRUE(RecordFiles().front().startsWith("AS-77-"));
    const QJsonObject record = ReadJson(QDir(folder).filePath(RecordFiles().front()));
    EXPECT_EQ(record.value("model").toString(), "Aspen");
    EXPECT_EQ(record.value("unit_version").toString(), "");
    QStringList keys;
    // The record also holds steps that are not keys. Joining the key steps in file order checks
    // their names, results, number and sequence in one comparison.
    for (const QJsonValue& step : record.value("steps").toArray())
        if (step.toObject().value("kind").toString() == "key")
            keys << step.toObject().value("name").toString() + "=" +
                        step.toObject().value("result").toString();
    EXPECT_EQ(keys.join(','),
              "Select=untested,Up=untested,Down=untested,PTT=passed,Cradle=untested,On/Off=untested");
    const std::vector<QStringList> rows = CsvRows(Csv());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][rows[0].indexOf("keys_seen_working")], "1");
    EXPECT_EQ(rows[1][rows[0].indexOf("keys_total")], "6");
}

TEST_F(TestRecordTest, FolderIsAskedOnceAndEveryUnitAddsAFileAndALine) {
    Identity(jig, 2, 1, 5);
    Save();
    Save();                 // the same run again within the same second gets a file of its own
    Identity(jig, 2, 1, 5); // the next unit: its serial number is asked afresh
    serial = std::nullopt;  // cancelled: nothing written
    Save();

    // Once for the first unit, whose second save reuses the number already given, and once for the
    // next unit, where the prompt is cancelled.
    EXPECT_EQ(serialAsked, 2);
    EXPECT_EQ(folderAsked, 1);
    EXPECT_EQ(RememberedRecordFolder(), folder);
    EXPECT_EQ(RecordFiles().size(), 2);
    // One line end for the heading and one for each of the two saves. The cancelled third save
    // adds nothing.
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
    // Opening for writing creates the empty file, and the temporary object closes it again at the
    // end of the statement.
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
    // The link exists but its target's folder does not, so opening the CSV fails although the
    // records folder itself is writable. That lets the JSON file be written first and the failure
    // come after it.
    ASSERT_TRUE(QFile::link(dir.Path("gone/records.csv"), QDir(folder).filePath(TestRecordCsvFileName)));
    Save();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[1].text.contains(TestRecordCsvFileName));
    // System is needed for the listing to include a link whose target is absent, and Hidden would
    // reveal a leftover temporary file with a leading dot. Only the link may remain.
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
    // Write permission returns before the checks, because entries cannot be removed from a folder
    // that lacks it.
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
    // The prompt repeats the same unusable answer, so each save asks three times and then gives up
    // with one message: 4 * 3 = 12 questions, and 4 boxes on top of the one for the absent run
    // make 5.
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
    // LR and exactly six digits: SN-0042, good under the default rule, is now refused, and
    // LR123456 is accepted.
    settings.serialPattern = "LR[0-9]{6}";
    ASSERT_TRUE(SaveRecordsSettings(settings));
    // The station started again, on the same jig, with no run.
    jig.DestroyWindows();
    // The jig outlives its windows and would carry the identified run into the restarted station,
    // so the run is dropped by hand between destroying and creating them.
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
    // Every Cedar key gets a result, so anything carried over to the next model would show up as a
    // step that is not untested.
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
    // Taken only after the click, since discarding replaces the current run. The model was chosen
    // by hand and no unit has identified itself, so the version is empty.
    const TRun& run = jig.Run.Current()->Run();
    EXPECT_EQ(run.model, "Larch");
    EXPECT_EQ(run.unitVersion, "");
    EXPECT_FALSE(jig.Run.Current()->HasResults());

    Save();
    ASSERT_EQ(RecordFiles().size(), 1);
    const QJsonObject record = ReadJson(QDir(folder).filePath(RecordFiles().front()));
    for (const auto& [name, result] : Results(record))
        EXPECT_EQ(result, "untested") << name.toStdString();
}

TEST_F(TestRecordTest, ExitWithAnUnsavedRunAsksToSaveDiscardOrCancel) {
    EXPECT_TRUE(Settle()); // no run: nothing to ask
    Identity(jig, 3, 2, 3);
    EXPECT_TRUE(Settle()); // a run with no result yet: nothing to lose
    EXPECT_TRUE(unsavedQuestions.isEmpty());

    PressAndRelease(jig, RxLarchKeyReport, {5});
    unsavedChoice = UnsavedRunChoice::Cancel;
    // close() returns false when the window refuses to close, which is how Cancel shows here. The
    // run must still be there, unsaved, for the second attempt.
    EXPECT_FALSE(jig.MF_Form_MainForm->close());
    EXPECT_EQ(unsavedQuestions.size(), 1);
    EXPECT_TRUE(jig.Run.HasUnsavedResults());

    unsavedChoice = UnsavedRunChoice::Save;
    // The Save answer runs the whole save, with its serial number, folder and incomplete prompts,
    // before the station may leave. The exit therefore ends with a record file and no unsaved
    // results.
    jig.MF_Form_MainForm->Exit1->trigger();
    EXPECT_EQ(unsavedQuestions.size(), 2);
    EXPECT_TRUE(jig.Run.IsSaved());
    EXPECT_EQ(RecordFiles().size(), 1);
    EXPECT_FALSE(jig.Run.HasUnsavedResults());
}

// Needs no station, as both texts are built from a TRun alone. In the file name each character
// other than a letter, digit, hyphen or underscore becomes one underscore, so the six characters
// of "../../" give six, and an empty number becomes "unit". The CSV keeps the number unchanged,
// but puts it in quotes when it holds a comma, quote or line break, with inner quotes doubled.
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
        TRun run;
        run.id = "r";
        run.ended = QDateTime(QDate(2024, 5, 1), QTime(14, 3, 7));
        run.serialNumber = QString::fromUtf8(c.serial);
        EXPECT_EQ(TestRecordFileName(run), QString::fromUtf8(c.fileStart) + "20240501-140307.json")
            << c.serial;
        const QString line = QString::fromUtf8(RunCsvLine(run, "f.json"));
        // The comma after the field is part of the match, so a value with extra text behind it
        // fails, and an empty number must give "r,,".
        EXPECT_TRUE(line.startsWith(QStringLiteral("r,%1,").arg(QString::fromUtf8(c.csvField))))
            << line.toStdString();
    }
}
