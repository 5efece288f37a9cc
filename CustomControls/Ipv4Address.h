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

// Makes edit an address field: it holds only digits and dots that can grow into an address (no
// blanks, a fourth digit starts the next part), and once left, an address that parses reads as
// four plain decimal parts ("192.168.053.100" becomes "192.168.53.100").
void SetIPv4Field(QLineEdit* edit);
// Shows an address in such a field as four plain decimal parts (a text that is no address
// without its blanks).
void SetIPv4Text(QLineEdit* edit, const QString& address);
