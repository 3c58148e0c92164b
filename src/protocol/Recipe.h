#pragma once
// A production line's recipe: the settings every unit must hold (possibly
// only some keys), what the unit itself must be before anything is written
// to it, and the comparison of a unit's settings with the recipe.
#include "SettingsKeys.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace protocol {

// What a unit must be before anything is written to it.
struct Expectations {
    QStringList models;  // one of these models (any case); empty: any model
    QString firmwareMin; // at least this firmware version; empty: any
    QString maker;       // exactly this maker (any case); empty: any
    bool operator==(const Expectations &) const = default;
};

struct Recipe {
    // Writable keys, values canonical as ParseAssignments gives them.
    NamedValues settings;
    // Keys the read prints but no write sets (module.*, timing.rate_kbps):
    // compared with the unit, never written.
    NamedValues checks;
    Expectations expect;
};

// The recipe file: a JSON object as `read --format json` prints it, with an
// optional "expect" group ({"model": "R-2416" or ["R-2416", "R-2481"],
// "firmware_min": "3.00", "maker": "Veskora"}), or key=value lines as `read`
// prints them (blank lines and "#" comments allowed) with expect.model
// (comma-separated, or repeated), expect.firmware_min and expect.maker.
// False, with `error` naming the line or key and what it takes, for an
// unknown key, a value the key does not take, a bad expectation, or a file
// holding neither a setting nor an expectation.
bool ParseRecipe(const QByteArray &content, Recipe &recipe, QString &error);

// Firmware version texts compared as decimal numbers ("2.10" < "3.00" <
// "3.1" < "10.0"): negative, zero or positive; nothing when either is not
// digits with at most one dot.
std::optional<int> CompareFirmware(const QString &a, const QString &b);

// The first expectation a unit of this model, firmware and maker does not
// meet, as a message ("model R-2416-GX is not R-2416 or R-2481"); empty when
// it meets them all.
QString UnmetExpectation(const Expectations &expect, const QString &model, const QString &firmware,
                         const QString &maker);

struct KeyDifference {
    QString key, wanted, read;
    bool present = true; // false: the unit has no such setting
    bool operator==(const KeyDifference &) const = default;
};

// Every key of `wanted` whose value on the unit (`unit`) is another one:
// hexadecimal values by their number ("123" is "00000123"), rates by their
// two decimals, names and booleans ignoring case, texts exactly. A key the
// unit lacks (a part its model has not) differs too.
QList<KeyDifference> DifferingKeys(const NamedValues &wanted, const NamedValues &unit);
// "can.baud: wanted 250K, read 125K" ("... not on this unit" when absent).
QString DifferenceText(const KeyDifference &difference);

} // namespace protocol
