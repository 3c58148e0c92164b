#pragma once
// The rules that depend on the module's model and firmware: which rates a
// model may use, the values the Defaults button selects, and the writes the
// window refuses, with the texts it shows for them.
#include <QString>
#include <cstdint>

namespace protocol {

inline const QString kModelR2416Gx = QStringLiteral("R-2416-GX");
inline const QString kModelR2481 = QStringLiteral("R-2481");

// The module takes configuration commands at this rate only; a wake-up
// answered at any other rate means operation mode.
constexpr int32_t kConfigurationBaud = 115200;
// Their places in the RS-232 rate list ("110" ... "921600").
constexpr int kBaudIndex115200 = 11;
constexpr int kBaudIndex921600 = 14;

// The R-2416-GX's CAN controller runs at 125 kbit/s at most.
constexpr double kR2416GxMaxKbps = 125.0;
// CAN rate list indexes above 125K: 250K, 500K, 800K, 1000K (83.3K, index 9,
// lies below).
bool CanBaudIndexAbove125K(int canBaudIndex);

// An R-2481 with firmware older than 3.00 runs its RS-232 side at 921600 only.
bool Needs921600Only(const QString &model, const QString &firmwareVersion);

// Identifier fields (acceptance code and mask, Tx CAN ID): 3 hex digits and
// 11 bits in 2.0A, 8 digits and 29 bits in 2.0B.
int IdentifierDigits(bool standard20A);
int32_t IdentifierMaxValue(bool standard20A);

// What the Defaults button selects before it writes.
struct DefaultSelections {
    int rs232Baud = kBaudIndex115200; // kBaudIndex921600 for the R-2481 (multi-model)
    int dataBit = 3;                  // "8"
    int stopBit = 0;                  // "1"
    int parity = 0;                   // "None"
    int checksum = 0;                 // "No"
    int errorResponse = 0;            // "No"
    int standard = 0;                 // "2.0A"
    int canBaud = 4;                  // "125K"
    int reserved = 0;
    const char *acceptanceCode = "000";
    const char *acceptanceMask = "000";
    bool pairConnection = false;
};
DefaultSelections DefaultSettings(bool multiModel, const QString &model);

// Why the window refuses a write, checked before anything is sent.
enum class WriteRefusal { None, R2416GxOver125K, RateNotCalculated, R2481Needs921600 };
// The message the window shows for a refusal (empty for None).
QString WriteRefusalText(WriteRefusal refusal);

} // namespace protocol
