// ports: the serial devices present, with the COM number that opens each.
#include "ComPortMap.h"
#include "Commands.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QSerialPortInfo>

namespace cli {

namespace {

// The highest COM number looked at for VELTARO_COM<n> and the fixed table.
constexpr int kMaxComNumber = 256;

struct PortRow {
    QString device;
    int com = 0;
    QString description, manufacturer, vidPid, serial;
};

// The COM number whose mapping names `device`, 0 when none does.
int ComNumberOf(const QString &device)
{
    // Comparing both the literal name and the resolved path lets a symbolic link, such as a by-id
    // name, match the device it points to.
    const QString canonical = QFileInfo(device).canonicalFilePath();
    // Numbers are tried from 1 upward, so when several COM numbers map to the same device, the
    // lowest one is reported.
    for (int n = 1; n <= kMaxComNumber; ++n) {
        const QString mapped = ComDeviceName(n);
        if (!mapped.isEmpty() && (mapped == device || QFileInfo(mapped).canonicalFilePath() == canonical))
            return n;
    }
    return 0;
}

// Gives four zero-padded lowercase hex digits for each ID, for example vendor 0x403 and product
// 0x6001 give "0403:6001". It is empty unless both IDs are known.
QString VidPid(const QSerialPortInfo &info)
{
    if (!info.hasVendorIdentifier() || !info.hasProductIdentifier())
        return {};
    return QStringLiteral("%1:%2").arg(info.vendorIdentifier(), 4, 16, QLatin1Char('0')).arg(info.productIdentifier(), 4, 16, QLatin1Char('0'));
}

QList<PortRow> PresentPorts()
{
    // The rows the system lists come first, then devices that only a VELTARO_COM<n> variable
    // names.
    QList<PortRow> rows;
    QStringList seen;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        PortRow row{info.systemLocation(), ComNumberOf(info.systemLocation()), info.description(),
                    info.manufacturer(), VidPid(info), info.serialNumber()};
        rows << row;
        // Canonical paths are kept so that a variable naming a link to an already listed device
        // adds no second row.
        seen << QFileInfo(row.device).canonicalFilePath();
    }
    // Devices named by VELTARO_COM<n> (pseudo-terminals of the simulator, say)
    // that the system's list does not know.
    for (int n = 1; n <= kMaxComNumber; ++n) {
        const QString device = QString::fromLocal8Bit(qgetenv("VELTARO_COM" + QByteArray::number(n)));
        // A variable is skipped when it is unset or empty, when it names no existing file, or when
        // its device is already listed.
        if (device.isEmpty() || !QFileInfo::exists(device) || seen.contains(QFileInfo(device).canonicalFilePath()))
            continue;
        // The COM number is the variable's own n, not a lookup through ComNumberOf.
        rows << PortRow{device, n, QStringLiteral("named by VELTARO_COM%1").arg(n), {}, {}, {}};
        seen << QFileInfo(device).canonicalFilePath();
    }
    return rows;
}

QByteArray Text(const QList<PortRow> &rows)
{
    QByteArray out;
    for (const PortRow &r : rows) {
        // A COM number of 0 prints as "-", and so does any empty field, which keeps every line at
        // six tab-separated columns.
        const QString com = r.com ? QStringLiteral("COM%1").arg(r.com) : QStringLiteral("-");
        QStringList fields{r.device, com, r.description.isEmpty() ? "-" : r.description,
                           r.manufacturer.isEmpty() ? "-" : r.manufacturer, r.vidPid.isEmpty() ? "-" : r.vidPid,
                           r.serial.isEmpty() ? "-" : r.serial};
        out += fields.join(u'\t').toUtf8() + '\n';
    }
    return out;
}

QByteArray Json(const QList<PortRow> &rows)
{
    QJsonArray array;
    for (const PortRow &r : rows) {
        // An unmapped device gets a JSON null for "com" rather than 0.
        array.append(QJsonObject{{"device", r.device}, {"com", r.com ? QJsonValue(r.com) : QJsonValue()}, {"description", r.description}, {"manufacturer", r.manufacturer}, {"vid_pid", r.vidPid}, {"serial_number", r.serial}});
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

int Run(CommandContext &context)
{
    const QList<PortRow> rows = PresentPorts();
    WriteOut(context.global.format == OutputFormat::Json ? Json(rows) : Text(rows));
    return kExitDone;
}

} // namespace

Command PortsCommand()
{
    // The command takes no options and no positional arguments.
    return {"ports",
            "List the serial devices present: device, COM number, description, manufacturer, VID:PID, serial number.",
            {},
            {},
            Run};
}

} // namespace cli
