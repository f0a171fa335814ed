#pragma once
// One copy of the station at a time: a lock file of the given name in the user's runtime
// folder. A lock left by a copy that crashed is taken over.
#include <QLockFile>
#include <QString>

#include <memory>

class SingleInstanceLock {
  public:
    explicit SingleInstanceLock(const QString& name);
    ~SingleInstanceLock();

    // True when this process now holds the lock; false when another running copy holds it.
    bool TryAcquire();
    void Release();
    bool Held() const { return held; }

    QString FilePath() const { return path; }

  private:
    QString path;
    std::unique_ptr<QLockFile> lock;
    bool held = false;
};

constexpr const char* SingleInstanceName = "SingleInstanceOf52841";
