#pragma once
// Test fixture: the application folder (with its config folder) in a fresh temporary directory
// and empty user setting stores for every test; the folder override is lifted afterwards.

#include "services/FilePath.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class AppFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        OverrideApplicationFolder(dir.path() + "/app");
        QDir().mkpath(dir.path() + "/app/config");
        for (const QString& f : QDir(GetSettingsFolder()).entryList(QDir::Files))
            QFile::remove(GetSettingsFolder() + f);
    }
    void TearDown() override { OverrideApplicationFolder(QString()); }
    QString Path(const QString& name) const { return dir.path() + "/" + name; }
    // Writes bytes to path, making its folder first.
    void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // The bytes of path; empty when it cannot be read.
    QByteArray ReadFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};
