#pragma once
// A fresh jig of the station with its windows as start-up makes them, in a scratch working
// directory whose COM1 is a pty of the test's own, with every message box recorded instead of
// shown.
#include "PtyPair.h"
#include "QtPrinters.h"
#include "ScratchDir.h"
#include "WaitFor.h"
#include "app/StationJig.h"
#include "comms/COM_LVL00.h"
#include "comms/Com_lvl1.h"
#include "data/Dat_unit.h"
#include "decoders/Rxfunc_unit.h"
#include "messages/Com_lvl2.h"
#include "messages/Com_rwe.h"
#include "platform/MessageBoxes.h"
#include "records/StationRecords.h"

#include <gtest/gtest.h>

#include <vector>

struct RecordedBox {
    MessageKind kind;
    QString title;
    QString text;
};

class StationTest : public ::testing::Test {
  protected:
    StationTest() {
        dir.Link(1, pty.slavePath);
        SetMessageBoxSink([this](MessageKind kind, const QString& title, const QString& text) {
            boxes.push_back({kind, title, text});
        });
    }
    ~StationTest() override {
        jig.DestroyWindows();
        ResetStationRecords();
        SetMessageBoxSink({});
    }

    void SetUp() override { jig.CreateWindows(); }

    ScratchDir dir;
    PtyPair pty;
    std::vector<RecordedBox> boxes;
    TStationJig jig;
};

// The link request the station sends to set the link up, as it appears on the line.
inline QByteArray LinkRequestOnLine() {
    return QByteArray::fromHex("161002010E010110038A09");
}
