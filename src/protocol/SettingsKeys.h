#pragma once
// The settings as named values, for programs that read and write them as
// text: the key names ("rs232.baud", "can.acceptance_code", ...), the value
// names of each code table ("none"/"odd"/"even", "125K", "cr_lf", ...), and
// the conversions between key=value lines, JSON and codes.
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace protocol {

enum class KeyKind {
    Number,  // one of the names, a number in JSON (rs232.baud, data and stop bits)
    Choice,  // one of the names, a string in JSON
    Boolean, // true/false (also yes/no, on/off, 1/0 on input)
    Hex,     // hexadecimal text of 1 to `digits` digits
    Rate,    // a rate in kbit/s, shown with two decimals; a number in JSON
    Text,    // free text
};

struct SettingKey {
    QString name; // "rs232.parity"
    KeyKind kind;
    QStringList names; // Number and Choice: the value of each code, in code order
    int digits = 0;    // Hex: the most digits
    bool writable = true;
};

// Every key, in the order of the read's output.
const QList<SettingKey> &SettingKeys();
// The key of that name, or nullptr.
const SettingKey *FindSettingKey(const QString &name);

// "key=value" lines (the text format) and nested JSON ({"rs232": {"baud": ...}};
// a name without a group stands at the top as a string), in key order.
using NamedValues = QList<QPair<QString, QString>>;
QByteArray NamedValuesText(const NamedValues &values);
QJsonObject NamedValuesJson(const NamedValues &values);

// Input of a write: "KEY=VALUE" arguments, or a JSON document as the read
// prints it. Values come back in canonical text (names as listed, hex in
// upper case, booleans as "true"/"false"; empty, or null in JSON, for a list
// without selection as the read prints it); read-only keys are accepted and
// left out. On an unknown key, a malformed value or a malformed document,
// returns false and sets `error` to a message that names the key and the
// values allowed.
bool ParseAssignments(const QStringList &assignments, NamedValues &values, QString &error);
bool ParseSettingsJson(const QByteArray &json, NamedValues &values, QString &error);
// The same, with the read-only keys given (module.*, timing.rate_kbps) put
// in `readOnly` as written (trimmed) instead of left out, so that a caller
// can hold them against the module's values.
bool ParseAssignments(const QStringList &assignments, NamedValues &values, NamedValues *readOnly, QString &error);
bool ParseSettingsJson(const QByteArray &json, NamedValues &values, NamedValues *readOnly, QString &error);

// The code of a Number or Choice value (its index in the key's names), -1
// when it is none of them.
int CodeOfName(const SettingKey &key, const QString &value);
// The name of a code, empty when the code is outside the table.
QString NameOfCode(const SettingKey &key, int code);
// What a key takes, for messages: "none, odd, even", "1 to 3 hexadecimal digits".
QString AllowedValues(const SettingKey &key);

// Boolean values as text.
QString BoolName(bool on);

} // namespace protocol
