// Settings files of every length from 0 to 64 bytes with random content: the station starts,
// takes the port number the file gives, and File, Exit writes back the 28 reserved bytes as it
// read them. Start is never pressed, so no port is opened whatever number the file names.
#include "ScratchDir.h"
#include "app/MainForm.h"
#include "app/Station.h"
#include "app/StationJig.h"
#include "comms/COM_LVL00.h"
#include "comms/Com_lvl1.h"
#include "data/Dat_unit.h"
#include "decoders/Rxfunc_unit.h"
#include "messages/Com_lvl2.h"
#include "messages/Com_rwe.h"
#include "platform/MessageBoxes.h"

#include <QAction>
#include <QByteArray>
#include <QFile>

#include <gtest/gtest.h>

#include <random>

namespace {
QByteArray RandomBytes(int length, std::mt19937& random) {
    QByteArray bytes(length, '\0');
    for (char& b : bytes)
        b = static_cast<char>(random());
    return bytes;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

TEST(DamagedSettings, EveryLengthUpTo64StartsWithItsPortAndKeepsTheReservedBytes) {
    ScratchDir dir;
    std::vector<QString> boxes;
    SetMessageBoxSink([&boxes](MessageKind, const QString&, const QString& text) { boxes.push_back(text); });
    std::mt19937 random(52841);
    const QString path = dir.Path(QString::fromLatin1(SettingsFileName));
    for (int length = 0; length <= 64; ++length) {
        SCOPED_TRACE(length);
        const QByteArray content = RandomBytes(length, random);
        WriteFile(path, content);
        // What the first 32 bytes say, a short file leaving the rest zero.
        QByteArray record = content.left(SettingsRecordSize);
        record.append(QByteArray(SettingsRecordSize - record.size(), '\0'));
        const auto b = [&record](int i) { return static_cast<uint32_t>(static_cast<uint8_t>(record[i])); };
        const uint32_t index = b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;

        // A fresh jig: the station as it starts.
        TStationJig& jig = CreateStation();
        EXPECT_EQ(jig.COM_LVL0_Serial->ApdComPort1->ComNumber(), static_cast<uint16_t>((index & 0xFFFF) + 1));
        EXPECT_FALSE(SerialPortIsOpen(jig));
        jig.MF_Form_MainForm->Exit1->trigger();
        DestroyStation();

        QFile saved(path);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll().toHex(' ').toStdString(), record.toHex(' ').toStdString());
    }
    EXPECT_TRUE(boxes.empty());
    SetMessageBoxSink({});
}
} // namespace
