#pragma once
// Bytes shown as one line of text.
#include <QByteArray>

namespace cli {

// Printable ASCII as it is; CR, LF, TAB as \r, \n, \t; a backslash as \\;
// every other byte as \xHH.
QByteArray EscapeControls(const QByteArray &bytes);
// The same, appended to `out` (no buffer of its own).
void AppendEscaped(QByteArray &out, const QByteArray &bytes);

} // namespace cli
