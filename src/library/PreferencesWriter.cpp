// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "library/PreferencesWriter.h"

#include "library/Base64.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

PreferencesWriter::PreferencesWriter(std::function<void()> resultReady)
    : m_resultReady(std::move(resultReady))
{
    m_thread.setMaxThreadCount(1);
    m_thread.setObjectName(QStringLiteral("preferences writer"));
}

PreferencesWriter::~PreferencesWriter()
{
    m_thread.waitForDone();
}

void PreferencesWriter::start(PreferencesWrite write)
{
    // The write is moved into the task and ends there, so the snapshots it holds (a whole
    // snippet list, say) are released on the writer's thread, not the caller's.
    auto task = std::make_shared<PreferencesWrite>(std::move(write));
    m_thread.start([this, task] {
        PreferencesWriteResult result = run(std::move(*task));
        {
            std::lock_guard lock(m_mutex);
            m_result = std::move(result);
        }
        m_resultReady();
    });
}

std::optional<PreferencesWriteResult> PreferencesWriter::takeResult()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_result, std::nullopt);
}

std::optional<PreferencesWriteResult> PreferencesWriter::waitForResult()
{
    m_thread.waitForDone();
    return takeResult();
}

PreferencesWriteResult PreferencesWriter::run(PreferencesWrite write)
{
    PreferencesWriteResult result;
    result.generation = write.generation;
    for (auto& [key, encode] : write.encoders)
        write.values.setBlob(key, encodeBase64(encode()));
    write.encoders.clear();
    // A file that would not be read back is never written: the one on disk stays readable.
    if (write.sizeLimit > 0 && write.values.textSize() > write.sizeLimit) {
        result.tooLarge = true;
        result.error =
            QCoreApplication::translate("Preferences", "it would be larger than %1 MB, the most "
                                                       "Keyloom reads")
                .arg(write.sizeLimit / (1024 * 1024));
        return result;
    }
    if (write.damaged && SafeFile::stampOf(write.path) == *write.damaged) {
        QFile file(write.path);
        const QString copy = file.open(QIODevice::ReadOnly) &&
                                     SafeFile::makeFolders(QFileInfo(write.path).absolutePath())
                                 ? SafeFile::writeCopy(write.path + QStringLiteral(".corrupt-"),
                                                       QString(), file.readAll())
                                 : QString();
        if (copy.isEmpty()) {
            result.error = SafeFile::errorText(errno);
            result.damagedCopyFailed = true;
            return result;
        }
        result.damagedCopy = copy;
    }
    const QString folder = QFileInfo(write.path).absolutePath();
    for (const auto& [key, contents] : std::as_const(write.keptAside)) {
        const QString copy =
            SafeFile::makeFolders(folder)
                ? SafeFile::writeCopy(write.path + QLatin1Char('.') + key + QLatin1Char('-'),
                                      QStringLiteral(".json"), contents)
                : QString();
        if (copy.isEmpty()) {
            result.error = SafeFile::errorText(errno);
            result.keepAsideFailed = true;
            return result;
        }
        result.keptAside.append({key, copy});
    }
    result.written = SafeFile::replaceFile(
        write.path, [&](const SafeFile::Sink& sink) { return write.values.writeTo(sink); },
        write.keepFoldersPrivate, result.error, &result.stamp);
    return result;
}
