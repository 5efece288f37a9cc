#include "CustomControls/Ipv4Address.h"

#include <QLineEdit>
#include <QValidator>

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

// Lets a field hold only what can grow into a dotted address: at most four parts of one to three
// digits (a part above 255 stands, for the parser to refuse). Blanks are dropped, and a fourth
// digit in a part starts the next part, so "192168053100" typed reads "192.168.053.100". Every
// text it lets stand is acceptable (the field still reports editing finished on an unfinished
// address); ParseIPv4Address decides.
class IPv4Validator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString& input, int& pos) const override
    {
        QString out;
        int outPos = -1;
        int dots = 0;
        int digits = 0;
        for (int i = 0; i < input.size(); ++i) {
            if (i == pos)
                outPos = out.size();
            const QChar c = input.at(i);
            if (c.isSpace())
                continue;
            if (c == QLatin1Char('.')) {
                if (digits == 0 || dots == 3)
                    return Invalid;
                out += c;
                ++dots;
                digits = 0;
                continue;
            }
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return Invalid;
            if (digits == 3) {
                if (dots == 3)
                    return Invalid;
                out += QLatin1Char('.');
                ++dots;
                digits = 0;
            }
            out += c;
            ++digits;
        }
        if (outPos < 0)
            outPos = out.size();
        input = out;
        pos = outPos;
        return Acceptable;
    }
};

// The address as four plain decimal parts ("192.168.53.100") when the text parses; else the text
// without blanks.
QString Canonical(const QString& text)
{
    uint32_t address = 0;
    if (!ParseIPv4Address(text, &address)) {
        QString bare = text;
        bare.remove(QLatin1Char(' '));
        return bare;
    }
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

}  // namespace

void SetIPv4Field(QLineEdit* edit)
{
    edit->setInputMask(QString());
    edit->setValidator(new IPv4Validator(edit));
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit] {
        const QString canonical = Canonical(edit->text());
        if (canonical != edit->text())
            edit->setText(canonical);
    });
}

void SetIPv4Text(QLineEdit* edit, const QString& address) { edit->setText(Canonical(address)); }
