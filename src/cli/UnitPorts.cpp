/*
 * Finds the ports that units are addressed by. Names in a by-id folder are matched against shell
 * globs, a device path is mapped back to its by-id name by resolving links, and the adapter serial
 * is cut out of such a name.
 */
#include "UnitPorts.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace cli {

QString AdapterSerialFromByIdName(const QString &name)
{
    // The bus ends at the first "-", and the lazy group stops before "-if": for
    // "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0" the group is "FTDI_FT232R_USB_UART_A1B2C3".
    static const QRegularExpression form(QStringLiteral("^[^-]+-(.+?)-if[0-9]+(?:-port[0-9]+)?$"));
    const QRegularExpressionMatch match = form.match(name);
    if (!match.hasMatch())
        return {};
    const QString id = match.captured(1);
    // With no "_" in the group, lastIndexOf gives -1 and the whole group is returned.
    return id.mid(id.lastIndexOf(u'_') + 1);
}

bool GlobMatches(const QString &glob, const QString &name)
{
    // Names hold no "/", so the path form of the conversion serves.
    const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(glob));
    // The converted pattern is anchored, so the whole name must match, not just a part of it.
    return pattern.match(name).hasMatch();
}

namespace {

QStringList NamesIn(const QString &dir)
{
    // System: a link whose device has just gone is still listed.
    return QDir(dir).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

QStringList MatchingNames(const QString &dir, const QStringList &globs)
{
    QStringList names;
    for (const QString &name : NamesIn(dir))
        if (std::any_of(globs.begin(), globs.end(), [&name](const QString &glob) { return GlobMatches(glob, name); }))
            names << name;
    return names;
}

QString ByIdNameOf(const QString &dir, const QString &path)
{
    // canonicalFilePath follows links and is empty when the path does not exist; the folder is
    // then not searched.
    const QString device = QFileInfo(path).canonicalFilePath();
    if (device.isEmpty())
        return {};
    for (const QString &name : NamesIn(dir))
        if (QFileInfo(QDir(dir).filePath(name)).canonicalFilePath() == device)
            return name;
    return {};
}

} // namespace cli
