#pragma once
// The jigs of one bench PC in one station: the first jig, which is the station as it starts and
// keeps its port in the settings file, and up to three more that the operator opens from the File
// menu, each on a port of its own with its own windows, link, run and verdict. They share what is
// the station's by nature (the lock, the records, the about box). The jigs other than the first
// are kept, by port, in a file of their own beside the settings file, written at File, Exit and
// opened again at the next start.
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TStationJig;

constexpr int MostJigs = 4; // one a port, COM 1 to COM 4
constexpr const char* JigsFileName = "VelmarJigs.ini";

class TBench {
  public:
    TBench();
    ~TBench();
    TBench(const TBench&) = delete;
    TBench& operator=(const TBench&) = delete;

    // Makes the first jig and its windows, then the jigs the jig file keeps (a port the file
    // names twice, or the first jig's, is left out).
    TStationJig& Open();
    TStationJig& First() const { return *jigs.front(); }
    const std::vector<std::unique_ptr<TStationJig>>& Jigs() const { return jigs; }

    // Another jig with its windows on the lowest free port (port index), nullptr when every port
    // has its jig.
    TStationJig* OpenJig(int32_t portIndex);
    TStationJig* OpenJig();
    // File, Open Another Jig: a jig on the lowest free port with its Setup open to choose another;
    // when all four ports have their jig, a box over parent says so.
    void OpenAnotherJig(QWidget* parent);
    // Closes a jig other than the first, once the event that asked for it is over.
    void CloseJig(TStationJig& jig);

    // The jig other than except whose port is portIndex, nullptr when there is none.
    TStationJig* JigOnPort(int32_t portIndex, const TStationJig* except = nullptr) const;
    // The lowest port index no jig has, -1 when all have one.
    int32_t FreePortIndex() const;

    // Asks each jig in turn (the first first) about its unsaved run, over its own window; done
    // hears true once every one is settled, false at the first Cancel.
    void SettleEveryRun(std::function<void(bool)> done);
    // The ports of the jigs other than the first, into the jig file.
    void SaveJigs() const;

  private:
    void SettleFrom(size_t next, std::function<void(bool)> done);

    std::vector<std::unique_ptr<TStationJig>> jigs;
};

// The main window's caption of jig: the first jig's as it has always been, another's naming its
// port ("Velmar Factory Tester - COM2").
QString JigCaption(const TStationJig& jig);
