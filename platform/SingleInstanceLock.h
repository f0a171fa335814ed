#pragma once
// One copy of the station at a time: an advisory lock on a file of its own in the user's
// runtime folder. The system releases the lock when the holding process ends, however it ends,
// so only a running copy ever holds it; what the file contains does not matter.
#include <QString>

class SingleInstanceLock {
  public:
    enum class Outcome {
        Acquired,
        HeldByAnotherCopy,
        // The folder or the file cannot be used for the lock; Problem() says where and why.
        PlaceUnusable,
    };

    // The lock named name in the user's runtime folder.
    explicit SingleInstanceLock(const QString& name);
    // The lock named name in folder.
    SingleInstanceLock(const QString& folder, const QString& name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // Never blocks.
    Outcome TryAcquire();
    void Release();
    bool Held() const { return fd >= 0; }

    QString FilePath() const { return path; }
    // For the operator, after PlaceUnusable: the folder on the first line, the reason on the second.
    QString Problem() const { return problem; }

  private:
    Outcome Unusable(const QString& reason);

    QString folder;
    QString path;
    QString problem;
    int fd = -1;
};

constexpr const char* SingleInstanceName = "SingleInstanceOf52841";
