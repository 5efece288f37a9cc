#pragma once
// The one reader of IPv4 addresses typed by a user. Blanks (an input mask's fill) are dropped
// first; then the text must be exactly four decimal parts of 0 to 255 separated by dots. Leading
// zeros are decimal: "192.168.053.100" is 192.168.53.100 (QHostAddress would read 053 as octal
// and accept "1.2.3" as 1.2.0.3; neither happens here).

#include <QString>

#include <cstdint>

// True and the address in host order (a.b.c.d -> a*2^24 + b*2^16 + c*2^8 + d) when the text
// parses; false and address untouched otherwise.
bool ParseIPv4Address(const QString& text, uint32_t* address);

class QLineEdit;

// Gives edit the address mask "000.000.000.000" (blanks fill what is not typed). Once the field is
// left, each part's digits stand together at the right of its three places: "192.168.53.100"
// reads "192.168. 53.100", never "192.168.53 .100".
void SetIPv4InputMask(QLineEdit* edit);
// Shows an address in a field of that mask, its parts aligned the same way.
void SetIPv4Text(QLineEdit* edit, const QString& address);
