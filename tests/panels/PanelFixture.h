#pragma once
// The four panels over the real message layer with the port closed: a test delivers received
// messages through the dispatch and reads back the commands the decoders and handlers queued
// (the link is down, so they stay in the queue) and the colours of the shapes.
#include "CommandText.h"
#include "ReceivedMessages.h"
#include "StackFixture.h"
#include "app/StationJig.h"
#include "comms/Com_lvl1.h"
#include "decoders/Rxfunc_unit.h"
#include "messages/Com_lvl2.h"
#include "messages/Com_rwe.h"
#include "panels/TAspen_Form.h"
#include "panels/TBirch_Form.h"
#include "panels/TCedar_Form.h"
#include "panels/TLarch_Form.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

class PanelTest : public ::testing::Test {
  protected:
    // The jig's real decoders and its view of the panels, as at start-up; the panels stand alone.
    PanelTest() {
        jig.TAspen_Form_Main = Aspen = new TTAspen_Form_Main(jig);
        jig.TBirch_Form_Main = Birch = new TTBirch_Form_Main(jig);
        jig.TCedar_Form_Main = Cedar = new TTCedar_Form_Main(jig);
        jig.TLarch_Form_Main = Larch = new TTLarch_Form_Main(jig);
    }
    ~PanelTest() override {
        jig.TAspen_Form_Main = nullptr;
        jig.TBirch_Form_Main = nullptr;
        jig.TCedar_Form_Main = nullptr;
        jig.TLarch_Form_Main = nullptr;
        delete Aspen;
        delete Birch;
        delete Cedar;
        delete Larch;
    }

    void Deliver(uint8_t type, std::initializer_list<uint8_t> data) { DeliverMessage(jig, type, data); }
    void Key(int key, int state) { DeliverKeyReport(jig, key, state); }
    void HeadKey(uint8_t keyByte) { DeliverHeadKey(jig, keyByte); }

    static std::vector<TColor> Colours(const std::vector<TKeyShape>& shapes) {
        std::vector<TColor> out;
        for (const TKeyShape& k : shapes)
            out.push_back(k.shape->brushColor());
        return out;
    }
    // Colour each shape should show when only the given cell is set to value.
    static std::vector<TColor> OnlyCell(const std::vector<TKeyShape>& shapes, int cell, TColor colour) {
        std::vector<TColor> out;
        for (const TKeyShape& k : shapes)
            out.push_back(k.cell == cell ? colour : clWhite);
        return out;
    }

    CommsFixtureOf<TStationJig> stack;
    TStationJig& jig = stack.jig;
    TTLarch_Form_Main* Larch = nullptr;
    TTCedar_Form_Main* Cedar = nullptr;
    TTBirch_Form_Main* Birch = nullptr;
    TTAspen_Form_Main* Aspen = nullptr;
};

using Commands = std::vector<std::string>;
