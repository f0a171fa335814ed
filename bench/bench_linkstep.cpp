// One link step for a received link transfer carrying a Larch key report: the receiver and the
// drain, the trace line into the (hidden) serial monitor, the link's acknowledge, MsgDispatch,
// RxLarchKeyReport with the repaint of the panel's shapes, and the queued echo of the key name
// going out as the next link transfer. The panel sits maximised in an MDI area as in the station,
// on the offscreen platform; the port is the fake one, so the echo is recorded, not sent.
//
// Each iteration presses one of the keys 2..9 (keys without a test action). Between iterations,
// outside the timing, the unit's acknowledge of the echo gives the credit back and the key is
// painted green again, so that every timed press really changes a shape's colour.
#include "CommsFixture.h"
#include "FakeSerialPort.h"
#include "app/StationJig.h"
#include "decoders/Rxfunc_unit.h"
#include "decoders/SelectedModel.h"
#include "monitor/MON_Form.h"
#include "panels/TLarch_Form.h"
#include "platform/MdiChild.h"
#include "platform/VelmarApplication.h"
#include "sim/LineFraming.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

namespace {

// The unit's frames are the simulator's own, apart from the station's codec.
std::vector<uint8_t> KeyReportTransfer(uint8_t seq, uint8_t key, uint8_t state) {
    return unitsim::EncodeLongFrame({0x04, seq, 0x01, 0x00, 0x00, 0xC1, 0x00, 0x00, 0x00, 0x02, key, state});
}

std::vector<uint8_t> UnitAcknowledge(uint8_t next) {
    return unitsim::EncodeLongFrame({0x02, next, 0x01, 0x00});
}

// Counts the paint events a widget really gets.
class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// A jig of the station over the fake port with the station's own upcalls, the hidden serial
// monitor and the Larch panel shown, and a link established with one credit.
class LarchStation {
  public:
    LarchStation() {
        jig.InstallUpcalls(&jig.Bridge);
        jig.MON_Form_Monitor = new TMON_Form_Monitor(jig);
        area = std::make_unique<QMdiArea>();
        area->resize(800, 520);
        jig.TLarch_Form_Main = new TTLarch_Form_Main(jig);
        area->addSubWindow(jig.TLarch_Form_Main, TTLarch_Form_Main::SubWindowFlags());
        area->show();
        ShowMaximisedChild(jig.TLarch_Form_Main);
        for (const TKeyShape& key : jig.TLarch_Form_Main->KeyShapes)
            key.shape->installEventFilter(&paints);
        QCoreApplication::processEvents();

        SetSelectedModel(jig, ModelLarch);
        stack.port->Open();
        InitLinkSequence(jig);
        jig.ComLvl1.LinkState = LinkEstablished;
        jig.ComLvl1.SendCredit = 1;
    }
    ~LarchStation() {
        jig.InstallUpcalls(nullptr);
        area.reset(); // takes the panel with it
        jig.TLarch_Form_Main = nullptr;
        delete jig.MON_Form_Monitor;
        jig.MON_Form_Monitor = nullptr;
    }
    LarchStation(const LarchStation&) = delete;
    LarchStation& operator=(const LarchStation&) = delete;

    void Feed(const std::vector<uint8_t>& line) {
        ReceiveBytesAndDrain(jig, line.data(), static_cast<int>(line.size()), false);
    }

    TShape* ShapeOfCell(int cell) const {
        for (const TKeyShape& key : jig.TLarch_Form_Main->KeyShapes)
            if (key.cell == cell) return key.shape;
        return nullptr;
    }

    CommsFixtureOf<TStationJig> stack; // installs its recorder; replaced by the jig's bridge above
    TStationJig& jig = stack.jig;
    PaintCounter paints;
    std::unique_ptr<QMdiArea> area;
};

constexpr std::array<uint8_t, 8> PlainKeys = {2, 3, 4, 5, 6, 7, 8, 9};

// range(0): 1 runs the event loop inside the timing, so that the repaint of the shapes (and the
// monitor's catch-up) are measured; 0 stops at what the link step itself does.
void BM_LinkStepKeyReport(benchmark::State& state) {
    const bool paint = state.range(0) != 0;
    LarchStation station;
    TStationJig& jig = station.jig;
    QCoreApplication::processEvents();
    int64_t timedPaints = 0;
    int64_t echoBytes = 0;
    size_t k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const uint8_t key = PlainKeys[k++ % PlainKeys.size()];
        const std::vector<uint8_t> report = KeyReportTransfer(jig.ComLvl1.NextRecvSeq, key, 0);
        station.stack.port->written.clear();
        const int paintsBefore = station.paints.paints;
        state.ResumeTiming();

        station.Feed(report);
        if (paint) QCoreApplication::processEvents();

        state.PauseTiming();
        timedPaints += station.paints.paints - paintsBefore;
        echoBytes += static_cast<int64_t>(station.stack.port->written.size());
        // The unit acknowledges the echo and grants credit again; the key goes back to green.
        station.Feed(UnitAcknowledge(jig.ComLvl1.NextSendSeq));
        jig.Dat.KeyResults[key] = 2;
        if (TShape* shape = station.ShapeOfCell(key)) shape->setBrushColor(KeyColours[2]);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["line_bytes_out"] =
        benchmark::Counter(static_cast<double>(echoBytes) / static_cast<double>(state.iterations()));
    state.counters["timed_paints"] =
        benchmark::Counter(static_cast<double>(timedPaints) / static_cast<double>(state.iterations()));
    state.counters["resets"] = static_cast<double>(jig.ComLvl1.Stats.FullLinkResets);
}
BENCHMARK(BM_LinkStepKeyReport)->ArgName("paint")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    VelmarApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
