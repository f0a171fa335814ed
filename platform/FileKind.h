#pragma once
// What stands at a path, in words for a message that names it ("COM1 is a folder, ..."):
// a regular file, a folder, a symbolic link, a FIFO, a socket or a device.
#include <QString>

#include <sys/types.h>

QString FileKindName(mode_t mode);
