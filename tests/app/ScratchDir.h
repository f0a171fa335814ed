#pragma once
// A temporary working directory for one test, with the COMN links the station looks for. Every
// link is made, so that no test can reach a real /dev/ttyS*: the ports a test does not use
// point at a device that does not exist.
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <stdexcept>

class ScratchDir {
  public:
    ScratchDir() : previous(QDir::currentPath()) {
        if (!dir.isValid() || !QDir::setCurrent(dir.path())) throw std::runtime_error("no scratch directory");
        for (int n = 0; n <= 9; ++n)
            Link(n, Path(QStringLiteral("missing-device-%1").arg(n)));
    }
    ~ScratchDir() { QDir::setCurrent(previous); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // Points COM<number> at target.
    void Link(int number, const QString& target) {
        const QString name = Path(QStringLiteral("COM%1").arg(number));
        QFile::remove(name);
        if (!QFile::link(target, name)) throw std::runtime_error("cannot make COM link");
    }
    QString Path(const QString& name) const { return dir.filePath(name); }

  private:
    QTemporaryDir dir;
    QString previous;
};
