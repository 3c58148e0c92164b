#pragma once
// Module identities and Settings pages for tests of the shared settings rules.
#include "ModelLimits.h"
#include "SettingsPage.h"

#include <QString>

namespace testkit {

inline protocol::ModuleIdentity Module(const char *model = "R-2416", const char *firmware = "3.00")
{
    protocol::ModuleIdentity m;
    m.model = QString::fromLatin1(model);
    m.firmwareVersion = QString::fromLatin1(firmware);
    m.firmwareMajor = firmware[0] - '0';
    return m;
}

// The lists as a read of the simulator's default module selects them:
// 115200, 8 data bits, 1 stop bit, no parity, no checksum, no error
// response, 2.0A, 125K. Identifier fields and options are left to the test.
inline protocol::SettingsPage DefaultListsPage()
{
    protocol::SettingsPage p;
    p.rs232Baud = protocol::kBaudIndex115200;
    p.dataBit = 3;
    p.stopBit = 0;
    p.parity = 0;
    p.checksum = 0;
    p.errorResponse = 0;
    p.standard = 0;
    p.canBaud = 4;
    return p;
}

// A page as the read leaves it for the simulator's default module.
inline protocol::SettingsPage DefaultsShown()
{
    protocol::SettingsPage p = DefaultListsPage();
    p.acceptanceCodeText = p.acceptanceMaskText = QStringLiteral("000");
    p.txCanIdText = QStringLiteral("001");
    p.txCanId = 1;
    return p;
}

} // namespace testkit
