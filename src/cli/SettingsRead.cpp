#include "SettingsRead.h"

#include "BitRate.h"
#include "ConversionError.h"
#include "HexText.h"
#include "Identification.h"
#include "Settings.h"

#include <QLocale>

namespace cli {

namespace {

using protocol::NamedValues;

QByteArray ReadGroup(ModuleLink &link, const QByteArray &query, const char *windowText)
{
    const QByteArray reply = link.Exchange(query);
    if (reply.isEmpty())
        throw CliError(kExitNoAnswer, QStringLiteral("no answer to %1 (\"%2\")")
                                          .arg(QString::fromLatin1(query.chopped(1)), QString::fromLatin1(windowText)));
    return reply;
}

QString Named(const char *key, int code)
{
    const QString name = protocol::NameOfCode(*protocol::FindSettingKey(QString::fromLatin1(key)), code);
    return name.isEmpty() ? QStringLiteral("unknown code %1").arg(code) : name;
}

} // namespace

ModuleReading ReadModule(ModuleLink &link, const QString &command)
{
    ModuleReading reading;
    reading.wake = link.WakeUp();
    RequireMode(reading.wake, ModuleMode::Configuration, command);
    reading.identity = link.Identify(reading.wake);
    reading.rs232Reply = ReadGroup(link, protocol::kQueryRs232, "Get Module COM Setting Error!");
    reading.canReply = ReadGroup(link, protocol::kQueryCan, "Get Module CAN Setting Error!");
    const protocol::CanCodes can = protocol::ParseCanCodes(reading.canReply);
    if (protocol::IsVersion3Firmware(reading.identity.firmware) && can.baud == protocol::kCanBaudUserDefined)
        reading.timingReply = ReadGroup(link, protocol::kQueryTiming, "Get Module CAN Setting Error2!");
    return reading;
}

NamedValues NamedSettings(const ModuleReading &reading)
{
    using namespace protocol;
    NamedValues values;
    const Rs232Codes rs = ParseRs232Reply(reading.rs232Reply);
    values << QPair<QString, QString>{"rs232.baud", Named("rs232.baud", rs.baud)}
           << QPair<QString, QString>{"rs232.data_bits", Named("rs232.data_bits", rs.dataBit)}
           << QPair<QString, QString>{"rs232.stop_bits", Named("rs232.stop_bits", rs.stopBit)}
           << QPair<QString, QString>{"rs232.parity", Named("rs232.parity", rs.parity)}
           << QPair<QString, QString>{"rs232.checksum", BoolName(rs.checksum != 0)}
           << QPair<QString, QString>{"rs232.error_response", BoolName(rs.errorResponse != 0)};

    const CanCodes can = ParseCanCodes(reading.canReply);
    const bool layout20A = can.standard == 0;
    const bool pairCapable = IsPairCapable(reading.wake.firmwareMajor);
    const CanFields fields = ParseCanFields(reading.canReply, layout20A, pairCapable);
    values << QPair<QString, QString>{"can.standard", Named("can.standard", can.standard)}
           << QPair<QString, QString>{"can.baud", Named("can.baud", can.baud)}
           << QPair<QString, QString>{"can.acceptance_code", QString::fromLatin1(fields.acceptanceCode)}
           << QPair<QString, QString>{"can.acceptance_mask", QString::fromLatin1(fields.acceptanceMask)};
    if (fields.hasPairPart) {
        values << QPair<QString, QString>{"can.tx_can_id", QString::fromLatin1(fields.txCanId)}
               << QPair<QString, QString>{"can.pair_connection", BoolName(fields.pairFlag != "0")}
               << QPair<QString, QString>{"can.fixed_tx_id", BoolName(fields.txCanIdFlag != "0")}
               << QPair<QString, QString>{"can.response_with_id", BoolName(fields.respWithCanIdFlag != "0")}
               << QPair<QString, QString>{"can.end_of_command", Named("can.end_of_command", fields.endOfCommand)};
    }

    if (IsVersion3Firmware(reading.identity.firmware)) {
        BitTimingCodes timing;
        QString rate = QStringLiteral("0");
        if (!reading.timingReply.isEmpty()) {
            try {
                timing = ParseTimingReply(reading.timingReply);
            } catch (const ConversionError &e) {
                throw CliError(kExitNoAnswer, QStringLiteral("malformed reply to #PU: ") + e.Message());
            }
            rate = FormatBitRate(CalculateBitRate(timing.clockMode, timing.bt1, timing.bt2, timing.bt3), QLocale::c());
        }
        values << QPair<QString, QString>{"timing.clock_mode", IntToHex(timing.clockMode, 1)}
               << QPair<QString, QString>{"timing.bt1", IntToHex(timing.bt1, 2)}
               << QPair<QString, QString>{"timing.bt2", IntToHex(timing.bt2, 2)}
               << QPair<QString, QString>{"timing.bt3", IntToHex(timing.bt3, 2)}
               << QPair<QString, QString>{"timing.rate_kbps", rate};
    }
    values << QPair<QString, QString>{"module.mode", ModuleModeName(reading.wake.mode)}
           << QPair<QString, QString>{"module.firmware", reading.identity.firmware}
           << QPair<QString, QString>{"module.maker", reading.identity.maker}
           << QPair<QString, QString>{"module.model", reading.identity.model};
    return values;
}

} // namespace cli
