/*
 * Puts the file type held in a stat mode into words; permission bits play no part.
 */
#include "platform/FileKind.h"

#include <sys/stat.h>

QString FileKindName(mode_t mode) {
    if (S_ISREG(mode)) return QStringLiteral("a regular file");
    if (S_ISDIR(mode)) return QStringLiteral("a folder");
    // Needs a mode from lstat, as stat follows links.
    if (S_ISLNK(mode)) return QStringLiteral("a symbolic link");
    if (S_ISFIFO(mode)) return QStringLiteral("a FIFO");
    if (S_ISSOCK(mode)) return QStringLiteral("a socket");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("a device");
    return QStringLiteral("of an unknown kind");
}
