/*
 * Turns a cansend-style frame argument into a FrameRequest using one anchored regular expression.
 * Any text it does not match is rejected with a usage error that restates the syntax.
 */
#include "FrameSyntax.h"

#include "CliCommon.h"

#include <QRegularExpression>

namespace cli {

namespace {

const QString kFrameSyntax = QStringLiteral("ID#DATA or ID#R[DLC]: 3 hexadecimal digits of identifier (8 for an "
                                            "extended one), up to 8 data bytes as two digits each (\".\" between "
                                            "them allowed), e.g. 123#1122, 1ABCDEF0#R, 123#R4");

} // namespace

bool LooksLikeFrameText(const QString &text) { return text.contains(u'#'); }

FrameRequest ParseFrameText(const QString &text)
{
    // Group 1 holds the identifier, 2 the R of a remote frame, 3 its optional DLC digit and 4 the
    // data bytes. The anchors make any extra character fail the match.
    static const QRegularExpression frame(
        QStringLiteral("^([0-9A-Fa-f]{3}|[0-9A-Fa-f]{8})#(?:([Rr])([0-8])?|((?:[0-9A-Fa-f]{2}\\.?){0,8}))$"));
    const QRegularExpressionMatch match = frame.match(text);
    // The data group allows a trailing "."; a "." must stand between bytes.
    if (!match.hasMatch() || match.captured(4).endsWith(u'.'))
        throw CliError(kExitUsage, QStringLiteral("\"%1\" is not a frame; it takes %2").arg(text, kFrameSyntax));
    FrameRequest request;
    request.id = match.captured(1);
    request.extended = request.id.size() == 8;
    request.remote = !match.captured(2).isEmpty();
    if (request.remote) {
        // "123#R" gives dlc 0 and "123#R4" gives 4.
        request.dlc = match.captured(3).isEmpty() ? 0 : match.captured(3).toInt();
        return request;
    }
    // "11.22.33" becomes "112233", then the list "11", "22", "33". A data frame leaves dlc at -1.
    const QString data = match.captured(4).remove(u'.');
    for (qsizetype k = 0; k < data.size(); k += 2)
        request.bytes << data.mid(k, 2);
    return request;
}

} // namespace cli
