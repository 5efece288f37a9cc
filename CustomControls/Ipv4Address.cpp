#include "CustomControls/Ipv4Address.h"

bool ParseIPv4Address(const QString& text, uint32_t* address)
{
    uint32_t result = 0;
    int parts = 0;
    int digits = 0;
    uint32_t part = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char(' '))
            continue;
        if (c == QLatin1Char('.')) {
            if (digits == 0 || parts == 3)
                return false;
            result = (result << 8) | part;
            ++parts;
            part = 0;
            digits = 0;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        part = part * 10 + uint32_t(c.unicode() - '0');
        ++digits;
        if (part > 255)
            return false;
    }
    if (parts != 3 || digits == 0)
        return false;
    if (address)
        *address = (result << 8) | part;
    return true;
}
