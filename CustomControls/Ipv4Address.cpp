#include "CustomControls/Ipv4Address.h"

#include <QLineEdit>
#include <QStringList>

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

namespace {

// The text with each dotted part's blanks in front of its digits; unchanged when it is not four
// parts of one to three digits (an unfinished address stays as typed).
QString AlignedParts(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return text;
    QStringList aligned;
    for (const QString& part : parts) {
        QString digits = part;
        digits.remove(QLatin1Char(' '));
        if (digits.isEmpty() || digits.size() > 3)
            return text;
        aligned << digits.rightJustified(3, QLatin1Char(' '));
    }
    return aligned.join(QLatin1Char('.'));
}

}  // namespace

void SetIPv4InputMask(QLineEdit* edit)
{
    edit->setInputMask(QStringLiteral("000.000.000.000; "));
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit] {
        const QString aligned = AlignedParts(edit->displayText());
        if (aligned != edit->displayText())
            edit->setText(aligned);
    });
}

void SetIPv4Text(QLineEdit* edit, const QString& address) { edit->setText(AlignedParts(address)); }
