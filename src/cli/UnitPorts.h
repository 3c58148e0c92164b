#pragma once
// The units that provision and verify address: ports named by --port and
// the names in a by-id folder (/dev/serial/by-id) that --match takes, with
// the adapter's serial number that such a name carries.
#include <QString>
#include <QStringList>

namespace cli {

inline const QString kDefaultByIdDir = QStringLiteral("/dev/serial/by-id");

// The adapter's serial number in a by-id name: the last "_" part of the
// name after its bus and before "-if<NN>[-port<N>]", e.g.
// "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0" -> "A1B2C3". Empty when the
// name has no such part.
QString AdapterSerialFromByIdName(const QString &name);

// `name` matches the shell pattern `glob` (*, ?, [...]).
bool GlobMatches(const QString &glob, const QString &name);

// The names in `dir` that match any of `globs`, sorted; empty when the
// folder is absent or unreadable.
QStringList MatchingNames(const QString &dir, const QStringList &globs);

// The name in `dir` whose link leads to the device `path` leads to, empty
// when none does.
QString ByIdNameOf(const QString &dir, const QString &path);

} // namespace cli
