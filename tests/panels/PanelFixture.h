#pragma once
// The four panels over the real message layer with the port closed: a test delivers received
// messages through the dispatch and reads back the commands the decoders and handlers queued
// (the link is down, so they stay in the queue) and the colours of the shapes.
#include "CommandText.h"
#include "ReceivedMessages.h"
#include "StackFixture.h"
#include "StationStartState.h"
#include "app/FormsPanelView.h"
#include "comms/Com_lvl1.h"
#include "messages/Com_lvl2.h"
#include "messages/Com_rwe.h"
#include "decoders/Rxfunc_unit.h"
#include "panels/TAspen_Form.h"
#include "panels/TBirch_Form.h"
#include "panels/TCedar_Form.h"
#include "panels/TLarch_Form.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

class PanelTest : public ::testing::Test {
  protected:
    PanelTest() {
        RestoreStationStartState();
        // The real decoders and the application's view of the panels, as at start-up.
        InstallRxDecoders();
        InstallPanelView(&view);
        TAspen_Form_Main = new TTAspen_Form_Main;
        TBirch_Form_Main = new TTBirch_Form_Main;
        TCedar_Form_Main = new TTCedar_Form_Main;
        TLarch_Form_Main = new TTLarch_Form_Main;
        Larch = TLarch_Form_Main;
        Cedar = TCedar_Form_Main;
        Birch = TBirch_Form_Main;
        Aspen = TAspen_Form_Main;
    }
    ~PanelTest() override {
        InstallPanelView(nullptr);
        MsgInstallDecoders(nullptr);
        delete TAspen_Form_Main;
        delete TBirch_Form_Main;
        delete TCedar_Form_Main;
        delete TLarch_Form_Main;
        TAspen_Form_Main = nullptr;
        TBirch_Form_Main = nullptr;
        TCedar_Form_Main = nullptr;
        TLarch_Form_Main = nullptr;
    }

    void Deliver(uint8_t type, std::initializer_list<uint8_t> data) { DeliverMessage(type, data); }
    void Key(int key, int state) { DeliverKeyReport(key, state); }
    void HeadKey(uint8_t keyByte) { DeliverHeadKey(keyByte); }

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

    StackFixture stack;
    TFormsPanelView view;
    TTLarch_Form_Main* Larch = nullptr;
    TTCedar_Form_Main* Cedar = nullptr;
    TTBirch_Form_Main* Birch = nullptr;
    TTAspen_Form_Main* Aspen = nullptr;
};

using Commands = std::vector<std::string>;
