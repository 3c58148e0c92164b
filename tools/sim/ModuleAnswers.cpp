// The simulated module reads and writes the wire format on its own, on
// purpose: nothing here comes from src/protocol, and no name here is one of
// its functions. A fault shared by the program and the simulator (a wrong
// checksum sum, a digit in the wrong place) would otherwise agree with itself
// and pass every test; written twice, it shows as a disagreement.
#include "ModuleAnswers.h"

#include <utility>

namespace sim {

namespace {

const char HexDigits[] = "0123456789ABCDEF";

// `value` as `width` upper-case hexadecimal digits.
QByteArray UpperHex(uint32_t value, int width)
{
    QByteArray out(width, '0');
    for (int i = width - 1; i >= 0; --i) {
        out[i] = HexDigits[value & 0xF];
        value >>= 4;
    }
    return out;
}

// Value of an upper-case hexadecimal digit, -1 for any other character.
int UpperHexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool AllUpperHex(const QByteArray &text)
{
    for (char c : text)
        if (UpperHexValue(c) < 0)
            return false;
    return true;
}

uint32_t UpperHexNumber(const QByteArray &text)
{
    uint32_t v = 0;
    for (char c : text)
        v = (v << 4) | uint32_t(UpperHexValue(c));
    return v;
}

bool IsFlag(char c) { return c == '0' || c == '1'; }

QByteArray Line(const QByteArray &text) { return text + '\r'; }

ModuleAnswer Reply(const QByteArray &line) { return {line, LineFault::None}; }
ModuleAnswer Refusal(const char *text, LineFault fault = LineFault::None) { return {Line(text), fault}; }

// A 2.0A settings group holds identifiers as three digits in an eight-digit
// field, 2.0B as eight.
bool ElevenBitIds(int canStandard) { return canStandard == 0; }

// A write is `prefix` + data of `dataLength` + checksum. Malformed when its
// length or a data character (upper-case hexadecimal only) is wrong,
// BadChecksum when the checksum does not match.
LineFault WriteFault(const QByteArray &line, const char *prefix, int dataLength)
{
    const QByteArray head(prefix);
    if (line.size() != head.size() + dataLength + 2 || !line.startsWith(head))
        return LineFault::Malformed;
    const QByteArray body = line.left(head.size() + dataLength);
    if (line.right(2) != ModuleSum(body))
        return LineFault::BadChecksum;
    return AllUpperHex(body.mid(head.size())) ? LineFault::None : LineFault::Malformed;
}

QByteArray WakeUpReply(const Profile &p, char mode)
{
    return SummedReply(QByteArray("!") + mode + p.firmware);
}

QByteArray Rs232GroupReply(const Profile &p)
{
    const ModuleSettings &s = p.settings;
    QByteArray data = "!0" + UpperHex(uint32_t(s.rs232Baud) & 0xFF, 2);
    for (int v : {s.dataBit, s.stopBit, s.parity, s.checksum, s.errorResponse})
        data += HexDigits[v & 0xF];
    return SummedReply(data);
}

QByteArray CanGroupReply(const Profile &p)
{
    const ModuleSettings &s = p.settings;
    const bool elevenBit = ElevenBitIds(s.canStandard);
    QByteArray data = "!1";
    data += HexDigits[s.canStandard & 0xF];
    data += HexDigits[s.canBaud & 0xF];
    data += HexDigits[s.reserved & 0xF];
    if (elevenBit) {
        data += "0" + UpperHex(s.acceptanceCode & 0x7FF, 3) + "0000";
        data += "0" + UpperHex(s.acceptanceMask & 0x7FF, 3) + "0000";
    } else {
        data += UpperHex(s.acceptanceCode, 8) + UpperHex(s.acceptanceMask, 8);
    }
    if (FirmwareHasPairFields(p.firmware)) {
        data += elevenBit ? "00000" + UpperHex(s.txCanId & 0x7FF, 3) : UpperHex(s.txCanId & 0x1FFFFFFF, 8);
        data += s.pairFlag;
        data += s.txCanIdFlag;
        data += s.respWithCanIdFlag;
        data += HexDigits[s.endOfCommand & 0xF];
    }
    return SummedReply(data);
}

QByteArray TimingGroupReply(const Profile &p)
{
    const ModuleSettings &s = p.settings;
    return SummedReply("!U" + QByteArray(1, HexDigits[s.clockMode & 0xF]) + UpperHex(uint32_t(s.bt1) & 0xFF, 2) + UpperHex(uint32_t(s.bt2) & 0xFF, 2) + UpperHex(uint32_t(s.bt3) & 0xFF, 2));
}

// "$P009" + baud(2) + data, stop, parity, checksum, error response.
ModuleAnswer WriteRs232(Profile &p, const QByteArray &line)
{
    if (const LineFault fault = WriteFault(line, "$P009", 7); fault != LineFault::None)
        return Refusal("?P0", fault);
    if (p.refuseWrites)
        return Refusal("?P0");
    ModuleSettings &s = p.settings;
    s.rs232Baud = int(UpperHexNumber(line.mid(5, 2)));
    s.dataBit = UpperHexValue(line[7]);
    s.stopBit = UpperHexValue(line[8]);
    s.parity = UpperHexValue(line[9]);
    s.checksum = UpperHexValue(line[10]);
    s.errorResponse = UpperHexValue(line[11]);
    return Reply(Line("!P0"));
}

// "$PU09" + clock mode(1) + three registers(2 each).
ModuleAnswer WriteTiming(Profile &p, const QByteArray &line)
{
    if (const LineFault fault = WriteFault(line, "$PU09", 7); fault != LineFault::None)
        return Refusal("?PU", fault);
    if (p.refuseWrites || !FirmwareHasTimingGroup(p.firmware))
        return Refusal("?PU");
    ModuleSettings &s = p.settings;
    s.clockMode = UpperHexValue(line[5]);
    s.bt1 = int(UpperHexNumber(line.mid(6, 2)));
    s.bt2 = int(UpperHexNumber(line.mid(8, 2)));
    s.bt3 = int(UpperHexNumber(line.mid(10, 2)));
    return Reply(Line("!PU"));
}

// An identifier field of the CAN group: eight digits for 2.0B; for 2.0A
// `lead` zeros, three digits, then zeros to eight characters.
bool ReadIdField(const QByteArray &field, bool elevenBit, int lead, uint32_t &value)
{
    if (!elevenBit) {
        value = UpperHexNumber(field);
        return true;
    }
    for (int i = 0; i < 8; ++i)
        if ((i < lead || i >= lead + 3) && field[i] != '0')
            return false;
    value = UpperHexNumber(field.mid(lead, 3));
    return true;
}

// The long form's body: hexadecimal fields, then the three flags and the
// end-of-command digit.
LineFault LongCanWriteFault(const QByteArray &line)
{
    if (line.size() != 38)
        return LineFault::Malformed;
    const QByteArray body = line.left(36);
    if (line.right(2) != ModuleSum(body))
        return LineFault::BadChecksum;
    const bool fieldsOk = AllUpperHex(body.mid(5, 27)) && IsFlag(body[32]) && IsFlag(body[33]) && IsFlag(body[34]) && UpperHexValue(body[35]) >= 0;
    return fieldsOk ? LineFault::None : LineFault::Malformed;
}

// "$P115" (short) or "$P121" (long, pair-capable firmware only).
ModuleAnswer WriteCan(Profile &p, const QByteArray &line)
{
    const bool longForm = line.startsWith("$P121");
    if (const LineFault fault = longForm ? LongCanWriteFault(line) : WriteFault(line, "$P115", 19);
        fault != LineFault::None)
        return Refusal("?P1", fault);
    const bool elevenBit = line[5] == '0';
    uint32_t code = 0, mask = 0, txId = 0;
    if (!ReadIdField(line.mid(8, 8), elevenBit, 1, code) || !ReadIdField(line.mid(16, 8), elevenBit, 1, mask) || (longForm && !ReadIdField(line.mid(24, 8), elevenBit, 5, txId)))
        return Refusal("?P1", LineFault::Malformed);
    if (p.refuseWrites || (longForm && !FirmwareHasPairFields(p.firmware)))
        return Refusal("?P1");
    ModuleSettings &s = p.settings;
    s.canStandard = UpperHexValue(line[5]);
    s.canBaud = UpperHexValue(line[6]);
    s.reserved = UpperHexValue(line[7]);
    s.acceptanceCode = code;
    s.acceptanceMask = mask;
    if (longForm) {
        s.txCanId = txId;
        s.pairFlag = line[32];
        s.txCanIdFlag = line[33];
        s.respWithCanIdFlag = line[34];
        s.endOfCommand = UpperHexValue(line[35]);
    }
    return Reply(Line("!P1"));
}

ModuleAnswer WriteGroup(Profile &p, const QByteArray &line)
{
    if (line.startsWith("$P0"))
        return WriteRs232(p, line);
    if (line.startsWith("$PU"))
        return WriteTiming(p, line);
    return WriteCan(p, line);
}

// A settings write, counted; the profile may make the module go away at it
// or forget what it acknowledged.
ModuleAnswer AnswerWrite(Profile &p, const QByteArray &line)
{
    if (++p.writesReceived == p.vanishAtWrite)
        return {std::nullopt, LineFault::None, true};
    const ModuleSettings before = p.settings;
    ModuleAnswer answer = WriteGroup(p, line);
    if (p.unsavedWrites)
        p.settings = before;
    return answer;
}

ModuleAnswer AnswerInConfiguration(Profile &p, const QByteArray &line)
{
    if (line.isEmpty())
        return {};
    if (line == "#A")
        return Reply(p.refusePlainWakeUp ? Line("?A") : WakeUpReply(p, p.mode));
    if (line == "#A64")
        return Reply(WakeUpReply(p, p.mode));
    if (p.refusedQueries.contains(line))
        return Refusal("?", LineFault::None);
    if (line == "#PV")
        return Reply(SummedReply("!V" + p.firmware));
    if (line == "#PC")
        return Reply(SummedReply("!C" + p.maker));
    if (line == "#PM" || line == "#PMC0")
        return Reply(SummedReply("!M" + p.model));
    if (line == "SM1D1")
        return Reply(SummedReply("!SM1"));
    if (line == "#P0")
        return Reply(Rs232GroupReply(p));
    if (line == "#P1")
        return Reply(CanGroupReply(p));
    if (line == "#PU")
        return Reply(FirmwareHasTimingGroup(p.firmware) ? TimingGroupReply(p) : Line("?U"));
    if (line.startsWith("$P0") || line.startsWith("$PU") || line.startsWith("$P1"))
        return AnswerWrite(p, line);
    return Refusal("?", LineFault::Unknown);
}

ModuleAnswer AnswerInOperation(Profile &p, const QByteArray &line, const QByteArray &received)
{
    if (line == "#A")
        return Reply(p.refusePlainWakeUp ? Line("?A") : WakeUpReply(p, 'R'));
    if (line == "#A64")
        return Reply(WakeUpReply(p, 'R'));
    if (line.startsWith('#') || line.startsWith('$'))
        return {std::nullopt, LineFault::Unknown};
    switch (p.onLine) {
    case Profile::OnLine::Ignore:
        return {};
    case Profile::OnLine::Acknowledge:
        return Reply(Line(line.startsWith('T') || line.startsWith('E') ? "Z" : "z"));
    case Profile::OnLine::Echo:
        return Reply(received);
    }
    return {};
}

// The reply to profile.lateReplyTo is held back; whatever is held goes out
// in front of the next reply (or alone, if the next line has none).
ModuleAnswer WithLateReply(Profile &profile, const QByteArray &line, ModuleAnswer answer)
{
    const QByteArray held = std::exchange(profile.heldReply, QByteArray());
    if (!profile.lateReplyTo.isEmpty() && line == profile.lateReplyTo && answer.reply) {
        profile.heldReply = *answer.reply;
        answer.reply.reset();
    }
    if (!held.isEmpty())
        answer.reply = held + answer.reply.value_or(QByteArray());
    return answer;
}

} // namespace

QByteArray ModuleSum(const QByteArray &text)
{
    unsigned sum = 0;
    for (char c : text)
        sum += static_cast<unsigned char>(c);
    return UpperHex(sum & 0xFF, 2);
}

QByteArray SummedReply(const QByteArray &text) { return text + ModuleSum(text) + '\r'; }

bool FirmwareHasTimingGroup(const QByteArray &firmware) { return !(firmware < QByteArray("3")); }

bool FirmwareHasPairFields(const QByteArray &firmware)
{
    if (firmware.isEmpty())
        return false;
    const int c = static_cast<unsigned char>(firmware[0]);
    return (c <= '9' ? c - 48 : c - 55) >= 2;
}

const char *LineFaultName(LineFault fault)
{
    switch (fault) {
    case LineFault::None: return "taken";
    case LineFault::Unknown: return "unknown";
    case LineFault::Malformed: return "malformed";
    case LineFault::BadChecksum: return "bad checksum";
    case LineFault::Overlong: return "overlong";
    }
    return "?";
}

ModuleAnswer AnswerLine(Profile &profile, const QByteArray &received)
{
    if (profile.silent)
        return {};
    // Interpret without the CR and without an LF left over from a CR LF ending.
    QByteArray line = received;
    if (line.endsWith('\r'))
        line.chop(1);
    while (line.startsWith('\n'))
        line.remove(0, 1);
    ModuleAnswer answer = profile.mode == 'R' ? AnswerInOperation(profile, line, received)
                                              : AnswerInConfiguration(profile, line);
    return WithLateReply(profile, line, answer);
}

} // namespace sim
