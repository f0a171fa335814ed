#pragma once
// Runs build/velmar-unitsim as a child process for a test or a measuring program: in a given
// working directory (where it makes its COMN link), with given arguments, commands written to its
// standard input and its standard output read line by line with a timeout. Plain POSIX, no Qt.
// Link the CMake target velmar_unitsim_process; it also makes sure the simulator is built.
//
//     ScopedTempDir dir;
//     UnitSimProcess sim(dir.Path(), {"--model", "larch"});
//     ASSERT_TRUE(sim.Start()) << sim.Error();
//     ... open sim.LinkPath() (dir/COM1) as the station's port ...
//     ASSERT_TRUE(sim.WaitForLine("LINK UP"));
//     sim.Send("press 5");
//     auto rx = sim.WaitForLine("RX 00 A9");
//
// The destructor stops the child (quit, then SIGTERM, then SIGKILL) and always reaps it; the child
// also gets SIGTERM if the test process dies, so no simulator outlives its test.
//
// Every call here returns within its timeout and none runs an event loop. Code that must keep the
// Qt event loop running while it waits polls instead, with a timeout of zero or the calls that
// never block, from WaitFor.h:
//
//     ASSERT_TRUE(sim.Launch()) << sim.Error();
//     ASSERT_TRUE(WaitFor([&] { return sim.Ready(); }));
//     ASSERT_TRUE(WaitFor([&] { return sim.CountLines("LINK UP") > 0; }));
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <vector>

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it at the end of scope.
class ScopedTempDir {
  public:
    ScopedTempDir();
    ~ScopedTempDir();
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

class UnitSimProcess {
  public:
    using Ms = std::chrono::milliseconds;

    // The simulator this build made.
    static std::string DefaultExecutable();

    UnitSimProcess(std::string workDir, std::vector<std::string> args,
                   std::string executable = DefaultExecutable());
    ~UnitSimProcess();
    UnitSimProcess(const UnitSimProcess&) = delete;
    UnitSimProcess& operator=(const UnitSimProcess&) = delete;

    // Starts the child and waits for its READY line. False, with Error() saying why, when it
    // could not be started or did not get ready in time (it is then stopped again).
    bool Start(Ms timeout = Ms(5000));
    // Starts the child without waiting for it; false, with Error(), when it could not be started.
    bool Launch();
    // True once the READY line has come; reads what is waiting and never blocks.
    bool Ready();
    const std::string& Error() const { return error_; }
    pid_t Pid() const { return pid_; }
    bool Running();

    // From the READY line: the pty device, and the link to it in the working directory
    // (empty with --port).
    const std::string& DevicePath() const { return devicePath_; }
    std::string LinkPath() const;

    // Writes one command line (the newline is added). False when the child no longer reads.
    bool Send(const std::string& line);

    // The next output line, after the one the last wait returned, that starts with prefix (or
    // matches pattern); nothing when the timeout passes or the child's output ends first. Lines
    // passed over stay in Lines().
    std::optional<std::string> WaitForLine(const std::string& prefix, Ms timeout = Ms(5000));
    std::optional<std::string> WaitForLine(const std::regex& pattern, Ms timeout = Ms(5000));
    // Sends "show" and returns its lines, from MODEL up to (without) END.
    std::optional<std::vector<std::string>> Show(Ms timeout = Ms(5000));
    // The value of one show item, e.g. ShowItem("DISPLAY row 1: ") gives "\" Key 5\"".
    std::optional<std::string> ShowItem(const std::string& prefix, Ms timeout = Ms(5000));

    // Every line read so far, after reading what is waiting now.
    const std::vector<std::string>& Lines();
    size_t CountLines(const std::string& prefix);
    // Every line read so far, after reading what is waiting now, handed over and forgotten, so
    // that a long run keeps no history of its own; later waits look only at later lines.
    std::vector<std::string> TakeLines();

    // Asks the child to quit, waits up to grace, then SIGTERM, then SIGKILL; always reaps it.
    // Returns its exit status (128 + signal when killed), or nothing if it never ran.
    std::optional<int> Stop(Ms grace = Ms(3000));
    // Kills the child at once (SIGKILL), as a cable pulled out: its pty master closes. Reaps it
    // and reads the rest of its output.
    void Kill();

    // The read end of its standard output, for a caller that watches it in an event loop (and
    // then reads through Lines()); -1 once stopped. OutputEnded() once it has closed.
    int OutputFd() const { return stdoutFd_; }
    bool OutputEnded() const { return outputEnded_; }

  private:
    // Reads output for at most timeout; false once the output has ended.
    bool ReadSome(Ms timeout);
    template <typename Match> std::optional<std::string> WaitFor(Match match, Ms timeout);
    bool Reap(bool block);
    // Takes the device and link from the READY line.
    void TakeReadyLine(const std::string& line);

    std::string workDir_;
    std::vector<std::string> args_;
    std::string executable_;
    std::string error_;
    std::string devicePath_;
    std::string linkName_;
    pid_t pid_ = -1;
    int stdinFd_ = -1;
    int stdoutFd_ = -1;
    bool outputEnded_ = false;
    std::optional<int> exitStatus_;
    std::string partial_;
    std::vector<std::string> lines_;
    size_t cursor_ = 0;
    bool ready_ = false;
};
