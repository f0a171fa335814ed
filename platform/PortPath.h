#pragma once
// Where port number N leads, seen from the working directory. A symbolic link named COMN leads
// to the device it points to (through any further links); only where there is no COMN entry at
// all does N stand for /dev/ttyS<N-1>. Any other COMN entry (a file, a folder, a FIFO) is an
// error that names it.
//
// A port that was open and whose device has gone is opened again only through the name it was
// opened by: the same COMN link, resolved again at each attempt, or the same device path. A
// pseudo-terminal that has gone never comes back (the system gives its number to the next
// program that asks), so an unchanged COMN link to it leads nowhere; a new link is followed.
#include <QString>

#include <cstdint>
#include <ctime>
#include <sys/types.h>

// A link as it stands on the disk: a link made again under the same name is another link.
struct PortLinkIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{};

    bool operator==(const PortLinkIdentity& other) const {
        return device == other.device && inode == other.inode && changed.tv_sec == other.changed.tv_sec &&
               changed.tv_nsec == other.changed.tv_nsec;
    }
};

// How the port is (or was) reached.
struct PortRoute {
    QString device;        // the device opened
    bool viaLink = false;  // through the COMN link
    PortLinkIdentity link; // that link, when viaLink
    bool pseudoTerminal = false;
};

struct PortPath {
    PortRoute route; // route.device is empty when there is nothing to open
    QString error;   // then: why, for the operator
};

// The place of the COMN entry of port number.
QString PortLinkPath(uint16_t number);

// At Start: the COMN link's device, /dev/ttyS<N-1> where there is no COMN entry, or an error.
// A link that leads nowhere gives its own path, which fails to open as a missing device.
PortPath ResolvePortPath(uint16_t number);

// While the port is lost: only through the route it was open by.
PortPath ResolveLostPortPath(uint16_t number, const PortRoute& lost);

// Whether the open descriptor is the device side of a pseudo-terminal.
bool IsPseudoTerminal(int fd);

// The two lines that tell the operator the port has gone: what happened, in words, then the
// system's reason.
QString PortLostText(uint16_t number, const PortRoute& lost, const QString& systemReason);
