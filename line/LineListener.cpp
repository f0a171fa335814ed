/*
 * Keeps a subscription to the line's channel and calls heard for each notification on it. The
 * constructor does not connect; Check drives everything: it probes, closes a connection that no
 * longer answers, opens a new one through Open and calls heard once to catch up.
 */
#include "line/LineListener.h"

#include "records/StationStatus.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

TLineListener::TLineListener(const TServerAddress& address, std::function<void()> heard)
    : address(address), heard(std::move(heard)) {}

bool TLineListener::Open() {
    TServerSession session;
    session.use = ServerUse::Reading;
    QString error;
    if (!connection.OpenServer(address, &error, session)) {
        lastError = error;
        return false;
    }
    QSqlDriver* driver = connection.Db().driver();
    if (!driver->subscribeToNotification(QString::fromLatin1(LineChannel))) {
        lastError = QStringLiteral("LISTEN %1: %2")
                        .arg(QLatin1String(LineChannel), driver->lastError().text().simplified());
        connection.Close();
        return false;
    }
    QObject::connect(driver, &QSqlDriver::notification, this, [this](const QString& name) {
        if (name != QLatin1String(LineChannel)) return;
        ++notifications;
        heard();
    });
    lastError.clear();
    return true;
}

void TLineListener::Check() {
    if (listening) {
        QSqlQuery probe(connection.Db());
        if (probe.exec(QStringLiteral("SELECT 1")) && probe.next()) return;
        lastError = probe.lastError().text().simplified();
        probe.finish();
        listening = false;
        connection.Close();
    }
    // A failed opening leaves listening false, so the next Check tries again and lastError keeps
    // the reason.
    if (!Open()) return;
    listening = true;
    // The first opening is no reconnect: opened, lost and opened again counts 1.
    if (everListened) ++reconnects;
    everListened = true;
    heard(); // what was told while nobody listened is read now
}
