// The examples of the guides, run as they are written: the README's frame tool commands, the
// unit simulator guide's session and script against the station, and its table of key codes
// against the names the station gives the keys. A guide that no longer matches the programs
// fails here.
#include "ScratchDir.h"
#include "UnitSimProcess.h"
#include "WaitFor.h"
#include "app/MainForm.h"
#include "app/SET_Form.h"
#include "app/Station.h"
#include "app/StationJig.h"
#include "data/Dat_unit.h"
#include "decoders/DecoderJig.h"
#include "decoders/Rxfunc_unit.h"
#include "messages/Com_lvl2.h"
#include "monitor/MON_Form.h"
#include "panels/KeyCoverage.h"
#include "panels/TLarch_Form.h"
#include "platform/MessageBoxes.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {
QStringList GuideLines(const QString& relativePath) {
    QFile file(QStringLiteral(VELMAR_SOURCE_DIR "/") + relativePath);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << relativePath.toStdString();
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

// The first indented block after the line that starts with heading.
QStringList BlockAfter(const QStringList& lines, const QString& heading) {
    QStringList block;
    int i = static_cast<int>(
        lines.indexOf(QRegularExpression(QRegularExpression::escape(heading) + QStringLiteral(".*"))));
    EXPECT_GE(i, 0) << heading.toStdString();
    if (i < 0) return block;
    while (++i < lines.size() && !lines[i].startsWith(QStringLiteral("    "))) {
    }
    for (; i < lines.size() && lines[i].startsWith(QStringLiteral("    ")); ++i)
        block << lines[i].mid(4);
    return block;
}

// A guide's note on the right of a line, "   (what happens)", is not part of it.
QString WithoutNote(const QString& line) {
    static const QRegularExpression note(QStringLiteral("\\s{2,}\\(.*\\)$"));
    return QString(line).remove(note);
}

// The first capture of pattern in text, empty where it does not occur.
QString Quoted(const QString& text, const QString& pattern) {
    const QRegularExpressionMatch match = QRegularExpression(pattern).match(text);
    EXPECT_TRUE(match.hasMatch()) << pattern.toStdString();
    return match.captured(1);
}

std::string KeyNameShown(const char* name) {
    if (!name) return {};
    QString text = QString::fromLatin1(name).trimmed();
    if (text.startsWith(QStringLiteral("Key "), Qt::CaseInsensitive)) text = text.mid(4);
    return text.toStdString();
}

class GuideSessionTest : public ::testing::Test {
  protected:
    GuideSessionTest() {
        QFile::remove(dir.Path(QStringLiteral("COM1")));
        SetMessageBoxSink(
            [this](MessageKind, const QString&, const QString& text) { boxes.push_back(text); });
    }
    ~GuideSessionTest() override {
        DestroyStation();
        SetMessageBoxSink({});
    }

    // Starts the simulator with the guide's arguments, then the station, and presses Start.
    void StartBoth(const QStringList& args) {
        std::vector<std::string> argv;
        for (const QString& a : args)
            argv.push_back(a.toStdString());
        sim = std::make_unique<UnitSimProcess>(dir.Path(QStringLiteral(".")).toStdString(), argv);
        ASSERT_TRUE(sim->Launch()) << sim->Error();
        ASSERT_TRUE(WaitFor([&] { return sim->Ready(); }, 10000)) << sim->Error();
        station = &CreateStation();
        QTest::mouseClick(station->MF_Form_MainForm->MF_SpeedButton_Start, Qt::LeftButton);
    }

    // The simulator's next printed line, with the station running meanwhile.
    std::string NextLine() {
        if (!WaitFor([&] { return sim->Lines().size() > next; }, 10000)) return "(nothing printed)";
        return sim->Lines()[next++];
    }

    ScratchDir dir;
    std::unique_ptr<UnitSimProcess> sim;
    // The jig that start-up made, once StartBoth has started the station.
    TStationJig* station = nullptr;
    size_t next = 0;
    std::vector<QString> boxes;
};
} // namespace

TEST(GuideExamples, FrameToolCommandsOfTheReadmePrintWhatTheyShow) {
    const QStringList lines = GuideLines(QStringLiteral("README.md"));
    int examples = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (!line.startsWith(QStringLiteral("$ ")) || !line.contains(QStringLiteral("build/velmar-frames")))
            continue;
        QString expected;
        for (int j = i + 1; j < lines.size() && lines[j].startsWith(QStringLiteral("      ")) &&
                            !lines[j].trimmed().startsWith(QLatin1Char('$'));
             ++j)
            expected += lines[j].mid(6) + QLatin1Char('\n');
        QString command = line.mid(2);
        command.replace(QStringLiteral("build/"), QStringLiteral(VELMAR_BINARY_DIR "/"));
        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
        ASSERT_TRUE(shell.waitForFinished(10000)) << command.toStdString();
        // A trace line ends in a space that a guide cannot show.
        QStringList printed = QString::fromUtf8(shell.readAllStandardOutput()).split(QLatin1Char('\n'));
        for (QString& l : printed)
            while (l.endsWith(QLatin1Char(' ')))
                l.chop(1);
        EXPECT_EQ(printed.join(QLatin1Char('\n')), expected) << line.toStdString();
        ++examples;
    }
    EXPECT_GE(examples, 4) << "the README's frame tool examples were not found";
}

TEST(GuideExamples, KeyCodeTableNamesTheKeysAsThePanelsDo) {
    const QStringList lines = GuideLines(QStringLiteral("docs/unit-simulator.md"));
    const int header =
        static_cast<int>(lines.indexOf(QStringLiteral("| Code | Larch | Cedar | Birch | Aspen |")));
    ASSERT_GE(header, 0);
    std::set<int> codes;
    TDecoderJig jig;
    for (int i = header + 2; i < lines.size() && lines[i].startsWith(QLatin1Char('|')); ++i) {
        QStringList cells = lines[i].split(QLatin1Char('|'));
        ASSERT_EQ(cells.size(), 7) << lines[i].toStdString();
        for (QString& cell : cells)
            cell = cell.trimmed();
        const int code = cells[1].toInt();
        codes.insert(code);
        EXPECT_EQ(cells[2].toStdString(), KeyNameShown(LarchKeyName(code))) << "Larch " << code;
        EXPECT_EQ(cells[3].toStdString(), KeyNameShown(CedarKeyName(code))) << "Cedar " << code;
        EXPECT_EQ(cells[4].toStdString(), KeyNameShown(BirchKeyName(code))) << "Birch " << code;
        // The Aspen's code is that of its head frame: the key it lights names it.
        jig.Dat = {};
        const uint8_t frame[] = {3, 5, static_cast<uint8_t>(0x80 | code), 0};
        RxAspenKeyFrame(jig, frame + 1);
        std::string lit;
        for (int cell = 0; cell < KeyResultCells; ++cell)
            if (jig.Dat.KeyResults[cell] != 0) lit = KeyNameShown(AspenKeyName(cell));
        EXPECT_EQ(cells[5].toStdString(), lit) << "Aspen " << code;
    }
    for (int code = 0; code < 40; ++code) {
        if (LarchKeyName(code) || CedarKeyName(code) || BirchKeyName(code)) {
            EXPECT_TRUE(codes.count(code)) << "key code " << code << " missing from the table";
        }
    }
}

// The guide's refusal of a key given by name, as the simulator prints it.
TEST(GuideExamples, SimulatorRefusesAKeyNameAsTheGuideSays) {
    const QString guide = GuideLines(QStringLiteral("docs/unit-simulator.md")).join(QLatin1Char('\n'));
    const QRegularExpressionMatch example =
        QRegularExpression(QStringLiteral("`(press \\S+)` is refused with\\s+`(ERROR [^`]*?)(\\.\\.\\.)?`"))
            .match(guide);
    ASSERT_TRUE(example.hasMatch());
    ScratchDir dir;
    QFile::remove(dir.Path(QStringLiteral("COM1")));
    UnitSimProcess sim(dir.Path(QStringLiteral(".")).toStdString(), {"--model", "larch"});
    ASSERT_TRUE(sim.Start()) << sim.Error();
    ASSERT_TRUE(sim.Send(example.captured(1).toStdString()));
    const std::optional<std::string> refusal = sim.WaitForLine("ERROR");
    ASSERT_TRUE(refusal);
    // "..." in the guide stands for the rest of the line.
    const std::string shown = example.captured(2).toStdString();
    if (example.captured(3).isEmpty())
        EXPECT_EQ(*refusal, shown);
    else
        EXPECT_EQ(refusal->substr(0, shown.size()), shown);
}

TEST_F(GuideSessionTest, ExampleSessionOfTheSimulatorGuidePrintsWhatItShows) {
    const QStringList block = BlockAfter(GuideLines(QStringLiteral("docs/unit-simulator.md")),
                                         QStringLiteral("## Example session"));
    ASSERT_FALSE(block.isEmpty());
    ASSERT_TRUE(block[0].startsWith(QStringLiteral("$ build/velmar-unitsim"))) << block[0].toStdString();
    StartBoth(block[0]
                  .mid(QStringLiteral("$ build/velmar-unitsim").size())
                  .split(QLatin1Char(' '), Qt::SkipEmptyParts));

    static const std::set<QString> commands = {"press", "release", "key",   "volume", "identity",
                                               "send",  "show",    "stats", "eeprom", "silent",
                                               "talk",  "wait",    "quit"};
    static const QRegularExpression pty(QStringLiteral("/dev/pts/[0-9]+"));
    for (int i = 1; i < block.size(); ++i) {
        const QString line = WithoutNote(block[i]);
        if (commands.count(line.section(QLatin1Char(' '), 0, 0))) {
            ASSERT_TRUE(sim->Send(line.toStdString())) << line.toStdString();
            continue;
        }
        const QString printed = QString::fromStdString(NextLine());
        EXPECT_EQ(QString(printed).replace(pty, QStringLiteral("/dev/pts/N")),
                  QString(line).replace(pty, QStringLiteral("/dev/pts/N")))
            << "guide line " << i;
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(GuideSessionTest, DemonstrationScriptOfTheSimulatorGuideRunsItsKeys) {
    const QStringList script = BlockAfter(GuideLines(QStringLiteral("docs/unit-simulator.md")),
                                          QStringLiteral("A script for a demonstration"));
    ASSERT_TRUE(script.contains(QStringLiteral("press 2")));
    QFile file(dir.Path(QStringLiteral("demo.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(script.join(QLatin1Char('\n')).toUtf8() + "\n");
    file.close();
    ASSERT_NO_FATAL_FAILURE(StartBoth(
        {QStringLiteral("--model"), QStringLiteral("larch"), QStringLiteral("--script"), file.fileName()}));
    TStationJig& jig = *station;
    EXPECT_TRUE(WaitFor([&] { return jig.Dat.KeyResults[2] == 2; }, 15000)) << "key 2 pressed and released";
    EXPECT_EQ(sim->CountLines("ERROR"), 0u);
}

// The frame tool and the simulator show their usage on standard output with --help, and succeed.
TEST(GuideExamples, ToolsShowTheirUsageWithHelp) {
    for (const char* program : {"velmar-frames", "velmar-unitsim"}) {
        QProcess tool;
        tool.start(QStringLiteral(VELMAR_BINARY_DIR "/") + QLatin1String(program),
                   {QStringLiteral("--help")});
        ASSERT_TRUE(tool.waitForFinished(10000)) << program;
        EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit) << program;
        EXPECT_EQ(tool.exitCode(), 0) << program;
        EXPECT_TRUE(tool.readAllStandardOutput().startsWith("usage: " + QByteArray(program))) << program;
        EXPECT_EQ(tool.readAllStandardError(), "") << program;
    }
}

// The manual pages as the package installs them: each is there and reads without a warning, and
// the frame tool's examples print what they show.
TEST(GuideExamples, ManualPagesAreInstalledAndTheirExamplesRun) {
    ScratchDir prefix;
    QProcess install;
    install.start(QStringLiteral("cmake"), {QStringLiteral("--install"), QStringLiteral(VELMAR_BINARY_DIR),
                                            QStringLiteral("--prefix"), prefix.Path(QStringLiteral("usr"))});
    ASSERT_TRUE(install.waitForFinished(60000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
    const QStringList programs = QDir(prefix.Path(QStringLiteral("usr/bin"))).entryList(QDir::Files);
    EXPECT_EQ(programs, QStringList({"velmar-frames", "velmar-line", "velmar-records", "velmar-tester",
                                     "velmar-unitsim"}));
    for (const QString& program : programs) {
        const QString page = prefix.Path(QStringLiteral("usr/share/man/man1/%1.1").arg(program));
        ASSERT_TRUE(QFile::exists(page)) << program.toStdString();
        QProcess groff;
        groff.start(QStringLiteral("groff"),
                    {QStringLiteral("-man"), QStringLiteral("-ww"), QStringLiteral("-z"), page});
        ASSERT_TRUE(groff.waitForFinished(10000)) << program.toStdString();
        EXPECT_EQ(groff.exitCode(), 0) << program.toStdString();
        EXPECT_EQ(groff.readAllStandardError().toStdString(), "") << program.toStdString();
    }

    const QStringList lines = GuideLines(QStringLiteral("docs/man/velmar-frames.1"));
    int examples = 0;
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith(QStringLiteral("$ ")) || !lines[i].contains(QStringLiteral("velmar-frames")))
            continue;
        QString expected;
        for (int j = i + 1; j < lines.size() && !lines[j].startsWith(QLatin1Char('$')) &&
                            !lines[j].startsWith(QLatin1Char('.'));
             ++j)
            expected +=
                QString(lines[j]).replace(QStringLiteral("\\-"), QStringLiteral("-")) + QLatin1Char('\n');
        QString command = lines[i].mid(2).replace(QStringLiteral("\\-"), QStringLiteral("-"));
        command.replace(QStringLiteral("velmar-frames"), QStringLiteral(VELMAR_BINARY_DIR "/velmar-frames"));
        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
        ASSERT_TRUE(shell.waitForFinished(10000)) << command.toStdString();
        EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()), expected) << lines[i].toStdString();
        ++examples;
    }
    EXPECT_GE(examples, 2);
}

// Every option a tool's --help lists is told in its manual page.
TEST(GuideExamples, ManualPagesTellEveryOptionTheHelpLists) {
    static const QRegularExpression option(QStringLiteral("--[a-z][a-z-]*"));
    for (const char* program : {"velmar-unitsim", "velmar-frames", "velmar-records", "velmar-line"}) {
        QProcess tool;
        tool.start(QStringLiteral(VELMAR_BINARY_DIR "/") + QLatin1String(program),
                   {QStringLiteral("--help")});
        ASSERT_TRUE(tool.waitForFinished(10000)) << program;
        const QString help = QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
        const QString page = GuideLines(QStringLiteral("docs/man/%1.1").arg(QLatin1String(program)))
                                 .join(QLatin1Char('\n'))
                                 .replace(QStringLiteral("\\-"), QStringLiteral("-"));
        int listed = 0;
        for (const QRegularExpressionMatch& m : option.globalMatch(help)) {
            EXPECT_TRUE(page.contains(m.captured(0))) << program << " " << m.captured(0).toStdString();
            ++listed;
        }
        EXPECT_GT(listed, 0) << program;
    }
}

// The operator's guide's examples, done as it says with the simulator as the unit: the link to
// the adapter (a device of the test's own stands in for it) and what Setup then lists, the link
// status after Start, the key coverage text once a few keys are left, and a message typed in the
// serial monitor.
TEST_F(GuideSessionTest, OperatorGuideExamplesShowWhatTheGuideSays) {
    const QString guide = GuideLines(QStringLiteral("docs/operator-guide.md")).join(QLatin1Char('\n'));

    const QString linkCommand = Quoted(guide, QStringLiteral("\\n {4,}(ln -s \\S+ COM1)\\n"));
    const QString adapter = linkCommand.section(QLatin1Char(' '), 2, 2);
    const QString standIn = dir.Path(QStringLiteral("ttyUSB0"));
    QFile device(standIn);
    ASSERT_TRUE(device.open(QIODevice::WriteOnly));
    device.close();
    QProcess shell;
    shell.setWorkingDirectory(dir.Path(QStringLiteral(".")));
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QString(linkCommand).replace(adapter, standIn)});
    ASSERT_TRUE(shell.waitForFinished(10000));
    ASSERT_EQ(shell.exitCode(), 0) << linkCommand.toStdString();
    {
        // Setup as it opens before the station has started.
        TStationJig beforeStart;
        TSET_Form_Setup setup(beforeStart);
        setup.FormShow();
        const QString listed =
            setup.SET_Label_Devices->text().remove(QChar(0x200B)).section(QLatin1Char('\n'), 0, 0);
        EXPECT_EQ(listed,
                  Quoted(guide, QStringLiteral("\"(COM 1 opens [^\"]+)\"")).replace(adapter, standIn));
    }
    QFile::remove(dir.Path(QStringLiteral("COM1"))); // the simulator makes its own

    ASSERT_NO_FATAL_FAILURE(StartBoth({QStringLiteral("--model"), QStringLiteral("larch")}));
    TStationJig& jig = *station;
    ASSERT_TRUE(WaitFor([&] { return jig.Dat.SelectedModel == ModelLarch; }))
        << "the identity has been answered";
    const QString established = Quoted(guide, QStringLiteral("reads \"(Link Established ?)\" when"));
    EXPECT_EQ(jig.MF_Form_MainForm->MF_Label_LinkState->text(), established);

    // Every key but those the example names still to press.
    const QString coverage = Quoted(guide, QStringLiteral("\"(Keys \\d+ of 27 \u2014 still: [^\"]+)\""));
    const QStringList left = coverage.section(QStringLiteral("still: "), 1).split(QStringLiteral(", "));
    int pressed = 0;
    for (const TKeyShape& key : jig.TLarch_Form_Main->KeyShapes) {
        if (left.contains(QString::fromStdString(KeyNameShown(LarchKeyName(key.cell))))) continue;
        ASSERT_TRUE(sim->Send("press " + std::to_string(key.cell)));
        ASSERT_TRUE(sim->Send("release " + std::to_string(key.cell)));
        ++pressed;
    }
    EXPECT_EQ(pressed + left.size(), 27);
    EXPECT_TRUE(WaitFor([&] { return jig.TLarch_Form_Main->KeyCoverage->text() == coverage; }, 15000))
        << jig.TLarch_Form_Main->KeyCoverage->text().toStdString();

    // The echoes of those keys leave one transfer at a time; on a busy machine they may still fill
    // the outgoing queue, which would refuse the example, as it should.
    ASSERT_TRUE(WaitFor([&] { return MsgQueueUsed(jig) == 0; }, 15000))
        << MsgQueueUsed(jig) << " bytes still queued";
    const QString typed = Quoted(guide, QStringLiteral("\\(for example\\s+`([0-9A-F ]+)`\\)"));
    jig.MON_Form_Monitor->MON_Edit_SendData->setText(typed);
    QTest::mouseClick(jig.MON_Form_Monitor->MON_Btn_SendData, Qt::LeftButton);
    const std::string received = "RX " + typed.toStdString();
    EXPECT_TRUE(WaitFor([&] { return sim->CountLines(received) == 1; })) << received;
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
}
