/*
 * Owns the station's jigs in one vector, where the first entry is the jig opened at the start and
 * the later ones are those opened beside it. Open builds the first jig and then reopens the jigs
 * its file lists, OpenJig adds one on a port that no other jig has, and SaveJigs files the later
 * jigs' ports for the next start. Ports are held as indexes from 0 but filed as COM numbers from
 * 1. Closing a jig goes through the event queue, and the questions about unsaved runs pass along
 * the vector one jig at a time.
 */
#include "app/Bench.h"

#include "app/MainForm.h"
#include "app/SaveTestRecord.h"
#include "app/StationJig.h"
#include "data/Dat_unit.h"
#include "platform/MessageBoxes.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTimer>

#include <algorithm>

namespace {
constexpr const char* JigsGroup = "jigs";
constexpr const char* PortKey = "ComPort"; // COM 2 as 2

// Another jig's window beside the ones open: the four of a bench fill the screen two by two. The
// window manager's frame is known only once it has framed the window: placed again then, so that
// no caption runs off the screen.
void PlaceBeside(TStationJig& jig, size_t place) {
    QWidget* window = jig.MF_Form_MainForm;
    if (!window) return;
    const auto put = [window, place] {
        const QScreen* screen = window->screen();
        if (!screen) return;
        const QRect room = screen->availableGeometry();
        const QSize frame = window->frameGeometry().size().expandedTo(window->size());
        // Places fill the screen row by row: 0 is top left, 1 top right, 2 bottom left, and 3
        // gives column 1, row 1, bottom right.
        const int column = static_cast<int>(place % 2), row = static_cast<int>(place / 2);
        // QRect::right() is the last pixel inside, hence the + 1: on a room 1920 wide from 0, a
        // frame 820 wide goes to 1919 + 1 - 820 = 1100. The max keeps a window wider than the room
        // at its left edge.
        const int left = column == 0 ? room.left() : std::max(room.left(), room.right() + 1 - frame.width());
        const int top = row == 0 ? room.top() : std::max(room.top(), room.bottom() + 1 - frame.height());
        window->move(left, top);
    };
    put();
    // The window is the timer's context, so the second placing is dropped if the window is
    // destroyed within the 300 ms.
    QTimer::singleShot(300, window, put);
}
} // namespace

TBench::TBench() = default;

TBench::~TBench() {
    // The other jigs before the first, as they were opened after it.
    while (!jigs.empty())
        jigs.pop_back();
}

TStationJig& TBench::Open() {
    jigs.push_back(std::make_unique<TStationJig>());
    // Set before the windows are made, because the File menu offers another jig only when the jig
    // has a bench.
    jigs.back()->Bench = this;
    jigs.back()->CreateWindows();
    QSettings file(QString::fromLatin1(JigsFileName), QSettings::IniFormat);
    const int kept = file.beginReadArray(QString::fromLatin1(JigsGroup));
    std::vector<int32_t> ports;
    for (int i = 0; i < kept; ++i) {
        file.setArrayIndex(i);
        bool ok = false;
        const int32_t port = file.value(QString::fromLatin1(PortKey)).toInt(&ok);
        // An entry that is not a number is skipped; a filed 3 becomes index 2.
        if (ok) ports.push_back(port - 1);
    }
    file.endArray();
    // The first jig has loaded its port by now, so the check also catches an entry that repeats
    // it. Of two entries for one port the earlier opens.
    for (int32_t port : ports)
        if (port >= 0 && port < MostJigs && !JigOnPort(port)) OpenJig(port);
    // With jigs beside it the first takes the first place of the screen, not its middle.
    if (jigs.size() > 1) PlaceBeside(First(), 0);
    return First();
}

TStationJig* TBench::OpenJig(int32_t portIndex) {
    if (jigs.size() >= MostJigs || portIndex < 0 || portIndex >= MostJigs || JigOnPort(portIndex))
        return nullptr;
    auto jig = std::make_unique<TStationJig>();
    jig->Bench = this;
    // This flag and the port must be in place before CreateWindows: the main window loads the
    // settings file only for the first jig, and a later jig's caption names its port.
    jig->FirstJig = false;
    jig->Dat.SettingsRecord.ComPortIndex = portIndex;
    jig->CreateWindows();
    // The jig is not in the vector yet, so the vector's size is its own place: the second jig gets
    // place 1.
    if (!jigs.empty() && jigs.front()->MF_Form_MainForm) PlaceBeside(*jig, jigs.size());
    jigs.push_back(std::move(jig));
    return jigs.back().get();
}

TStationJig* TBench::OpenJig() {
    const int32_t free = FreePortIndex();
    return free < 0 ? nullptr : OpenJig(free);
}

void TBench::OpenAnotherJig(QWidget* parent) {
    TStationJig* jig = OpenJig();
    if (!jig) {
        ShowMessageBox(MessageKind::Plain, QStringLiteral("Open Another Jig"),
                       QStringLiteral("Every port, COM 1 to COM 4, has its jig already. Close a jig's window "
                                      "before you open another."),
                       parent);
        return;
    }
    jig->MF_Form_MainForm->raise();
    jig->MF_Form_MainForm->activateWindow();
    jig->MF_Form_MainForm->Setup1Click();
}

void TBench::CloseJig(TStationJig& jig) {
    if (&jig == &First()) return;
    TStationJig* gone = &jig;
    // The jig's window is still in its own close event: it goes once that is over.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, gone] {
            // The pointer is only compared, so a second request to close the same jig finds
            // nothing and erases nothing.
            const auto found =
                std::find_if(jigs.begin(), jigs.end(),
                             [gone](const std::unique_ptr<TStationJig>& j) { return j.get() == gone; });
            if (found != jigs.end()) jigs.erase(found);
        },
        Qt::QueuedConnection);
}

TStationJig* TBench::JigOnPort(int32_t portIndex, const TStationJig* except) const {
    for (const auto& jig : jigs)
        if (jig.get() != except && jig->Dat.SettingsRecord.ComPortIndex == portIndex) return jig.get();
    return nullptr;
}

int32_t TBench::FreePortIndex() const {
    for (int32_t port = 0; port < MostJigs; ++port)
        if (!JigOnPort(port)) return port;
    return -1;
}

void TBench::SettleEveryRun(std::function<void(bool)> done) {
    SettleFrom(0, std::move(done));
}

void TBench::SettleFrom(size_t next, std::function<void(bool)> done) {
    if (next >= jigs.size()) return done(true);
    TStationJig& jig = *jigs[next];
    // The answer may come after this call has returned, so the walk goes on from the callback and
    // not in a loop. A refusal ends it at once, and the jigs after this one are not asked.
    SettleUnsavedRun(jig, jig.MF_Form_MainForm, [this, next, done = std::move(done)](bool settled) {
        if (!settled) return done(false);
        SettleFrom(next + 1, done);
    });
}

void TBench::SaveJigs() const {
    // A station of one jig leaves no jig file behind.
    if (jigs.size() < 2) {
        QFile::remove(QString::fromLatin1(JigsFileName));
        return;
    }
    QSettings file(QString::fromLatin1(JigsFileName), QSettings::IniFormat);
    // Emptied first, so that no port of a jig closed since the last save stays in the file.
    file.clear();
    file.beginWriteArray(QString::fromLatin1(JigsGroup));
    for (size_t i = 1; i < jigs.size(); ++i) {
        // The first jig is left out, so jig 1 is filed as entry 0.
        file.setArrayIndex(static_cast<int>(i - 1));
        file.setValue(QString::fromLatin1(PortKey), ComPortNumber(jigs[i]->Dat));
    }
    file.endArray();
    file.sync();
}

QString JigCaption(const TStationJig& jig) {
    const QString title = QStringLiteral("Velmar Factory Tester");
    if (jig.FirstJig) return title;
    return title + QStringLiteral(" - COM%1").arg(ComPortNumber(jig.Dat));
}
