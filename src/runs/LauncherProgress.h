#pragma once
// A recording's progress on the task bar: the launcher entry's Update signals
// (com.canonical.Unity.LauncherEntry), which docks and task managers read for the
// program's desktop file.
#include <QDBusConnection>
#include <QElapsedTimer>
#include <optional>

namespace zv {

class LauncherProgress {
public:
    static constexpr const char* kAppUri = "application://zvuchar.desktop";
    static constexpr int kMinIntervalMs = 250;  // four signals a second at the most

    explicit LauncherProgress(QDBusConnection bus);

    // The progress, 0 to 1, shown; a value within the interval since the last signal
    // waits for the next call.
    void show(double fraction);
    // The progress hidden, at once, when it was shown.
    void hide();

private:
    void send(double fraction, bool visible);
    QDBusConnection bus_;
    QElapsedTimer sinceLast_;
    std::optional<double> shown_;
};

}  // namespace zv
