/*
 * Creates the application object, then returns RunStation's result as exit code.
 */
#include "app/Station.h"
#include "platform/VelmarApplication.h"

int main(int argc, char** argv) {
    VelmarApplication app(argc, argv);
    return RunStation();
}
