/*
 * Parses a production recipe from JSON or from key=value lines into three parts: writable
 * settings, checks on read-only keys, and expectations about the unit. Both formats send
 * expectations through AddExpectation and read-only keys through AddCheck. Everything else goes to
 * the shared settings parsers (ParseAssignments or ParseSettingsJson). Once a recipe is parsed,
 * UnmetExpectation tests a unit against it before writing, and DifferingKeys/DifferenceText
 * compare and report a unit's read values key by key, using a comparison suited to each key kind.
 */
#include "Recipe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace protocol {

namespace {

// JSON expectation names get this prefix, so both formats share one set of names and one
// validator.
const QString kExpectPrefix = QStringLiteral("expect.");

QString ExpectationKeys()
{
    // Used only in error messages, to list the accepted expectation names.
    return QStringLiteral("expect.model, expect.firmware_min, expect.maker");
}

bool Fail(QString &error, const QString &text)
{
    // Stores the message and returns false, so each caller can return the result directly.
    error = text;
    return false;
}

// One expectation given as text; models may be a comma-separated list.
bool AddExpectation(Expectations &expect, const QString &name, const QString &value, QString &error)
{
    const QString text = value.trimmed();
    if (name == QLatin1String("expect.model")) {
        // Splitting on commas yields one empty part for an empty value and for stray commas, as in
        // "A,,B"; both are rejected below.
        const QStringList models = text.split(u',');
        for (const QString &model : models) {
            if (model.trimmed().isEmpty())
                return Fail(error, QStringLiteral("expect.model: \"%1\" is not allowed; it takes one or more model "
                                                  "names, separated by commas")
                                       .arg(value));
            // Each model is added in turn, so a repeated expect.model line adds to the list rather
            // than replacing it.
            expect.models << model.trimmed();
        }
        return true;
    }
    if (name == QLatin1String("expect.firmware_min")) {
        // Comparing the text with itself yields nothing only when the text is not a version, so
        // this serves as a format check; for example, "3.00" passes and "v3" fails.
        if (!CompareFirmware(text, text))
            return Fail(error, QStringLiteral("expect.firmware_min: \"%1\" is not allowed; it takes a firmware "
                                              "version such as 3.00")
                                   .arg(value));
        // A later firmware_min or maker line replaces the earlier value, unlike models.
        expect.firmwareMin = text;
        return true;
    }
    if (name == QLatin1String("expect.maker")) {
        if (text.isEmpty())
            return Fail(error, QStringLiteral("expect.maker: it takes the maker's name"));
        expect.maker = text;
        return true;
    }
    return Fail(error, QStringLiteral("unknown expectation \"%1\"; the expectations are %2").arg(name, ExpectationKeys()));
}

// A key the read prints but no write sets: its value as the read prints it.
bool AddCheck(NamedValues &checks, const SettingKey &key, const QString &value, QString &error)
{
    const QString text = value.trimmed();
    bool ok = true;
    if (key.kind == KeyKind::Rate)
        text.toDouble(&ok);
    else if (key.kind == KeyKind::Boolean)
        ok = text == BoolName(true) || text == BoolName(false);
    if (!ok)
        return Fail(error, QStringLiteral("%1: \"%2\" is not allowed; it takes %3").arg(key.name, value, AllowedValues(key)));
    checks.append({key.name, text});
    return true;
}

const SettingKey *ReadOnlyKey(const QString &name)
{
    const SettingKey *key = FindSettingKey(name);
    // A name that is unknown or writable yields null, so the caller passes that line on as an
    // ordinary assignment.
    return key && !key->writable ? key : nullptr;
}

bool ParseRecipeLines(const QByteArray &content, Recipe &recipe, QString &error)
{
    QStringList assignments;
    const QList<QByteArray> lines = content.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Lines are split on '\n' only, so trimming also removes a '\r' from CRLF files.
        const QString line = QString::fromUtf8(lines[i]).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // A negative index (no '=') and zero (an empty key) are both rejected; the line number
        // reported is 1-based.
        if (eq <= 0)
            return Fail(error, QStringLiteral("line %1: \"%2\" is not KEY=VALUE").arg(i + 1).arg(line));
        const QString name = line.left(eq).trimmed();
        // The value is not trimmed here, because AddExpectation and AddCheck trim it themselves.
        const QString value = line.mid(eq + 1);
        if (name.startsWith(kExpectPrefix)) {
            if (!AddExpectation(recipe.expect, name, value, error))
                return false;
        } else if (const SettingKey *key = ReadOnlyKey(name)) {
            if (!AddCheck(recipe.checks, *key, value, error))
                return false;
        } else {
            // The whole line is kept, so ParseAssignments parses and reports it as written.
            assignments << line;
        }
    }
    return ParseAssignments(assignments, recipe.settings, error);
}

// A JSON scalar as the text a key=value line would hold; nothing for
// arrays and objects.
std::optional<QString> JsonScalarText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool: return BoolName(value.toBool());
    // Up to 15 significant digits, so 250 becomes "250" and 3.0 becomes "3", matching what a text
    // line would hold.
    case QJsonValue::Double: return QString::number(value.toDouble(), 'g', 15);
    case QJsonValue::String: return value.toString();
    case QJsonValue::Null: return QString();
    default: return std::nullopt;
    }
}

bool ParseJsonExpectations(const QJsonValue &group, Expectations &expect, QString &error)
{
    if (!group.isObject())
        return Fail(error, QStringLiteral("\"expect\" must be an object holding %1").arg(ExpectationKeys()));
    const QJsonObject object = group.toObject();
    for (auto item = object.begin(); item != object.end(); ++item) {
        const QString name = kExpectPrefix + item.key();
        QStringList texts;
        // Only expect.model accepts an array; a non-string element becomes an empty text and is
        // then rejected by AddExpectation.
        if (item.value().isArray() && name == QLatin1String("expect.model")) {
            for (const QJsonValue &model : item.value().toArray())
                texts << (model.isString() ? model.toString() : QString());
        } else {
            texts << JsonScalarText(item.value()).value_or(QString());
        }
        // An empty model array still goes through validation once, as an empty text, and fails
        // there.
        if (texts.isEmpty())
            texts << QString();
        for (const QString &text : texts)
            if (!AddExpectation(expect, name, text, error))
                return false;
    }
    return true;
}

bool ParseRecipeJson(const QByteArray &content, Recipe &recipe, QString &error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(content, &parseError);
    if (!doc.isObject())
        return Fail(error, doc.isNull() ? QStringLiteral("the recipe is not JSON: %1 at offset %2")
                                              .arg(parseError.errorString())
                                              .arg(parseError.offset)
                                        : QStringLiteral("the recipe must be a JSON object"));
    // The settings go to the settings parser as they stand; the expectations
    // and the keys no write sets are taken out first.
    QJsonObject settings;
    const QJsonObject root = doc.object();
    for (auto group = root.begin(); group != root.end(); ++group) {
        if (group.key() == QLatin1String("expect")) {
            if (!ParseJsonExpectations(group.value(), recipe.expect, error))
                return false;
            continue;
        }
        if (!group.value().isObject()) {
            // The value is passed through unchanged, so the settings parser reports the key in its
            // own terms.
            settings.insert(group.key(), group.value()); // the settings parser names it
            continue;
        }
        QJsonObject kept;
        const QJsonObject inner = group.value().toObject();
        for (auto item = inner.begin(); item != inner.end(); ++item) {
            // Read-only keys are looked up by their dotted name; for example, group "module" and
            // item "model" become "module.model".
            const SettingKey *key = ReadOnlyKey(group.key() + u'.' + item.key());
            if (!key) {
                kept.insert(item.key(), item.value());
                continue;
            }
            const std::optional<QString> text = JsonScalarText(item.value());
            if (!text)
                return Fail(error, QStringLiteral("%1: it takes %2, not a list or object").arg(key->name, AllowedValues(*key)));
            if (!AddCheck(recipe.checks, *key, *text, error))
                return false;
        }
        // A group left empty once its read-only keys are removed is dropped, rather than passed on
        // as an empty object.
        if (!kept.isEmpty())
            settings.insert(group.key(), kept);
    }
    return ParseSettingsJson(QJsonDocument(settings).toJson(QJsonDocument::Compact), recipe.settings, error);
}

bool IsEmpty(const Recipe &recipe)
{
    // The expectations count as empty only when all three fields equal their defaults.
    return recipe.settings.isEmpty() && recipe.checks.isEmpty() && recipe.expect == Expectations{};
}

// Digits with at most one dot: the whole part without leading zeros and the
// fraction's digits; nothing for anything else.
std::optional<QPair<QString, QString>> VersionParts(const QString &text)
{
    const QStringList parts = text.trimmed().split(u'.');
    const auto digits = [](const QString &part) {
        return !part.isEmpty() && std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    // This rejects more than one dot, an empty part (as in "3." or ".5") and any non-digit.
    if (parts.size() > 2 || !std::all_of(parts.begin(), parts.end(), digits))
        return std::nullopt;
    QString whole = parts.first();
    // Leading zeros are stripped but one digit always stays, so "007" becomes "7" and "0" stays
    // "0"; this lets length order the whole parts.
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    // Without a dot, the fraction part is empty.
    return QPair<QString, QString>(whole, parts.value(1));
}

// Returns -1, 0 or 1.
int Sign(int value) { return (value > 0) - (value < 0); }

bool SameValue(const SettingKey *key, const QString &wanted, const QString &read)
{
    // A name with no known key is compared exactly.
    if (!key)
        return wanted == read;
    bool okWanted = false, okRead = false;
    switch (key->kind) {
    case KeyKind::Hex: {
        const qulonglong a = wanted.toULongLong(&okWanted, 16), b = read.toULongLong(&okRead, 16);
        // Hex values are compared as numbers, so "123" equals "00000123"; if either side does not
        // parse, they are compared as text, ignoring case.
        return okWanted && okRead ? a == b : wanted.compare(read, Qt::CaseInsensitive) == 0;
    }
    case KeyKind::Rate: {
        const double a = wanted.toDouble(&okWanted), b = read.toDouble(&okRead);
        // Rates are compared in hundredths, so 250.004 and 250 both round to 25000 and count as
        // equal.
        return okWanted && okRead ? std::llround(a * 100) == std::llround(b * 100) : wanted == read;
    }
    case KeyKind::Number:
    case KeyKind::Choice:
    case KeyKind::Boolean: return wanted.compare(read, Qt::CaseInsensitive) == 0;
    case KeyKind::Text: return wanted == read;
    }
    // Reached only for a kind not listed in the switch.
    return wanted == read;
}

} // namespace

bool ParseRecipe(const QByteArray &content, Recipe &recipe, QString &error)
{
    // The recipe is reset first, so nothing from the caller's earlier contents survives a parse.
    recipe = Recipe{};
    // The format is chosen by the first non-blank character: '{' means JSON, anything else means
    // lines.
    const bool parsed = content.trimmed().startsWith('{') ? ParseRecipeJson(content, recipe, error)
                                                          : ParseRecipeLines(content, recipe, error);
    if (!parsed)
        return false;
    if (IsEmpty(recipe))
        return Fail(error, QStringLiteral("the recipe holds no setting and no expectation"));
    return true;
}

std::optional<int> CompareFirmware(const QString &a, const QString &b)
{
    const auto left = VersionParts(a), right = VersionParts(b);
    if (!left || !right)
        return std::nullopt;
    // Without leading zeros, a longer whole part is the larger number; for example, "10" is
    // greater than "3".
    if (left->first.size() != right->first.size())
        return Sign(int(left->first.size() - right->first.size()));
    // Whole parts of equal length compare correctly digit by digit as text.
    if (const int whole = Sign(left->first.compare(right->first)); whole != 0)
        return whole;
    const qsizetype width = std::max(left->second.size(), right->second.size());
    // Fractions are padded with zeros on the right, so "3.1" equals "3.10", and "3.00" is below
    // "3.1" because "00" is less than "10".
    return Sign(left->second.leftJustified(width, u'0').compare(right->second.leftJustified(width, u'0')));
}

QString UnmetExpectation(const Expectations &expect, const QString &model, const QString &firmware,
                         const QString &maker)
{
    // The expectations are checked in order (model, then firmware, then maker), and only the first
    // one not met is reported.
    if (!expect.models.isEmpty() && !expect.models.contains(model.trimmed(), Qt::CaseInsensitive)) {
        QStringList wanted = expect.models;
        const QString last = wanted.takeLast();
        // For example, ["A", "B", "C"] becomes "A, B or C", and a single model is shown alone.
        const QString list = wanted.isEmpty() ? last : wanted.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
        return QStringLiteral("model %1 is not %2").arg(model.isEmpty() ? QStringLiteral("(none)") : model, list);
    }
    if (!expect.firmwareMin.isEmpty()) {
        // The unit's firmware is compared against the minimum; a firmware text that is not a
        // version fails as well.
        const std::optional<int> order = CompareFirmware(firmware, expect.firmwareMin);
        if (!order)
            return QStringLiteral("firmware \"%1\" is no version number to compare with %2").arg(firmware, expect.firmwareMin);
        if (*order < 0)
            return QStringLiteral("firmware %1 is older than %2").arg(firmware, expect.firmwareMin);
    }
    if (!expect.maker.isEmpty() && expect.maker.compare(maker.trimmed(), Qt::CaseInsensitive) != 0)
        return QStringLiteral("maker %1 is not %2").arg(maker.isEmpty() ? QStringLiteral("(none)") : maker, expect.maker);
    return {};
}

QList<KeyDifference> DifferingKeys(const NamedValues &wanted, const NamedValues &unit)
{
    QList<KeyDifference> differences;
    for (const auto &wantedEntry : wanted) {
        const QString &name = wantedEntry.first;
        const QString &value = wantedEntry.second;
        // Keys are matched by exact name, and only the first entry with that name on the unit is
        // used; the result follows the order of `wanted`.
        const auto found = std::find_if(unit.begin(), unit.end(), [&name](const auto &entry) { return entry.first == name; });
        if (found == unit.end())
            differences.append({name, value, QString(), false});
        else if (!SameValue(FindSettingKey(name), value, found->second))
            differences.append({name, value, found->second, true});
    }
    return differences;
}

QString DifferenceText(const KeyDifference &difference)
{
    // Empty values are shown as "(none)", so the message never has a blank where a value should
    // be.
    const auto shown = [](const QString &value) { return value.isEmpty() ? QStringLiteral("(none)") : value; };
    if (!difference.present)
        return QStringLiteral("%1: wanted %2, not on this unit").arg(difference.key, shown(difference.wanted));
    return QStringLiteral("%1: wanted %2, read %3").arg(difference.key, shown(difference.wanted), shown(difference.read));
}

} // namespace protocol
