#pragma once
// File, Records...: where the test records go. The folder of the JSON files and the CSV, the
// bench's records database and the line's server, each with a test before it is kept; and the
// bench's recent runs, searched by serial number, where a repair of a failed run is recorded.
#include "records/ServerSender.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TRecentRunsBox;

class TRecordsDialog : public QDialog {
    Q_OBJECT
  public:
    explicit TRecordsDialog(QWidget* parent = nullptr);

    QLineEdit* Folder;
    QLineEdit* Database;
    QLineEdit* Server;
    QPushButton* BrowseFolder;
    QPushButton* BrowseDatabase;
    QPushButton* TestConnection;
    QLabel* TestResult;
    QLabel* Pending;
    TRecentRunsBox* RecentRuns;
    QPushButton* OK;
    QPushButton* Cancel;

  public slots:
    void TestConnectionClick();
    void OKClick();
    void BrowseFolderClick();
    void BrowseDatabaseClick();

  private:
    // Tests the database and the server as typed; the result is shown below the fields, the
    // server's when it has answered (the window and the link go on meanwhile).
    void TestAll();
    // Why the folder or the database as typed cannot take records; empty when both can.
    QString FolderAndDatabaseProblem() const;
    void ShowResult(const QString& text);

    TServerSender serverTest;
};

// An error of the line's server as the operator reads it: what went wrong in words, then on a
// line of its own libpq's text. Inside a longer text (the records' status) only the error is put
// so; a text without one is returned as it is.
QString ServerErrorInWords(const QString& error);
