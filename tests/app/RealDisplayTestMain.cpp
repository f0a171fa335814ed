// main() of a window test that runs on the display it is given (an X server of its own, from
// tools/with-xvfb.sh) and on the offscreen platform where it is given none.
#include "platform/VelmarApplication.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    VelmarApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
