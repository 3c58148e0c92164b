/*
 * Turns arbitrary bytes into one printable line. EscapeControls reserves a buffer and hands off to
 * AppendEscaped, which writes each byte as itself, as a two-character escape, or as \xHH.
 */
#include "TextEscape.h"

namespace cli {

QByteArray EscapeControls(const QByteArray &bytes)
{
    QByteArray out;
    // The extra 8 bytes leave room for a few escapes, since each escape is longer than its byte.
    out.reserve(bytes.size() + 8);
    AppendEscaped(out, bytes);
    return out;
}

void AppendEscaped(QByteArray &out, const QByteArray &bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c >= 0x20 && c < 0x7F) {
                out += char(c);
            } else {
                out += "\\x";
                // High nibble first: byte 0x1B becomes "\x1B".
                out += hex[c >> 4];
                out += hex[c & 0x0F];
            }
        }
    }
}

} // namespace cli
