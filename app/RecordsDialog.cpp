#include "app/RecordsDialog.h"

#include "app/RecentRunsBox.h"
#include "app/RecordFolder.h"
#include "platform/MessageBoxes.h"
#include "platform/VelmarApplication.h"
#include "records/StationRecords.h"

#include <QAbstractFileIconProvider>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {
// How the records tell an error of the line's server: "The line's server (address): text".
const QLatin1String ServerErrorStart("The line's server (");
const QLatin1String ServerErrorTextStart("): ");

// What libpq's text means for the operator, by the first pattern it holds. Every text of a failed
// connection starts "connection to server ... failed:", whatever failed after it: the refusals of
// the login and the database come before the ways of not reaching the server at all.
struct TServerFailure {
    const char* pattern; // a regular expression, matched case-insensitively
    const char* words;
};
const TServerFailure ServerFailures[] = {
    {"authentication failed|no pg_hba\\.conf entry|no password supplied|role \".*\" does not exist|"
     "permission denied for database|not permitted to log in",
     "The line's server refused the login."},
    {"database \".*\" does not exist", "The line's server has no database of the name in the address."},
    {"too many clients|remaining connection slots|the database system is (starting up|shutting down|"
     "in recovery)",
     "The line's server takes no connections now."},
    {"no such file or directory|connection refused|timeout expired|timed out|could not translate host name|"
     "network is unreachable|no route to host|could not connect|server closed the connection|"
     "is the server running",
     "The line's server could not be reached."},
};

QString WordsFor(const QString& driverText) {
    for (const TServerFailure& failure : ServerFailures)
        if (QRegularExpression(QString::fromLatin1(failure.pattern),
                               QRegularExpression::CaseInsensitiveOption)
                .match(driverText)
                .hasMatch())
            return QString::fromLatin1(failure.words);
    return QStringLiteral("The line's server could not be used.");
}

// Joins a field and its button into one widget that fills a single form row. The layout makes both
// children of the row, and the stretch of 1 gives the field the spare width.
QWidget* WithButton(QWidget* parent, QLineEdit* edit, QPushButton* button) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit, 1);
    layout->addWidget(button);
    return row;
}
} // namespace

TRecordsDialog::TRecordsDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Records"));
    setObjectName(QStringLiteral("RecordsDialog"));
    const TRecordsSettings& settings = StationRecords().Settings();

    Folder = new QLineEdit(RememberedRecordFolder(), this);
    Folder->setObjectName(QStringLiteral("RecordsFolder"));
    Database = new QLineEdit(settings.database, this);
    Database->setObjectName(QStringLiteral("RecordsDatabase"));
    Server = new QLineEdit(settings.server, this);
    Server->setObjectName(QStringLiteral("RecordsServer"));
    Server->setPlaceholderText(QStringLiteral("none: host=... dbname=... user=..."));
    Server->setMinimumWidth(320);
    BrowseFolder = new QPushButton(QStringLiteral("Browse..."), this);
    BrowseDatabase = new QPushButton(QStringLiteral("Browse..."), this);
    TestConnection = new QPushButton(QStringLiteral("&Test Connection"), this);
    TestConnection->setObjectName(QStringLiteral("RecordsTestConnection"));
    TestResult = new QLabel(this);
    TestResult->setObjectName(QStringLiteral("RecordsTestResult"));
    TestResult->setWordWrap(true);
    TestResult->setTextFormat(Qt::PlainText);
    Pending = new QLabel(ServerErrorInWords(StationRecords().Status()), this);
    Pending->setWordWrap(true);
    Pending->setTextFormat(Qt::PlainText);
    RecentRuns = new TRecentRunsBox(this);

    auto* form = new QFormLayout();
    form->addRow(QStringLiteral("Record &folder:"), WithButton(this, Folder, BrowseFolder));
    form->addRow(QStringLiteral("&Database:"), WithButton(this, Database, BrowseDatabase));
    form->addRow(QStringLiteral("Line &server:"), WithButton(this, Server, TestConnection));

    auto* buttons = new QDialogButtonBox(this);
    OK = buttons->addButton(QDialogButtonBox::Ok);
    Cancel = buttons->addButton(QDialogButtonBox::Cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(TestResult);
    layout->addWidget(Pending);
    layout->addWidget(RecentRuns, 1);
    layout->addWidget(buttons);

    const auto handle = [this](QPushButton* button, void (TRecordsDialog::*handler)()) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { RunReportingExceptions([&] { (this->*handler)(); }); });
    };
    handle(TestConnection, &TRecordsDialog::TestConnectionClick);
    handle(OK, &TRecordsDialog::OKClick);
    handle(BrowseFolder, &TRecordsDialog::BrowseFolderClick);
    handle(BrowseDatabase, &TRecordsDialog::BrowseDatabaseClick);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A repair waits for the line's server as runs do.
    connect(RecentRuns, &TRecentRunsBox::RepairRecorded, this,
            [this] { Pending->setText(ServerErrorInWords(StationRecords().Status())); });
}

QString ServerErrorInWords(const QString& error) {
    const qsizetype start = error.indexOf(ServerErrorStart);
    const qsizetype text =
        start < 0 ? -1 : error.indexOf(ServerErrorTextStart, start + ServerErrorStart.size());
    if (text < 0) return error;
    QString driverText = error.mid(text + ServerErrorTextStart.size()).trimmed();
    // Qt's driver puts words of its own after libpq's text.
    const qsizetype qt = driverText.lastIndexOf(QLatin1String(" QPSQL: "));
    if (qt > 0) driverText.truncate(qt);
    return error.left(start) + WordsFor(driverText) + QLatin1Char('\n') + driverText;
}

void TRecordsDialog::ShowResult(const QString& text) {
    TestResult->setText(text);
    // A long error wraps onto more lines: the dialog grows to show them all.
    adjustSize();
}

// An empty folder passes, since OK then forgets the remembered one, but a typed folder must exist.
// The database is required. The first problem found is returned, so a bad folder hides a bad
// database until it is corrected.
QString TRecordsDialog::FolderAndDatabaseProblem() const {
    const QString folder = Folder->text().trimmed();
    if (!folder.isEmpty() && !QFileInfo(folder).isDir())
        return QStringLiteral("%1 is not a folder.").arg(QDir::toNativeSeparators(folder));
    const QString database = Database->text().trimmed();
    if (database.isEmpty()) return QStringLiteral("The bench needs a records database.");
    QString error;
    return TestBenchFile(database, &error) ? QString() : error;
}

void TRecordsDialog::TestAll() {
    QString error = FolderAndDatabaseProblem();
    if (!error.isEmpty()) {
        ShowResult(error);
        return;
    }
    const QString ready =
        QStringLiteral("Database %1: ready.").arg(QDir::toNativeSeparators(Database->text().trimmed()));
    const QString server = Server->text().trimmed();
    if (server.isEmpty()) {
        ShowResult(ready);
        return;
    }
    if (!CheckServerAddress(server, &error)) {
        ShowResult(ready + QLatin1Char('\n') + error);
        return;
    }
    ShowResult(ready + QStringLiteral("\nLine's server: connecting..."));
    TestConnection->setEnabled(false);
    // Connecting with no runs to send is the test: the server answers and takes our tables.
    serverTest.Send(server, {}, [this, ready](const TServerReply& reply) {
        TestConnection->setEnabled(true);
        ShowResult(ready + QLatin1Char('\n') +
                   (reply.result.error.isEmpty() ? QStringLiteral("Line's server: connected.")
                                                 : ServerErrorInWords(reply.result.error)));
    });
}

void TRecordsDialog::TestConnectionClick() {
    TestAll();
}

// Nothing is changed until each check has passed. The settings go before the folder: if they are
// refused, the remembered folder stays as it was and the dialog stays open with the error.
void TRecordsDialog::OKClick() {
    // A line server that is down now is kept: runs wait in the outbox until it is back. A bad
    // address or database is not.
    QString error = FolderAndDatabaseProblem();
    TServerAddress address;
    const QString server = Server->text().trimmed();
    // Only the error matters here: the parsed address is dropped, and the settings keep the
    // address as text.
    if (error.isEmpty() && !server.isEmpty()) ParseServerAddress(server, &address, &error);
    if (!error.isEmpty()) {
        ShowResult(error);
        return;
    }
    const QString folder = Folder->text().trimmed();
    // Starts from a copy of the current settings, so that those without a field here, such as the
    // operator's name, are carried over unchanged.
    TRecordsSettings settings = StationRecords().Settings();
    settings.database = Database->text().trimmed();
    settings.server = server;
    if (!StationRecords().ChangeSettings(settings, &error)) {
        ShowResult(error);
        return;
    }
    if (folder.isEmpty())
        ForgetRecordFolder();
    else
        RememberRecordFolder(folder);
    // Has to follow ChangeSettings, so that the waiting runs are tried with the address just
    // entered.
    StationRecords().SendPending();
    accept();
}

namespace {
// Icons and types by kind alone. The standard provider reads a file's first bytes to tell its
// type; inside the station that read opens and closes a descriptor of the bench file the records
// hold open, and closing any descriptor of a file drops all of the process's locks on it: the
// next reader would take itself for the last and delete the write-ahead log under the station.
class KindOnlyIcons : public QAbstractFileIconProvider {
  public:
    QIcon icon(IconType type) const override { return QAbstractFileIconProvider::icon(type); }
    QIcon icon(const QFileInfo& info) const override {
        return QAbstractFileIconProvider::icon(info.isDir() ? Folder : File);
    }
    QString type(const QFileInfo& info) const override {
        return info.isDir() ? QStringLiteral("Folder") : QStringLiteral("File");
    }
};
} // namespace

void TRecordsDialog::BrowseFolderClick() {
    auto* dialog = new QFileDialog(this, QStringLiteral("Folder for Test Records"),
                                   Folder->text().isEmpty() ? QDir::currentPath() : Folder->text());
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    OpenDialog(dialog, [this, dialog](int result) {
        const QString folder = result == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
        if (!folder.isEmpty()) Folder->setText(folder);
    });
}

void TRecordsDialog::BrowseDatabaseClick() {
    // Started at the folder, the icons given before any file is shown: the dialog must not read
    // the open bench file itself (see KindOnlyIcons).
    const QFileInfo current(Database->text().isEmpty() ? QDir::current().filePath(QStringLiteral("x"))
                                                       : QDir::current().absoluteFilePath(Database->text()));
    auto* dialog = new QFileDialog(this, QStringLiteral("Records Database"), current.absolutePath(),
                                   QStringLiteral("Records databases (*.sqlite);;All files (*)"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    static KindOnlyIcons icons; // holds nothing: one for every dialog, as long as any lives
    dialog->setIconProvider(&icons);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    if (!Database->text().isEmpty()) dialog->selectFile(current.fileName());
    OpenDialog(dialog, [this, dialog](int result) {
        if (result != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return;
        Database->setText(dialog->selectedFiles().front());
    });
}
