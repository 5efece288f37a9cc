#pragma once
// Follows a recording's file while it is written: when its session folder is renamed or moved,
// the callback gets the path where the file lies now (checked once a second on the owner's
// thread).

#include "RecordedSession/SessionFiles.h"

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace zelk_gui_facade {

class RecordingPlace {
public:
    ~RecordingPlace() { Stop(); }

    void Follow(QObject* owner, const QString& file, std::function<void(const QString&)> moved)
    {
        Stop();
        m_held = std::make_shared<HeldPath>(QFile::encodeName(file).toStdString());
        m_last = file;
        m_timer = new QTimer(owner);
        const std::shared_ptr<HeldPath> held = m_held;
        QObject::connect(m_timer, &QTimer::timeout, owner, [this, held, moved] {
            const std::filesystem::path now = held->Current();
            if (now.empty())
                return;
            const QString path = QFile::decodeName(QByteArray::fromStdString(now.string()));
            if (path == m_last)
                return;
            m_last = path;
            moved(path);
        });
        m_timer->start(1000);
    }
    void Stop()
    {
        delete m_timer.data();
        m_held.reset();
    }

private:
    std::shared_ptr<HeldPath> m_held;
    QPointer<QTimer> m_timer;
    QString m_last;
};

}  // namespace zelk_gui_facade
