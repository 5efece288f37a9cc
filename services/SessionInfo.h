#pragma once
// The description of a recorded session: name, test location, sonar mounting and notes.
// Filled on one thread, then handed over by shared pointer and only read.

#include <QObject>
#include <QString>

#include <memory>

class SessionInfo : public QObject
{
    Q_OBJECT

public:
    explicit SessionInfo(QObject* parent = nullptr);

    QString GetSessionName() const { return m_sessionName; }
    QString GetTestLocation() const { return m_testLocation; }
    QString GetSonarMounting() const { return m_sonarMounting; }
    QString GetNotes() const { return m_notes; }
    void SetSessionName(const QString& name) { m_sessionName = name; }
    void SetTestLocation(const QString& location) { m_testLocation = location; }
    void SetSonarMounting(const QString& mounting) { m_sonarMounting = mounting; }
    void SetNotes(const QString& notes) { m_notes = notes; }

private:
    QString m_sessionName;
    QString m_testLocation;
    QString m_sonarMounting;
    QString m_notes;
};

Q_DECLARE_METATYPE(std::shared_ptr<SessionInfo>)
