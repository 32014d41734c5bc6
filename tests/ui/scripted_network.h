#pragma once

// A network of made-up machines for the server dialogs and the wizard, and the
// status files of their servers under a temporary network root.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "job/job_description.h"
#include "platform/network.h"
#include "server/discovery.h"

namespace varnix::testing {

class ScriptedNetwork : public platform::Network {
  public:
    platform::EnumResult result = platform::EnumResult::Ok;
    std::vector<std::string> machines;  // in the order the network gives them
    std::set<std::string> servers;      // the machines that offer the job share

    platform::EnumResult EnumerateMachines(std::vector<std::string>& names) override {
        if (result == platform::EnumResult::Error) return result;
        names = machines;
        return result;
    }
    platform::ProbeResult Probe(const std::string& machine, const std::string& share) override {
        return share == kShareName && servers.count(machine) ? platform::ProbeResult::Shared
                                                             : platform::ProbeResult::NoSuchShare;
    }
};

// Every probe answers before the search looks at it.
inline ThreadStarter RunAtOnce() {
    return [](const std::function<void()>& task) {
        task();
        return true;
    };
}

// Keeps the tasks its starter is given until the test runs them.
struct HeldTasks {
    std::deque<std::function<void()>> tasks;
    ThreadStarter Starter() {
        return [this](std::function<void()> task) {
            tasks.push_back(std::move(task));
            return true;
        };
    }
    void RunNext() {
        std::function<void()> task = std::move(tasks.front());
        tasks.pop_front();
        // On a thread of its own, as the program runs it.
        std::thread(task).join();
    }
};

// Writes <root>/NAME/VarnixJobsNW/Status/QZSTATUS.TXT.
inline bool WriteStatusFile(const QString& root, const QString& machine, const QString& status,
                            int driveSpace) {
    const QString path = root + "/" + machine + "/VarnixJobsNW/Status/QZSTATUS.TXT";
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray text = QStringLiteral(
                                "[System]\r\nSystemDesc=Test\r\nSystemStatus=%1\r\n"
                                "DriveSpace=%2\r\n")
                                .arg(status)
                                .arg(driveSpace)
                                .toUtf8();
    return file.write(text) == text.size();
}

}  // namespace varnix::testing
