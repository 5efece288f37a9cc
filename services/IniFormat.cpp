/*
 * Converts between QSettings maps and INI text in the manner of Qt's own INI format, and registers
 * the pair with QSettings. Reading first cuts the data into logical lines and gathers them by
 * section, then unescapes keys and values, rebuilds typed values from their "@" forms and merges
 * names that differ in case. Writing goes the other way: keys are grouped by section, values
 * become text and the text is escaped. The escaping and unescaping functions mirror each other, so
 * a change to one side needs the same change on the other. EncodeValue and DecodeValue offer the
 * value part alone.
 */
#include "services/IniFormat.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QTextCodec>

#include <log4cpp/Category.hh>

#include <cstring>
#include <new>

namespace ini_format {

namespace {

log4cpp::Category& IniFormatLog()
{
    static log4cpp::Category& category = log4cpp::Category::getInstance("Settings");
    return category;
}

// Upper case matters: the hex reader below converts a digit to upper case before looking it up
// here.
const char kHexDigits[] = "0123456789ABCDEF";

// Bit flags, because a line end is both: ReadLine skips it as space before a line and stops at it
// as special within one.
enum { Space = 0x1, Special = 0x2 };

// Space: '\t', '\n', '\r', ' '; Special: '\n', '\r', '"', ';', '=', '\\'.
int CharTraits(unsigned char ch)
{
    switch (ch) {
    case '\t':
    case ' ':
        return Space;
    case '\n':
    case '\r':
        return Space | Special;
    case '"':
    case ';':
    case '=':
    case '\\':
        return Special;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------- writing

void EscapedKey(const QString& key, QByteArray& result)
{
    // The result is pure ASCII: "a/b c" becomes "a\b%20c", U+00E4 becomes "%E4" and U+20AC becomes
    // "%U20AC". UnescapedKey reverses this.
    for (const QChar c : key) {
        uint ch = c.unicode();
        if (ch == '/') {
            result += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' ||
                   ch == '-' || ch == '.') {
            result += char(ch);
        } else if (ch <= 0xFF) {
            result += '%';
            result += kHexDigits[ch / 16];
            result += kHexDigits[ch % 16];
        } else {
            result += "%U";
            char code[4];
            // Filled from the last digit backwards, which keeps the leading zeros: 0x0142 gives
            // "0142".
            for (int i = 3; i >= 0; --i) {
                code[i] = kHexDigits[ch % 16];
                ch >>= 4;
            }
            result.append(code, 4);
        }
    }
}

void EscapedString(const QString& str, QByteArray& result)
{
    bool needsQuotes = false;
    bool escapeNextIfDigit = false;
    // The result may already hold "key=" or earlier list items, so the tests and the opening quote
    // refer to this position and not to 0.
    const int startPos = result.size();

    for (const QChar c : str) {
        const uint ch = c.unicode();
        // Unquoted, a semicolon would end the line as a comment and a comma would split the value
        // into a list.
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;

        // The reader takes as many hex digits as follow "\x", so a digit right after an escape
        // must be escaped too: U+00E4 followed by "b" is written "\xe4\x62". The continue keeps
        // the flag set for the next character.
        if (escapeNextIfDigit &&
            ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'))) {
            result += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfDigit = false;

        switch (ch) {
        case '\0':
            result += "\\0";
            escapeNextIfDigit = true;
            break;
        case '\a': result += "\\a"; break;
        case '\b': result += "\\b"; break;
        case '\f': result += "\\f"; break;
        case '\n': result += "\\n"; break;
        case '\r': result += "\\r"; break;
        case '\t': result += "\\t"; break;
        case '\v': result += "\\v"; break;
        case '"':
        case '\\':
            result += '\\';
            result += char(ch);
            break;
        default:
            // Characters outside printable ASCII are written as hex of the UTF-16 unit, so the
            // value bytes do not depend on an encoding. A surrogate pair gives two escapes.
            if (ch <= 0x1F || ch >= 0x7F) {
                result += "\\x" + QByteArray::number(ch, 16);
                escapeNextIfDigit = true;
            } else {
                result += char(ch);
            }
        }
    }

    // Blanks at either end need quotes because the reader trims them from unquoted values. An
    // empty string adds nothing at all, not even quotes.
    if (needsQuotes ||
        (startPos < result.size() && (result.at(startPos) == ' ' || result.at(result.size() - 1) == ' '))) {
        result.insert(startPos, '"');
        result += '"';
    }
}

QString VariantToString(const QVariant& v)
{
    QString result;
    switch (v.userType()) {
    case QMetaType::UnknownType:
        result = QStringLiteral("@Invalid()");
        break;
    case QMetaType::QByteArray: {
        const QByteArray a = v.toByteArray();
        // Each byte maps to the Latin-1 character of the same number, and the explicit size lets
        // zero bytes through.
        result = QLatin1String("@ByteArray(") + QLatin1String(a.constData(), a.size()) + QLatin1Char(')');
        break;
    }
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::QKeySequence:
        // Numbers and booleans lose their type here: they are stored as plain text and come back
        // as strings, which the caller converts.
        result = v.toString();
        // A leading "@" marks a typed value, so an ordinary text that starts with one gets a
        // second: "@home" is stored as "@@home". Text holding a null character takes the
        // "@String(...)" form.
        if (result.contains(QChar::Null))
            result = QLatin1String("@String(") + result + QLatin1Char(')');
        else if (result.startsWith(QLatin1Char('@')))
            result.prepend(QLatin1Char('@'));
        break;
    case QMetaType::QRect: {
        const QRect r = v.toRect();
        result = QString::asprintf("@Rect(%d %d %d %d)", r.x(), r.y(), r.width(), r.height());
        break;
    }
    case QMetaType::QSize: {
        const QSize s = v.toSize();
        result = QString::asprintf("@Size(%d %d)", s.width(), s.height());
        break;
    }
    case QMetaType::QPoint: {
        const QPoint p = v.toPoint();
        result = QString::asprintf("@Point(%d %d)", p.x(), p.y());
        break;
    }
    default: {
        const bool dateTime = v.userType() == QMetaType::QDateTime;
        QByteArray a;
        {
            QDataStream s(&a, QIODevice::WriteOnly);
            // The stream versions are part of the file format and must match those in
            // DecodeStreamedVariant, or existing files no longer decode.
            s.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
            s << v;
        }
        result = QLatin1String(dateTime ? "@DateTime(" : "@Variant(") + QLatin1String(a.constData(), a.size()) +
                 QLatin1Char(')');
        break;
    }
    }
    return result;
}

void EncodeValueInto(const QVariant& value, QByteArray& block)
{
    // A variant list of one item would be written without a comma and read back as a single value,
    // so it goes through the "@Variant(...)" form instead. A string list of one item is written
    // plainly and does come back as a single string.
    if (value.userType() == QMetaType::QStringList ||
        (value.userType() == QMetaType::QVariantList && value.toList().size() != 1)) {
        const QVariantList list = value.toList();
        if (list.isEmpty()) {
            // An empty list: Qt's INI form, which reads back as an invalid value.
            block += "@Invalid()";
            return;
        }
        for (int i = 0; i < list.size(); ++i) {
            if (i != 0)
                block += ", ";
            // Each item is quoted and escaped by itself, so a comma inside an item does not
            // separate.
            EscapedString(VariantToString(list.at(i)), block);
        }
    } else {
        EscapedString(VariantToString(value), block);
    }
}

// ---------------------------------------------------------------- reading

// Finds the next logical line from dataPos; false at the end of the data.
bool ReadLine(const QByteArray& data, int& dataPos, int& lineStart, int& lineLen, int& equalsPos)
{
    const int dataLen = data.size();
    bool inQuotes = false;
    // Stays -1 when the line has no unquoted "="; callers take that as a line without a value.
    equalsPos = -1;

    lineStart = dataPos;
    while (lineStart < dataLen && (CharTraits(uchar(data.at(lineStart))) & Space))
        ++lineStart;

    int i = lineStart;
    while (i < dataLen) {
        char ch = data.at(i);
        // Runs over ordinary characters quickly; only the special ones can change the state or end
        // the line.
        while (!(CharTraits(uchar(ch)) & Special)) {
            if (++i == dataLen)
                goto done;
            ch = data.at(i);
        }
        // From here i is one past the special character, so i == lineStart + 1 means that it was
        // the first on the line.
        ++i;
        if (ch == '=') {
            if (!inQuotes && equalsPos == -1)
                equalsPos = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            // A line end at the very start is an empty line: move the start past it. Elsewhere it
            // ends the line unless quotes are open, so a quoted value may span lines.
            if (i == lineStart + 1) {
                ++lineStart;
            } else if (!inQuotes) {
                // Steps back so the terminator stays out of the line; the next call skips it as
                // leading space.
                --i;
                goto done;
            }
        } else if (ch == '\\') {
            // A backslash takes the next character with it, so an escaped quote does not toggle
            // inQuotes and a backslash at a line end continues the line. A two-character line end
            // is taken whole.
            if (i < dataLen) {
                const char c1 = data.at(i++);
                if (i < dataLen) {
                    const char c2 = data.at(i);
                    if ((c1 == '\n' && c2 == '\r') || (c1 == '\r' && c2 == '\n'))
                        ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else {  // ';'
            // A semicolon at the start makes a comment line, and the search restarts at the line
            // after it. Later in a line, outside quotes, it ends the line; the next call then
            // starts at the semicolon and skips the rest as a comment.
            if (i == lineStart + 1) {
                while (i < dataLen && ((ch = data.at(i)) != '\n') && ch != '\r')
                    ++i;
                while (i < dataLen && (CharTraits(uchar(data.at(i))) & Space))
                    ++i;
                lineStart = i;
            } else if (!inQuotes) {
                --i;
                goto done;
            }
        }
    }
done:
    dataPos = i;
    lineLen = i - lineStart;
    // Comments and blank lines were passed over above, so a zero length can only mean the end of
    // the data.
    return lineLen > 0;
}

void UnescapedKey(const QByteArray& key, int from, int to, QString& result)
{
    // Works on the half-open range [from, to) and appends to result, which may already hold the
    // section prefix. A percent sign without enough valid digits is kept as it stands: "50%" stays
    // "50%".
    int i = from;
    while (i < to) {
        ushort ch = uchar(key.at(i));
        if (ch == '\\') {
            result += QLatin1Char('/');
            ++i;
            continue;
        }
        if (ch != '%' || i == to - 1) {
            result += QChar(ch);
            ++i;
            continue;
        }
        int numDigits = 2;
        int firstDigitPos = i + 1;
        if (key.at(i + 1) == 'U') {
            ++firstDigitPos;
            numDigits = 4;
        }
        // Checked before the digits are taken, because the key's buffer goes on after "to" with
        // the "=" and the value.
        if (firstDigitPos + numDigits > to) {
            result += QLatin1Char('%');
            ++i;
            continue;
        }
        bool ok = false;
        ch = key.mid(firstDigitPos, numDigits).toUShort(&ok, 16);
        if (!ok) {
            result += QLatin1Char('%');
            ++i;
            continue;
        }
        result += QChar(ch);
        i = firstDigitPos + numDigits;
    }
}

void ChopTrailingSpaces(QString& str, int limit)
{
    // Characters before the limit are kept, which protects blanks that came from an escape.
    int n = str.size() - 1;
    while (n >= limit && (str.at(n) == QLatin1Char(' ') || str.at(n) == QLatin1Char('\t')))
        str.truncate(n--);
}

// Appends raw bytes: Latin-1 as Qt's INI reader does, or UTF-8 after a byte-order mark.
void AppendRaw(QString& out, const char* bytes, int n, bool utf8)
{
    if (utf8)
        out += QString::fromUtf8(bytes, n);
    else
        out += QLatin1String(bytes, n);
}

bool UnescapedStringList(const QByteArray& str, int from, int to, QString& stringResult,
                         QStringList& stringListResult, bool utf8)
{
    static const char escapeCodes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},
                                          {'r', '\r'}, {'t', '\t'}, {'v', '\v'}, {'"', '"'},
                                          {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    // Becomes true at the first unquoted comma and decides the outcome: items in stringListResult,
    // or a single text in stringResult.
    bool isStringList = false;
    bool inQuotedString = false;
    bool currentValueIsQuoted = false;
    ushort escapeVal = 0;
    int i = from;
    char ch;
    int chopLimit;

// Reached at the start of an item and after a closing quote, so blanks there are not part of the
// value.
skipSpaces:
    while (i < to && ((ch = str.at(i)) == ' ' || ch == '\t'))
        ++i;

normal:
    // Every escape returns here, which puts its character below the chop limit: in a value ending
    // in "\t" and two blanks, the blanks go and the tab stays.
    chopLimit = stringResult.size();
    while (i < to) {
        switch (str.at(i)) {
        case '\\':
            ++i;
            if (i >= to)
                goto end;
            ch = str.at(i++);
            for (const auto& code : escapeCodes) {
                if (ch == code[0]) {
                    stringResult += QLatin1Char(code[1]);
                    goto normal;
                }
            }
            // Without a hex digit after it, "\x" is dropped and adds no character.
            if (ch == 'x') {
                escapeVal = 0;
                if (i >= to)
                    goto end;
                ch = str.at(i);
                if ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'))
                    goto hexEscape;
            } else if (ch >= '0' && ch <= '7') {
                escapeVal = ushort(ch - '0');
                goto octEscape;
            } else if (ch == '\n' || ch == '\r') {
                if (i < to) {
                    const char ch2 = str.at(i);
                    if ((ch2 == '\n' || ch2 == '\r') && ch2 != ch)
                        ++i;
                }
            }
            // any other escaped character is skipped
            chopLimit = stringResult.size();
            break;
        case '"':
            ++i;
            // Stays set to the end of the item, so blanks inside the quotes survive the trimming.
            currentValueIsQuoted = true;
            inQuotedString = !inQuotedString;
            if (!inQuotedString)
                goto skipSpaces;
            break;
        case ',':
            // Outside quotes a comma closes the item: "a, b" gives two items and "a," gives "a"
            // and an empty one. Inside quotes it falls through and is copied as text.
            if (!inQuotedString) {
                if (!currentValueIsQuoted)
                    ChopTrailingSpaces(stringResult, chopLimit);
                if (!isStringList) {
                    isStringList = true;
                    stringListResult.clear();
                }
                stringListResult.append(stringResult);
                stringResult.clear();
                currentValueIsQuoted = false;
                ++i;
                goto skipSpaces;
            }
            Q_FALLTHROUGH();
        default: {
            // Starts one past i so that at least one character is consumed; a quoted comma would
            // otherwise stop the run at once and the loop would not advance.
            int j = i + 1;
            while (j < to) {
                ch = str.at(j);
                if (ch == '\\' || ch == '"' || ch == ',')
                    break;
                ++j;
            }
            AppendRaw(stringResult, str.constData() + i, j - i, utf8);
            i = j;
        }
        }
    }
    if (!currentValueIsQuoted)
        ChopTrailingSpaces(stringResult, chopLimit);
    goto end;

hexEscape:
    if (i >= to) {
        stringResult += QChar(escapeVal);
        goto end;
    }
    ch = str.at(i);
    if (ch >= 'a')
        ch = char(ch - ('a' - 'A'));
    if ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F')) {
        // There is no limit on the digits, which is why EscapedString escapes a hex digit that
        // follows an escape. The value keeps its low 16 bits.
        escapeVal = ushort(escapeVal << 4);
        escapeVal = ushort(escapeVal + (std::strchr(kHexDigits, ch) - kHexDigits));
        ++i;
        goto hexEscape;
    }
    stringResult += QChar(escapeVal);
    goto normal;

octEscape:
    if (i >= to) {
        stringResult += QChar(escapeVal);
        goto end;
    }
    ch = str.at(i);
    if (ch >= '0' && ch <= '7') {
        escapeVal = ushort(escapeVal << 3);
        escapeVal = ushort(escapeVal + (ch - '0'));
        ++i;
        goto octEscape;
    }
    stringResult += QChar(escapeVal);
    goto normal;

end:
    // The last item has no comma after it and is still pending here.
    if (isStringList)
        stringListResult.append(stringResult);
    return isStringList;
}

QStringList SplitArgs(const QString& s, int idx)
{
    QStringList result;
    QString item;
    // idx points at the opening bracket, so the scan begins one further: "@Rect(1 2 3 4)" with 5
    // gives the four numbers as texts.
    for (++idx; idx < s.size(); ++idx) {
        const QChar c = s.at(idx);
        if (c == QLatin1Char(')')) {
            result.append(item);
            break;
        }
        if (c == QLatin1Char(' ')) {
            result.append(item);
            item.clear();
        } else {
            item.append(c);
        }
    }
    return result;
}

// The value of an "@Variant(...)" or "@DateTime(...)" text, or an invalid variant with *damaged
// set when the bytes do not decode (a damaged type byte can make Qt's reader allocate for ever).
QVariant DecodeStreamedVariant(const QByteArray& bytes, bool dateTime, bool* damaged)
{
    QByteArray a = bytes;
    QDataStream stream(&a, QIODevice::ReadOnly);
    stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
    QVariant result;
    try {
        stream >> result;
    } catch (const std::bad_alloc&) {
        stream.setStatus(QDataStream::ReadCorruptData);
    }
    // For "@Variant" a decoded but invalid value also counts as damage, since an invalid value has
    // its own "@Invalid()" form. For "@DateTime" the stream status alone decides.
    if (stream.status() == QDataStream::Ok && (dateTime || result.isValid()))
        return result;
    if (damaged)
        *damaged = true;
    return QVariant();
}

QVariant StringToVariant(const QString& s, bool* damaged = nullptr)
{
    if (s.startsWith(QLatin1Char('@'))) {
        if (s.endsWith(QLatin1Char(')'))) {
            if (s.startsWith(QLatin1String("@ByteArray("))) {
                // 11 characters of prefix and one closing bracket are cut: "@ByteArray(ab)" has 14
                // characters, so mid(11, 2) leaves "ab".
                return QVariant(s.mid(11, s.size() - 12).toLatin1());
            } else if (s.startsWith(QLatin1String("@String("))) {
                return QVariant(s.mid(8, s.size() - 9));
            } else if (s.startsWith(QLatin1String("@Variant(")) || s.startsWith(QLatin1String("@DateTime("))) {
                const bool dateTime = s.at(1) == QLatin1Char('D');
                // The prefixes are 10 and 9 characters long. The closing bracket stays at the end
                // of the bytes and does no harm, because the stream reads just what the value
                // needs.
                return DecodeStreamedVariant(s.mid(dateTime ? 10 : 9).toLatin1(), dateTime, damaged);
            } else if (s.startsWith(QLatin1String("@Rect("))) {
                const QStringList args = SplitArgs(s, 5);
                // With another number of arguments the branch returns nothing, and the text comes
                // back unchanged as a string at the end.
                if (args.size() == 4)
                    return QVariant(QRect(args[0].toInt(), args[1].toInt(), args[2].toInt(), args[3].toInt()));
            } else if (s.startsWith(QLatin1String("@Size("))) {
                const QStringList args = SplitArgs(s, 5);
                if (args.size() == 2)
                    return QVariant(QSize(args[0].toInt(), args[1].toInt()));
            } else if (s.startsWith(QLatin1String("@Point("))) {
                const QStringList args = SplitArgs(s, 6);
                if (args.size() == 2)
                    return QVariant(QPoint(args[0].toInt(), args[1].toInt()));
            } else if (s == QLatin1String("@Invalid()")) {
                return QVariant();
            }
        }
        // Takes off the "@" that VariantToString put in front of an ordinary text.
        if (s.startsWith(QLatin1String("@@")))
            return QVariant(s.mid(1));
    }
    return QVariant(s);
}

QVariant StringListToVariant(const QStringList& l, bool* damaged)
{
    // The list stays a QStringList as long as no item carries a typed form; doubled "@" signs are
    // reduced in this copy.
    QStringList out = l;
    for (int i = 0; i < out.size(); ++i) {
        const QString& str = out.at(i);
        if (!str.startsWith(QLatin1Char('@')))
            continue;
        if (str.size() >= 2 && str.at(1) == QLatin1Char('@')) {
            out[i].remove(0, 1);
        } else {
            // One typed item turns the whole result into a variant list. It is rebuilt from l and
            // not from out, as items already reduced in out would lose a second "@".
            QVariantList variants;
            variants.reserve(l.size());
            for (const QString& item : l)
                variants.append(StringToVariant(item, damaged));
            return variants;
        }
    }
    return out;
}

QVariant ParseValue(const QByteArray& data, int from, int to, bool utf8, bool* damaged = nullptr)
{
    QString strValue;
    QStringList listValue;
    if (UnescapedStringList(data, from, to, strValue, listValue, utf8))
        return StringListToVariant(listValue, damaged);
    return StringToVariant(strValue, damaged);
}

bool ParseSection(const QString& section, const QByteArray& data, QSettings::SettingsMap& map, bool utf8)
{
    bool ok = true;
    int dataPos = 0, lineStart = 0, lineLen = 0, equalsPos = 0;
    while (ReadLine(data, dataPos, lineStart, lineLen, equalsPos)) {
        const char first = data.at(lineStart);
        // A line without "=" makes the result false but does not stop the loop, so the entries
        // after it are still read.
        if (equalsPos == -1) {
            if (first != ';')
                ok = false;
            continue;
        }
        int keyEnd = equalsPos;
        char ch;
        // Blanks between the key and "=" are not part of the key.
        while (keyEnd > lineStart && ((ch = data.at(keyEnd - 1)) == ' ' || ch == '\t'))
            --keyEnd;
        // The section arrives with its trailing slash, or empty for the general section, so the
        // key is simply appended.
        QString key = section;
        UnescapedKey(data, lineStart, keyEnd, key);
        bool damaged = false;
        const QVariant value = ParseValue(data, equalsPos + 1, lineStart + lineLen, utf8, &damaged);
        if (damaged) {
            // A value that does not decode is a missing one: its default applies.
            IniFormatLog().warn("The value of \"%s\" does not decode; it is treated as missing", key.toUtf8().constData());
            continue;
        }
        // A key repeated in the same spelling replaces the earlier value.
        map.insert(key, value);
    }
    return ok;
}

// Makes names that differ only in case one entry: each group path and each key keeps
// the spelling met first (in key order), the value met last.
QSettings::SettingsMap MergeCaseVariants(const QSettings::SettingsMap& in)
{
    // Example: "Sonar/Gain"=1 and "sonar/gain"=2 become "Sonar/Gain"=2, as upper case sorts first
    // and the later value overwrites.
    QHash<QString, QString> spelling;  // lower-case path -> first spelling
    QSettings::SettingsMap out;
    for (auto it = in.constBegin(); it != in.constEnd(); ++it) {
        const QStringList parts = it.key().split(QLatin1Char('/'));
        QString path;
        for (int i = 0; i < parts.size(); ++i) {
            // Testing i as well keeps the slash of a key that begins with one; its first part is
            // empty, so path is still empty at the second.
            const QString candidate = path.isEmpty() && i == 0 ? parts[i] : path + QLatin1Char('/') + parts[i];
            const QString lower = candidate.toLower();
            auto found = spelling.constFind(lower);
            if (found == spelling.constEnd())
                found = spelling.insert(lower, candidate);
            // Continues with the stored spelling, so deeper levels are looked up below the same
            // parent whichever case they came with.
            path = found.value();
        }
        out.insert(path, it.value());
    }
    return out;
}

}  // namespace

QByteArray EncodeValue(const QVariant& value)
{
    QByteArray block;
    EncodeValueInto(value, block);
    return block;
}

// Raw bytes are read as Latin-1. A value that does not decode gives an invalid variant, without
// the warning that ParseSection logs.
QVariant DecodeValue(const QByteArray& text) { return ParseValue(text, 0, text.size(), false); }

// Parse is evaluated before the log level, so the map is filled even when warnings are off.
bool Read(QIODevice& device, QSettings::SettingsMap& map)
{
    // Returning false would make QSettings drop every entry of the file; the good
    // entries are kept instead and the bad lines are logged.
    if (!Parse(device, map) && IniFormatLog().isWarnEnabled()) {
        const QFile* file = qobject_cast<const QFile*>(&device);
        // Once per file and run: stores are opened for every single read.
        static QMutex mutex;
        static QSet<QString> reported;
        QMutexLocker lock(&mutex);
        // Devices that are not files share the empty name, and so one warning between them.
        const QString name = file ? file->fileName() : QString();
        if (reported.contains(name))
            return true;
        reported.insert(name);
        IniFormatLog().warn("Settings file %s holds lines that are no INI entries; they are ignored",
                   file ? QDir::toNativeSeparators(file->fileName()).toLocal8Bit().constData() : "(no file)");
    }
    return true;
}

// Fills the map even when it returns false; false means that at least one line was not a proper
// entry or header.
bool Parse(QIODevice& device, QSettings::SettingsMap& map)
{
    const QByteArray data = device.readAll();
    bool ok = true;
    bool utf8 = false;
    int dataPos = 0;
    if (data.size() >= 3 && uchar(data[0]) == 0xef && uchar(data[1]) == 0xbb && uchar(data[2]) == 0xbf) {
        // The mark switches raw bytes in values from Latin-1 to UTF-8 and is itself skipped, or it
        // would become part of the first line.
        utf8 = true;
        dataPos = 3;
    }

    // Sections are collected first (a section may appear more than once) and parsed in
    // name order, as Qt's reader does.
    QMap<QString, QByteArray> sections;
    QString currentSection;
    // Text before the first header belongs to the empty section, the same one that "[General]"
    // selects.
    int currentSectionStart = dataPos;
    int lineStart = 0, lineLen = 0, equalsPos = 0;
    auto flush = [&](int end) {
        QByteArray& sectionData = sections[currentSection];
        // The line break keeps the last line of one piece from running into the first line of the
        // next when a section appears again.
        if (!sectionData.isEmpty())
            sectionData.append('\n');
        sectionData += data.mid(currentSectionStart, end - currentSectionStart);
    };
    while (ReadLine(data, dataPos, lineStart, lineLen, equalsPos)) {
        // This pass looks for headers alone; entries stay raw until ParseSection reads them.
        if (data.at(lineStart) != '[')
            continue;
        // Closes the previous section just before this header, while currentSection still holds
        // its name.
        flush(lineStart);
        QByteArray name;
        const int idx = data.indexOf(']', lineStart);
        // The bracket must lie within this line. Without one, the rest of the line serves as the
        // name and the result becomes false.
        if (idx == -1 || idx >= lineStart + lineLen) {
            ok = false;
            name = data.mid(lineStart + 1, lineLen - 1);
        } else {
            name = data.mid(lineStart + 1, idx - lineStart - 1);
        }
        name = name.trimmed();
        // "[General]" holds the keys without a group, while "[%General]" is a real group of that
        // name; Write makes the same distinction.
        if (qstricmp(name.constData(), "general") == 0) {
            currentSection.clear();
        } else {
            if (qstricmp(name.constData(), "%general") == 0) {
                currentSection = QLatin1String(name.constData() + 1);
            } else {
                currentSection.clear();
                UnescapedKey(name, 0, name.size(), currentSection);
            }
            currentSection += QLatin1Char('/');
        }
        currentSectionStart = dataPos;
    }
    flush(data.size());

    QSettings::SettingsMap parsed;
    // Name order decides which value wins when two sections differ only in case, since
    // MergeCaseVariants works on the map built here.
    for (auto it = sections.constBegin(); it != sections.constEnd(); ++it) {
        if (!ParseSection(it.key(), it.value(), parsed, utf8))
            ok = false;
    }
    map = MergeCaseVariants(parsed);
    return ok;
}

bool Write(QIODevice& device, const QSettings::SettingsMap& map)
{
    // Section name -> (key -> value), both sorted as Qt sorts them.
    QMap<QString, QMap<QString, QVariant>> sections;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        QString key = it.key();
        QString section;
        // Only the first slash splits: "a/b/c" goes into section "a" as key "b/c", which
        // EscapedKey writes as "b\c".
        const int slash = key.indexOf(QLatin1Char('/'));
        if (slash != -1) {
            section = key.left(slash);
            key.remove(0, slash + 1);
        }
        sections[section][key] = it.value();
    }

    bool first = true;
    for (auto s = sections.constBegin(); s != sections.constEnd(); ++s) {
        QByteArray header;
        EscapedKey(s.key(), header);
        // Keys without a group have the empty section name, which sorts first, so "[General]"
        // leads the file.
        if (header.isEmpty()) {
            header = "[General]";
        } else if (qstricmp(header.constData(), "general") == 0) {
            header = "[%General]";
        } else {
            header.prepend('[');
            header.append(']');
        }
        // A blank line separates sections; the first one gets none.
        if (!first)
            header.prepend('\n');
        first = false;
        header += '\n';
        // A failed write stops at once, and the device may by then hold part of the text.
        if (device.write(header) == -1)
            return false;

        for (auto k = s.value().constBegin(); k != s.value().constEnd(); ++k) {
            QByteArray block;
            EscapedKey(k.key(), block);
            block += '=';
            EncodeValueInto(k.value(), block);
            block += '\n';
            if (device.write(block) == -1)
                return false;
        }
    }
    return true;
}

QSettings::Format Format()
{
    // Registered once, at the first call: each registerFormat call would take another of Qt's
    // limited custom formats and return a different value. The case-insensitive setting goes with
    // the merging done in Parse.
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("ini"), Read, Write,
                                                                      Qt::CaseInsensitive);
    return format;
}

}  // namespace ini_format
