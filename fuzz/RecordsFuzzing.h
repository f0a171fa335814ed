#pragma once
// What the fuzz targets over the test records share: the check that stops a run, a scratch folder
// for the files they make at every input, and what a text with its passwords hidden looks like.
#include "FuzzCheck.h"
#include <QByteArray>
#include <QDir>
#include <QRegularExpression>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// In memory where the system has a folder for it: making and removing inodes on a disk's file
// system takes most of a run's time otherwise.
inline QByteArray ScratchFolder() {
    return ::access("/dev/shm", W_OK) == 0 ? QByteArray("/dev/shm") : QDir::tempPath().toLocal8Bit();
}

// Whether every password word of text (password=, in any case) and every password of a
// postgresql:// address in it is ***, as WithoutPasswords leaves them.
inline bool AllHidden(const QString& text) {
    static const QRegularExpression word(QStringLiteral("password\\s*=\\s*"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression uri(QStringLiteral("://[^/@\\s:]*:([^/@\\s]*)@"));
    for (auto it = word.globalMatch(text); it.hasNext();)
        if (!text.mid(it.next().capturedEnd()).startsWith(QLatin1String("***"))) return false;
    for (auto it = uri.globalMatch(text); it.hasNext();)
        if (it.next().captured(1) != QLatin1String("***")) return false;
    return true;
}
