#pragma once
// The records velmar-line reads: one connection to the line's server, read-only (ServerUse::
// Reading), or to one bench's file, opened again when it is found lost (a server restarted, a
// file replaced). Every answer and every poll reads through it, on the one event loop.
#include "line/LineSettings.h"
#include "records/RecordConnection.h"

#include <QSqlDatabase>
#include <QString>

// A statement of the view's that runs longer ends there: the event loop waits for it.
constexpr int LineStatementMs = 15000;

class TLineSource {
  public:
    explicit TLineSource(const TLineSettings& settings) : settings(settings) {}
    TLineSource(const TLineSource&) = delete;
    TLineSource& operator=(const TLineSource&) = delete;

    // The open connection, opened (again) first when it is not; nullptr with the reason in error.
    QSqlDatabase* Db(QString* error);
    // A read through Db() failed: whether the connection still answers. One that does not is
    // closed, so that the next Db() opens it again; the read's error is then the records', not
    // the question's.
    bool StillAnswers();
    bool OnServer() const { return settings.OnServer(); }
    // What the pages may show of where the records are: the server's host name (never its
    // address, which names the user and the files of its certificates) or the bench's file.
    QString Shown() const;

  private:
    bool Open(QString* error);

    const TLineSettings& settings;
    TRecordConnection connection;
};
