#pragma once
// The converter's wire format, by example. This header holds no code; the
// functions that build and read these lines are in the other headers here.
//
// Every line is ASCII and ends with CR (shown as \r). The program sends
// queries led by '#' and settings writes led by '$'; the module answers with
// one line led by '!' (accepted) or '?' (refused). Where a line carries a
// checksum it is the sum of all its bytes before it, modulo 256, as two
// upper-case hex digits ("#A" -> 0x23 + 0x41 = 0x64 -> "#A64"). Queries carry
// none; writes always do; the module's data replies end with one, which the
// program never checks. Replies are read by fixed positions (1-based, the
// '!' at 1) and by their length, the CR included.
//
// Wake-up (at the line rate the module runs at):
//   "#A\r"           plain wake-up
//   "#A64\r"         checksummed wake-up, tried once when "#A" gets no answer
//                    or "?A\r"; in operation mode it also turns on checksums
//                    on the test lines
//   "!S3.00" "35\r"  configuration mode ('S'), firmware "3.00" (positions 3-6)
//   "!R3.00" "34\r"  operation mode ('R')
//   "?A\r"           plain wake-up refused
//
// Identification (configuration mode, 115200 bit/s):
//   "#PV\r" -> "!V3.00" "38\r"          firmware version, positions 3-6
//   "#PC\r" -> "!CVeskora" "3F\r"       maker, positions 3-9
//   "#PM\r" -> "!MR-2416" "BA\r"        model; the name's length follows
//              "!MR-2416-GX" "86\r"     from the reply's: 11 -> 6, 12 -> 7,
//                                       14 -> 9 characters
//
// Settings groups: read with a query, written with a checksummed command
// whose fields stand three positions further on than in the reply; after
// the command name comes a hex count of the characters up to the end of the
// data ("09", "15", "21").
//   RS-232: baud code (2 digits, "0B" = 115200), data bits, stop bits,
//   parity, checksum on, error responses on (1 digit each)
//   "#P0\r" -> "!00B30000" "B6\r"
//   "$P0090B30000" "72\r" -> "!P0\r"
//
//   CAN: standard ('0' 2.0A, '1' 2.0B), CAN baud code ('4' = 125K,
//   'A' = user-defined), a reserved digit, acceptance code, acceptance mask
//   (8 digits each; for 2.0A "0" + 3 digits + "0000"). Firmware from major
//   version 2 on adds the fixed Tx CAN ID (for 2.0A "00000" + 3 digits), the
//   pair, fixed-Tx-ID and response-with-ID flags ('0'/'1') and the
//   end-of-command digit (0 none, 1 CR, 2 LF, 3 CR LF, 4 LF CR).
//   "#P1\r" -> "!1040" "01230000" "07FF0000" "1F\r"                 (firmware 1.x)
//              "!1140" "1A2B3C4D" "1FFFFFFF" "0ABCDEF0" "1111" "8F\r" (2.x on)
//   "$P115040" "01230000" "07FF0000" "D8\r" -> "!P1\r"              short form
//   "$P121193" "0000ABCD" "1FFFFFFF" "00000005" "1012" "D3\r" -> "!P1\r"  long form
//
//   User-defined bit timing (firmware "3" and later): clock mode (1 digit),
//   three timing registers (2 digits each); 0 06 0E 2E = 125 kbit/s
//   "#PU\r" -> "!U0060E2E" "F8\r"       (older firmware: "?U\r")
//   "$PU090060E2E" "B4\r" -> "!PU\r"
//
//   A write the module refuses is answered "?P0\r", "?P1\r" or "?PU\r".
//
// CAN message lines (operation mode, both ways): a frame letter, the
// identifier (3 hex digits standard, 8 extended), the DLC digit, then DLC
// data bytes as two hex digits each (none for remote frames); a checksum
// before the CR only after the module answered "#A64".
//   "t12321122\r"          standard data frame, ID 123, DLC 2, 11 22
//   "t1232112202\r"        the same with its checksum "02"
//   "T1232\r"              standard remote frame, ID 123, DLC 2
//   "e0000012321122\r"     extended data frame, ID 00000123, DLC 2, 11 22
//   "E000001232\r"         extended remote frame, ID 00000123, DLC 2
