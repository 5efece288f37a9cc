/*
 * Turns the text a caster sends into values, keeping nothing between calls but the compiled
 * patterns. ParseNtripSourceTable drops the reply's header, matches the remaining lines one by one
 * and lets ClassifyNtripFormat decide whether an entry is usable. The description it builds is the
 * key that Find later looks up. NtripResponseError works apart from the table and judges a reply
 * mainly by its first line.
 */
#include "navigation/NtripTypes.h"

#include <QRegularExpression>

#include <bitset>

NtripSource NtripSourceList::Find(int index, const QString& description) const
{
    // Descriptions need not be unique, so the index picks among equal ones; the comparison rejects
    // an index that belongs to another list.
    if (index >= 0 && std::size_t(index) < sources.size() && sources[std::size_t(index)].description == description)
        return sources[std::size_t(index)];
    for (const NtripSource& s : sources)
        if (s.description == description)
            return s;
    return NtripSource();
}

QStringList NtripSourceList::Descriptions() const
{
    QStringList out;
    for (const NtripSource& s : sources)
        out << s.description;
    return out;
}

NtripFormat ClassifyNtripFormat(const QString& format, const QString& formatDetails)
{
    // Tested before the plain CMR pattern, which would match "CMR+" as well.
    static const QRegularExpression cmrPlus(QStringLiteral("^CMR\\+"));
    static const QRegularExpression cmr(QStringLiteral("^CMR"));
    // All after "RTCM" is optional: "RTCM 3.2" gives major 3 and minor 2, "RTCM3" an empty minor,
    // and bare "RTCM" two empty captures, which the major check turns away.
    static const QRegularExpression rtcm(
        QStringLiteral("^RTCM([-_vV ]?(?<major_version>\\d)(\\.(?<minor_version>[x\\d]))?)?"));
    // A bracketed number is consumed with the one before it: "3(18)" lists message 3, not 18.
    static const QRegularExpression messages(QStringLiteral("(?<msg>\\d+)(\\(\\d+\\))?"));

    if (cmrPlus.match(format).hasMatch())
        return {QStringLiteral("CMR+"), 3};
    if (cmr.match(format).hasMatch())
        return {QStringLiteral("CMR"), 3};
    const QRegularExpressionMatch m = rtcm.match(format);
    if (!m.hasMatch())
        return {};
    const QString major = m.captured(QStringLiteral("major_version"));
    const QString minor = m.captured(QStringLiteral("minor_version"));
    const QString suffix = minor.isEmpty() ? QString() : QStringLiteral(".") + minor;
    if (major == QLatin1String("3"))
        return {QStringLiteral("RTCM 3") + suffix, 5};
    if (major != QLatin1String("2"))
        return {};
    std::bitset<20> listed;
    QRegularExpressionMatchIterator it = messages.globalMatch(formatDetails);
    while (it.hasNext()) {
        bool ok = false;
        const uint number = it.next().captured(QStringLiteral("msg")).toUInt(&ok);
        // bitset::set throws for a position outside the set, so larger numbers must be passed
        // over.
        if (ok && number < 20)
            listed.set(number);
    }
    // "RTCM 2.3" gives type 2 whatever its details; "RTCM 2.1" gives 2 with "18(1),19(1)" but 1
    // with "1(1),3(10)".
    const bool rtk = minor == QLatin1String("3") || listed.test(18) || listed.test(19);
    return {QStringLiteral("RTCM 2") + suffix, uint16_t(rtk ? 2 : 1)};
}

NtripSourceList ParseNtripSourceTable(const QByteArray& reply, int* lineCount)
{
    static const QRegularExpression str(QStringLiteral(
        "^STR;(?<mountpoint>[^;]*);(?<identifier>[^;]*);(?<format>[^;]*);(?<format_details>[^;]*)(;[^;]*){3};"
        "(?<country>[^;]*).*"));
    // The table proper follows the reply's header.
    const int headerEnd = reply.indexOf("\r\n\r\n");
    const QByteArray body = headerEnd < 0 ? reply : reply.mid(headerEnd + 4);
    NtripSourceList list;
    int lines = 0;
    for (const QString& line : QString::fromLocal8Bit(body).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        if (line == QLatin1String("ENDSOURCETABLE"))
            continue;
        // Counted before the match, so unusable entries and lines of other kinds count too, and
        // lineCount can exceed the list's size.
        ++lines;
        const QRegularExpressionMatch m = str.match(line);
        if (!m.hasMatch())
            continue;
        const NtripFormat format =
            ClassifyNtripFormat(m.captured(QStringLiteral("format")), m.captured(QStringLiteral("format_details")));
        const QString mountpoint = m.captured(QStringLiteral("mountpoint"));
        if (format.name.isEmpty() || mountpoint.isEmpty())
            continue;
        NtripSource source;
        source.mountpoint = mountpoint;
        // Uses the classified format name, not the raw field: ABC0, "RTCM3.2", Town and DEU give
        // "ABC0 - RTCM 3.2 - Town, DEU".
        source.description =
            mountpoint + QStringLiteral(" - ") + format.name + QStringLiteral(" - ") + m.captured(QStringLiteral("identifier"));
        const QString country = m.captured(QStringLiteral("country"));
        if (!country.isEmpty())
            source.description += QStringLiteral(", ") + country;
        source.inputType = format.inputType;
        list.sources.push_back(source);
    }
    if (lineCount)
        *lineCount = lines;
    return list;
}

QString NtripResponseError(const QByteArray& bytes, bool dataStream, bool* accepted)
{
    if (accepted)
        *accepted = false;
    const int eol = bytes.indexOf("\r\n");
    // Without a complete first line there is no verdict: the text is empty but accepted stays
    // false.
    if (eol < 0)
        return QString();
    const QString first = QString::fromLocal8Bit(bytes.left(eol));
    // A caster answers an unknown mount point with its table ("SOURCETABLE 200 OK"): that is
    // no correction stream.
    if (dataStream && first.contains(QLatin1String("SOURCETABLE")))
        return QStringLiteral("NTRIP error: Invalid request or error in NTRIP caster.");
    if (first.contains(QLatin1String("200 OK"))) {
        if (accepted)
            *accepted = true;
        return QString();
    }
    // Searches all the bytes, but only after the "200 OK" return, so the payload of an accepted
    // stream is not searched.
    if (dataStream && bytes.contains("SOURCETABLE"))
        return QStringLiteral("NTRIP error: Invalid request or error in NTRIP caster.");
    static const QRegularExpression http(QStringLiteral("^HTTP/\\d(\\.\\d)? (?<code>\\d{3}) (?<response>.*)"));
    const QRegularExpressionMatch m = http.match(first);
    if (!m.hasMatch())
        return QString();
    const int code = m.captured(QStringLiteral("code")).toInt();
    switch (code) {
    case 401:
        return QStringLiteral("NTRIP error: Login failed! Wrong username or password.");
    case 404:
        return QStringLiteral("NTRIP error: Requested source (mountpoint) not found.");
    case 409:
        return QStringLiteral("NTRIP error: Source (mountpoint) already in use.");
    case 500:
        return QStringLiteral("NTRIP error: Internal server error.");
    case 501:
        return QStringLiteral("NTRIP error: Requested function not implemented in the NTRIP Caster.");
    case 503:
        return QStringLiteral("NTRIP error: Service unavailable. (E.g. NTRIP Caster overload or bandwidth issues.)");
    default:
        break;
    }
    // Codes below 400 give no text and leave accepted false. From 400 up, a code without its own
    // case keeps the server's wording: "HTTP/1.1 403 Forbidden" becomes "NTRIP error: Forbidden
    // (Code: 403)".
    if (code < 400)
        return QString();
    return QStringLiteral("NTRIP error: ") + m.captured(QStringLiteral("response")) + QStringLiteral(" (Code: ") +
           QString::number(code) + QStringLiteral(")");
}
