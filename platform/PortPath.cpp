/*
 * Finds the device path for a port number, both for a first opening and for reopening a lost port,
 * and words the messages when that fails. ResolvePortPath records the link's identity along with
 * the device, and ResolveLostPortPath compares it later to tell an unchanged link from a new one.
 * Nothing here opens a port.
 */
#include "platform/PortPath.h"

#include "platform/FileKind.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {
// The device majors of pseudo-terminal device sides.
constexpr unsigned PseudoTerminalMajorFirst = 136;
constexpr unsigned PseudoTerminalMajorLast = 143;

// The route keeps its defaults, so its empty device tells the caller that there is nothing to
// open.
PortPath Error(const QString& text) {
    PortPath path;
    path.error = text;
    return path;
}

// The device at the end of the link, or the link itself when it leads nowhere.
QString FollowLink(const QByteArray& link) {
    // With a null buffer realpath allocates the result, which has to be freed once it is decoded.
    char* resolved = ::realpath(link.constData(), nullptr);
    if (!resolved) return QFile::decodeName(link);
    const QString device = QFile::decodeName(resolved);
    std::free(resolved);
    return device;
}
} // namespace

QString PortLinkPath(uint16_t number) {
    return QDir::current().filePath(QStringLiteral("COM%1").arg(number));
}

PortPath ResolvePortPath(uint16_t number) {
    const QString name = PortLinkPath(number);
    const QByteArray entry = QFile::encodeName(name);
    struct stat st {};
    // lstat looks at the entry itself; stat would follow the link and hide both its kind and its
    // identity.
    if (::lstat(entry.constData(), &st) != 0) {
        // Saved at once, before later calls can change errno.
        const int error = errno;
        if (error != ENOENT)
            return Error(QStringLiteral("COM%1: %2: %3").arg(number).arg(name, qt_error_string(error)));
        PortPath path;
        // Numbers start at 1 here and at 0 in the device names: COM1 becomes /dev/ttyS0.
        path.route.device = QStringLiteral("/dev/ttyS%1").arg(static_cast<int>(number) - 1);
        return path;
    }
    if (!S_ISLNK(st.st_mode))
        return Error(QStringLiteral("COM%1: %2 is %3, not a link to a serial device; remove it, or make it a "
                                    "link to the unit's port (ln -s /dev/ttyUSB0 COM%1)")
                         .arg(number)
                         .arg(name, FileKindName(st.st_mode)));
    PortPath path;
    path.route.viaLink = true;
    path.route.link = {st.st_dev, st.st_ino, st.st_ctim};
    path.route.device = FollowLink(entry);
    return path;
}

PortPath ResolveLostPortPath(uint16_t number, const PortRoute& lost) {
    if (!lost.viaLink) {
        PortPath path;
        path.route = lost;
        path.route.pseudoTerminal = false;
        return path;
    }
    const QString name = PortLinkPath(number);
    struct stat st {};
    // Checked before resolving again: with the link gone, ResolvePortPath would fall back to
    // /dev/ttyS2 for COM3, a different device from the one lost.
    if (::lstat(QFile::encodeName(name).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return Error(QStringLiteral("COM%1: there is no link %2 now").arg(number).arg(name));
    PortPath path = ResolvePortPath(number);
    // Refused only if the link is unchanged and leads to the old device or, being dangling,
    // resolves to its own path. An unchanged link whose further links now lead elsewhere, say from
    // /dev/pts/5 to /dev/pts/7, is followed.
    if (lost.pseudoTerminal && path.route.link == lost.link &&
        (path.route.device == lost.device || path.route.device == name))
        return Error(
            QStringLiteral("COM%1 (%2): that pseudo-terminal has closed, and its number may now belong to "
                           "another program")
                .arg(number)
                .arg(lost.device));
    return path;
}

// Judges by the device number of the open descriptor, not by its path; a negative or unreadable
// descriptor gives false.
bool IsPseudoTerminal(int fd) {
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    const unsigned deviceMajor = major(st.st_rdev);
    return deviceMajor >= PseudoTerminalMajorFirst && deviceMajor <= PseudoTerminalMajorLast;
}

QString PortLostText(uint16_t number, const PortRoute& lost, const QString& systemReason) {
    const QString what =
        lost.pseudoTerminal
            ? QStringLiteral(
                  "COM%1 (%2): the pseudo-terminal has closed; the station will open COM%1 again as "
                  "soon as it leads to a new one")
            : QStringLiteral(
                  "COM%1 (%2): the device has gone; the station will open it again as soon as it is "
                  "back");
    // Qt's "Unknown error" is no reason at all (a pty whose far end closed gives no errno).
    if (systemReason.isEmpty() || systemReason == QStringLiteral("Unknown error"))
        return what.arg(number).arg(lost.device);
    // The reason is appended, not passed through arg, so a percent sign in it stays as it is.
    return what.arg(number).arg(lost.device) + QStringLiteral("\nThe system reported: ") + systemReason;
}
