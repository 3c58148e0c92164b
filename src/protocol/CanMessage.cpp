#include "CanMessage.h"

#include "CanFrame.h"
#include "ConversionError.h"
#include "Framing.h"
#include "HexText.h"

#include <QList>

namespace protocol {

namespace {

constexpr int kMaxDataBytes = 8;
constexpr int32_t kMaxStandardId = 0xFFF; // three hex digits

// The DLC field's text must be the one digit "0" to "8" ("08" or "+8"
// would convert, but name no DLC a line can carry).
bool IsDlcDigit(const QString &dlcText)
{
    return dlcText.size() == 1 && dlcText[0] >= QLatin1Char('0')
           && dlcText[0] <= QLatin1Char('0' + kMaxDataBytes);
}

} // namespace

QByteArray BuildCanMessageLine(const QString &idText, const QString &modeText,
                               const QString &rtrText, const QString &dlcText,
                               const std::array<int32_t, 8> &data)
{
    CanFrame frame;
    frame.extended = modeText != QLatin1String("0");
    frame.remote = rtrText != QLatin1String("0");
    const int32_t id = HexTextToInt(idText);
    // A standard identifier has exactly three digits; the message names the
    // text as typed.
    if (!frame.extended && (id < 0 || id > kMaxStandardId))
        throw ConversionError::Integer(QLatin1Char('$') + idText);
    frame.id = uint32_t(id);

    // A remote frame carries no data; its DLC text is optional.
    const bool dlcLeftOut = frame.remote && dlcText.isEmpty();
    if (!dlcLeftOut) {
        if (!IsDlcDigit(dlcText))
            throw ConversionError::Integer(dlcText);
        frame.dlc = dlcText[0].digitValue();
    }
    if (!frame.remote) {
        // Each byte is two digits: only the low byte of a field's value is sent.
        for (int k = 0; k < frame.dlc; ++k)
            frame.data[size_t(k)] = uint8_t(data[size_t(k)] & 0xFF);
    }
    return CanFrameLine(frame, dlcLeftOut ? RemoteDlc::LeftOut : RemoteDlc::Written);
}

QByteArray FreeTextBytes(const QString &text)
{
    // By code point, so a character written as a surrogate pair is one "?".
    QByteArray bytes;
    bytes.reserve(text.size());
    for (uint c : text.toUcs4())
        bytes += c <= 0xFF ? char(c) : '?';
    return bytes;
}

QByteArray OutgoingLine(const QByteArray &text, bool checksumOn)
{
    return checksumOn ? WithChecksumLine(text) : text + '\r';
}

} // namespace protocol
