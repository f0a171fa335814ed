// The line tests' main: an application object for the processes, sockets and database
// connections, and for the tests that need one, a PostgreSQL server of the binary's own.
#include "LineServerFixture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

PostgresServer* LineServer = nullptr;
bool LineServerUp = false;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
#ifdef VELMAR_LINE_SERVER_TESTS
    PostgresServer server;
    LineServer = &server;
    LineServerUp = PostgresServer::Available() && server.Start();
#endif
    const int result = RUN_ALL_TESTS();
    LineServer = nullptr;
    return result;
}
