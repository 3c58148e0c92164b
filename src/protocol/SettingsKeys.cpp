/*
 * Defines the table of setting keys, each with a kind, its allowed names or digit count, and
 * whether it can be written. It converts named values from and to KEY=VALUE text and JSON. Both
 * inputs pass every pair through AddValue, which finds the key, sends read-only keys to an
 * optional side list, and turns the value into its canonical text, so later comparisons and
 * lookups see one spelling. Output is one line per pair, or a JSON object with one inner object
 * per group before the dot. The table is built once, on first use.
 */
#include "SettingsKeys.h"

#include "HexText.h"
#include "Identification.h"
#include "Settings.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace protocol {

namespace {

QStringList Lower(QStringList items)
{
    for (QString &item : items)
        item = item.toLower();
    return items;
}

// Each lambda fills SettingKey in field order: name, kind, names, digits, writable. Only readOnly
// sets writable to false, and only hex sets a nonzero digit count.
QList<SettingKey> BuildKeys()
{
    const auto number = [](const char *name, const QStringList &names) {
        return SettingKey{QString::fromLatin1(name), KeyKind::Number, names};
    };
    const auto choice = [](const char *name, const QStringList &names) {
        return SettingKey{QString::fromLatin1(name), KeyKind::Choice, names};
    };
    const auto boolean = [](const char *name) {
        return SettingKey{QString::fromLatin1(name), KeyKind::Boolean, {}};
    };
    const auto hex = [](const char *name, int digits) {
        return SettingKey{QString::fromLatin1(name), KeyKind::Hex, {}, digits};
    };
    const auto readOnly = [](const char *name, KeyKind kind) {
        return SettingKey{QString::fromLatin1(name), kind, {}, 0, false};
    };
    // Parity names are lower-cased, and can.baud appends "user-defined" at index 10, so codes stay
    // the page's list indexes while the spelling differs from the page lists.
    return {
        number("rs232.baud", AllRs232Bauds()),
        number("rs232.data_bits", DataBitItems()),
        number("rs232.stop_bits", StopBitItems()),
        choice("rs232.parity", Lower(ParityItems())),
        boolean("rs232.checksum"),
        boolean("rs232.error_response"),
        choice("can.standard", CanStandardItems()),
        choice("can.baud", CanBaudItems(false) + QStringList{QStringLiteral("user-defined")}),
        hex("can.acceptance_code", 8),
        hex("can.acceptance_mask", 8),
        hex("can.tx_can_id", 8),
        boolean("can.pair_connection"),
        boolean("can.fixed_tx_id"),
        boolean("can.response_with_id"),
        choice("can.end_of_command", {"none", "cr", "lf", "cr_lf", "lf_cr"}),
        hex("timing.clock_mode", 1),
        hex("timing.bt1", 2),
        hex("timing.bt2", 2),
        hex("timing.bt3", 2),
        readOnly("timing.rate_kbps", KeyKind::Rate),
        readOnly("module.mode", KeyKind::Text),
        readOnly("module.firmware", KeyKind::Text),
        readOnly("module.maker", KeyKind::Text),
        readOnly("module.model", KeyKind::Text),
        readOnly("module.checksum", KeyKind::Boolean),
    };
}

bool IsListKind(KeyKind kind)
{
    return kind == KeyKind::Number || kind == KeyKind::Choice || kind == KeyKind::Boolean;
}

// The match ignores case: "Yes", "ON" and "1" are true, "off" and "0" are false, and anything
// else, including empty text, is no boolean.
std::optional<bool> BoolFromText(const QString &text)
{
    const QString t = text.toLower();
    if (t == "true" || t == "yes" || t == "on" || t == "1")
        return true;
    if (t == "false" || t == "no" || t == "off" || t == "0")
        return false;
    return std::nullopt;
}

QString UnknownKeyText(const QString &name)
{
    // Only writable keys are offered, since read-only ones are never written.
    QStringList writable;
    for (const SettingKey &key : SettingKeys())
        if (key.writable)
            writable << key.name;
    return QStringLiteral("unknown key \"%1\"; the keys are %2").arg(name, writable.join(", "));
}

// The canonical text of `value` for `key`, or nothing when it is not one of
// the values the key takes.
std::optional<QString> Canonical(const SettingKey &key, const QString &value)
{
    // A list without selection reads as empty (null in JSON); taken back it
    // is no change, and as a change it is refused where the page is edited.
    if (value.isEmpty() && IsListKind(key.kind))
        return QString();
    // Number and Choice return the table's own spelling, so "EVEN" becomes "even" and "83.3k"
    // becomes "83.3K"; a name not in the table fails.
    switch (key.kind) {
    case KeyKind::Number:
    case KeyKind::Choice: {
        const int code = CodeOfName(key, value);
        return code < 0 ? std::nullopt : std::optional<QString>(key.names[code]);
    }
    case KeyKind::Boolean: {
        const std::optional<bool> on = BoolFromText(value);
        return on ? std::optional<QString>(BoolName(*on)) : std::nullopt;
    }
    case KeyKind::Hex: {
        // Hex text is checked for length and digits, then upper-cased but not padded: "1f" for an
        // eight-digit key gives "1F".
        if (value.isEmpty() || value.size() > key.digits)
            return std::nullopt;
        for (QChar c : value)
            if (HexDigitValue(c) < 0)
                return std::nullopt;
        return value.toUpper();
    }
    case KeyKind::Rate:
    case KeyKind::Text:
        // Rate and Text are not checked; every key of those kinds in the table is read-only, and
        // AddValue diverts those keys before this point.
        return value;
    }
    return std::nullopt;
}

bool AddValue(const QString &name, const QString &value, NamedValues &values, NamedValues *readOnly,
              QString &error)
{
    const SettingKey *key = FindSettingKey(name);
    if (!key) {
        error = UnknownKeyText(name);
        return false;
    }
    // Read-only values skip Canonical; with no side list they are dropped without error.
    if (!key->writable) {
        // What the read printed about the module; nothing to write.
        if (readOnly)
            readOnly->append({name, value.trimmed()});
        return true;
    }
    // The value is trimmed before the check, but the error quotes it as given.
    const std::optional<QString> canonical = Canonical(*key, value.trimmed());
    if (!canonical) {
        error = QStringLiteral("%1: \"%2\" is not allowed; it takes %3").arg(name, value, AllowedValues(*key));
        return false;
    }
    // A repeated key replaces the earlier value in place, so the last value wins and the first
    // position is kept.
    for (auto &existing : values) {
        if (existing.first == name) {
            existing.second = *canonical;
            return true;
        }
    }
    values.append({name, *canonical});
    return true;
}

QString JsonValueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return BoolName(value.toBool());
    // Fifteen significant digits print 9600 as "9600" and 83.3 as "83.3", the forms the key names
    // use.
    case QJsonValue::Double: return QString::number(value.toDouble(), 'g', 15);
    case QJsonValue::String: return value.toString();
    // Null reads back as empty, the value of a list with no selection.
    case QJsonValue::Null: return QString();
    default: return QStringLiteral("(not a value)");
    }
}

QJsonValue JsonValueOf(const SettingKey &key, const QString &text)
{
    // Mirrors JsonValueText: an empty list value becomes null, and numbers and rates go out as
    // JSON numbers when the text parses, otherwise as strings.
    if (text.isEmpty() && IsListKind(key.kind))
        return QJsonValue(QJsonValue::Null);
    bool ok = false;
    switch (key.kind) {
    case KeyKind::Number: {
        const qint64 n = text.toLongLong(&ok);
        return ok ? QJsonValue(n) : QJsonValue(text);
    }
    case KeyKind::Rate: {
        const double d = text.toDouble(&ok);
        return ok ? QJsonValue(d) : QJsonValue(text);
    }
    // Only the canonical "true" gives JSON true.
    case KeyKind::Boolean: return QJsonValue(text == QLatin1String("true"));
    default: return QJsonValue(text);
    }
}

} // namespace

const QList<SettingKey> &SettingKeys()
{
    static const QList<SettingKey> keys = BuildKeys();
    return keys;
}

const SettingKey *FindSettingKey(const QString &name)
{
    for (const SettingKey &key : SettingKeys())
        if (key.name == name)
            return &key;
    return nullptr;
}

// The match ignores case and takes the first match; the result is -1 when no name matches.
int CodeOfName(const SettingKey &key, const QString &value)
{
    for (int i = 0; i < key.names.size(); ++i)
        if (key.names[i].compare(value, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString NameOfCode(const SettingKey &key, int code)
{
    // Out-of-range codes, including -1 for no selection, give the empty value.
    return code >= 0 && code < key.names.size() ? key.names[code] : QString();
}

QString AllowedValues(const SettingKey &key)
{
    switch (key.kind) {
    case KeyKind::Number:
    case KeyKind::Choice: return key.names.join(", ");
    case KeyKind::Boolean: return QStringLiteral("true or false");
    case KeyKind::Hex: return QStringLiteral("1 to %1 hexadecimal digits").arg(key.digits);
    case KeyKind::Rate: return QStringLiteral("a rate in kbit/s");
    case KeyKind::Text: return QStringLiteral("any text");
    }
    return {};
}

QString BoolName(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

QByteArray NamedValuesText(const NamedValues &values)
{
    QByteArray text;
    for (const auto &[key, value] : values)
        text += key.toUtf8() + '=' + value.toUtf8() + '\n';
    return text;
}

QJsonObject NamedValuesJson(const NamedValues &values)
{
    QJsonObject root;
    for (const auto &[name, value] : values) {
        const SettingKey *key = FindSettingKey(name);
        // For example, "can.baud" goes into the "can" object as "baud". The group object is read,
        // extended and inserted back because value() returns a copy.
        const qsizetype dot = name.indexOf(u'.');
        if (dot < 0) {
            root.insert(name, value); // a name outside the groups stands at the top
            continue;
        }
        const QString group = name.left(dot);
        QJsonObject inner = root.value(group).toObject();
        // A name missing from the key table goes out as a plain string.
        inner.insert(name.mid(dot + 1), key ? JsonValueOf(*key, value) : QJsonValue(value));
        root.insert(group, inner);
    }
    return root;
}

bool ParseAssignments(const QStringList &assignments, NamedValues &values, QString &error)
{
    // Without a side list, read-only keys in the input are dropped silently.
    return ParseAssignments(assignments, values, nullptr, error);
}

bool ParseSettingsJson(const QByteArray &json, NamedValues &values, QString &error)
{
    return ParseSettingsJson(json, values, nullptr, error);
}

bool ParseAssignments(const QStringList &assignments, NamedValues &values, NamedValues *readOnly, QString &error)
{
    for (const QString &assignment : assignments) {
        const qsizetype eq = assignment.indexOf(u'=');
        // Rejects text with no "=" and text that starts with it, such as "=9600"; everything after
        // the first "=" is the value, further "=" included.
        if (eq <= 0) {
            error = QStringLiteral("\"%1\" is not KEY=VALUE").arg(assignment);
            return false;
        }
        // Stops at the first failure; values added before it stay in `values`.
        if (!AddValue(assignment.left(eq).trimmed(), assignment.mid(eq + 1), values, readOnly, error))
            return false;
    }
    return true;
}

bool ParseSettingsJson(const QByteArray &json, NamedValues &values, NamedValues *readOnly, QString &error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (doc.isNull() || !doc.isObject()) {
        error = doc.isNull() ? QStringLiteral("the settings are not JSON: %1 at offset %2")
                                   .arg(parseError.errorString())
                                   .arg(parseError.offset)
                             : QStringLiteral("the settings must be a JSON object");
        return false;
    }
    const QJsonObject root = doc.object();
    for (auto group = root.begin(); group != root.end(); ++group) {
        // Every top-level member must be an object of keys; a top-level scalar is reported as an
        // unknown key.
        if (!group.value().isObject()) {
            error = UnknownKeyText(group.key());
            return false;
        }
        const QJsonObject inner = group.value().toObject();
        for (auto item = inner.begin(); item != inner.end(); ++item) {
            // Group and inner key are joined with a dot, so {"can": {"baud": "125K"}} becomes
            // can.baud.
            const QString name = group.key() + u'.' + item.key();
            if (!AddValue(name, JsonValueText(item.value()), values, readOnly, error))
                return false;
        }
    }
    return true;
}

} // namespace protocol
