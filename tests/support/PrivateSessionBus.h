// A Qt Test program run on a session bus of its own (dbus-run-session with the tests' bus
// configuration, private-session-bus.conf beside this file): what the program asks over D-Bus
// reaches the test's own services, never the desktop the tests happen to run on. Where
// dbus-run-session is missing, the program runs with no session bus at all.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <climits>
#include <vector>

#include <unistd.h>

// "1" in the program on the private bus, "0" in one without any bus.
inline const char* const PrivateBusMark = "QEN_TEST_PRIVATE_BUS";

// Called first thing in main(): starts the program again under dbus-run-session and returns only
// in the program that then runs (on the private bus, or on none).
inline void runOnPrivateSessionBus(int argc, char** argv, const char* busConfig)
{
    if (qEnvironmentVariableIsSet(PrivateBusMark))
        return;
    qputenv(PrivateBusMark, "1");
    char self[PATH_MAX] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) > 0) {
        const QByteArray config = QByteArray("--config-file=") + busConfig;
        std::vector<char*> command{const_cast<char*>("dbus-run-session"),
                                   const_cast<char*>(config.constData()), const_cast<char*>("--"), self};
        for (int i = 1; i < argc; ++i)
            command.push_back(argv[i]);
        command.push_back(nullptr);
        execvp(command.front(), command.data());
    }
    // No dbus-run-session: no bus at all, rather than the desktop's.
    qputenv(PrivateBusMark, "0");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/qen-test-bus");
}
