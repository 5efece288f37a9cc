// Reading a discovery reply (kept apart from the detector's Qt object so that the fuzz programs
// can build it instrumented on its own).
#include "Dialogs/ConnectionDialog/SonarDetector.h"

#include <QDateTime>
#include <QXmlStreamReader>

#include <log4cpp/Category.hh>

namespace {
log4cpp::Category& SonarReplyParserLog() { return log4cpp::Category::getInstance("SonarDetector"); }
}  // namespace

// Null comes back only when no "zelk" root was found. A reply that breaks off after the root still
// gives a record with the pairs read up to that point.
std::shared_ptr<SonarInfo> SonarDetector::_ParseReply(const QByteArray& datagram, const QString& sender)
{
    auto info = std::make_shared<SonarInfo>(sender);
    // The text ends at the first zero byte, since padding after it would be an XML error. Without
    // a zero the whole datagram is decoded.
    const int zero = datagram.indexOf('\0');
    const QString text = QString::fromUtf8(zero < 0 ? datagram : datagram.left(zero));

    QXmlStreamReader xml(text);
    bool rootSeen = false;
    // Entries the constructor put into the record count towards kMaxPairs as well.
    int pairs = static_cast<int>(info->values.size());
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::Invalid) break;
        // readElementText() below consumes the end tag of each child, so an end tag that reaches
        // this line closes the root.
        if (token == QXmlStreamReader::EndElement) break;  // only the root ends here
        if (token != QXmlStreamReader::StartElement) continue;
        if (!rootSeen) {
            if (xml.name() != QLatin1String("zelk")) break;
            rootSeen = true;
            continue;
        }
        const QString key = xml.name().toString();
        const QString value = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (xml.hasError()) break;  // an element inside a child ends the reading
        if (key == QLatin1String("ip_address")) {
            if (value != sender) {
                SonarReplyParserLog().warn("Reply from %s names the address \"%s\"; the sender's address is kept",
                           sender.toUtf8().constData(), value.left(64).toUtf8().constData());
            }
            continue;
        }
        // A value of exactly kMaxValueLength characters is still kept.
        if (value.size() > kMaxValueLength) {
            SonarReplyParserLog().warn("Reply from %s: value of \"%s\" longer than %d characters dropped", sender.toUtf8().constData(),
                       key.left(64).toUtf8().constData(), kMaxValueLength);
            continue;
        }
        // The limit applies to new keys only. A repeated key replaces its earlier value even when
        // the record is full, and pairs stays as it is.
        if (info->values.find(key) == info->values.end()) {
            if (pairs >= kMaxPairs) {
                SonarReplyParserLog().warn("Reply from %s holds more than %d values; \"%s\" dropped", sender.toUtf8().constData(),
                           kMaxPairs, key.left(64).toUtf8().constData());
                continue;
            }
            ++pairs;
        }
        info->values[key] = value;
    }
    if (!rootSeen) {
        SonarReplyParserLog().error("Failed to parse packet from sonar found at %s", sender.toUtf8().constData());
        return nullptr;
    }
    if (SonarReplyParserLog().isDebugEnabled()) {
        SonarReplyParserLog().debug("Sonar with id %s found at %s", info->GetSonarId().toUtf8().constData(),
                    info->GetIpAddress().toUtf8().constData());
    }
    info->online = true;
    info->lastSeen = QDateTime::currentMSecsSinceEpoch();
    // The datagram is kept whole, including whatever follows the zero byte.
    info->rawReply = datagram;
    return info;
}
