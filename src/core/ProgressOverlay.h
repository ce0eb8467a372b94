#pragma once
#include <QString>

namespace zv {

// The progress overlay that long work reports to (formatting a text, stopping a
// recording, the power-off countdown). The window passes its panel, label and progress
// bar; tests record the calls.
class ProgressOverlay {
public:
    virtual ~ProgressOverlay() = default;
    virtual void setCaption(const QString& caption) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setProgress(int percent) = 0;  // 0 to 100
    // Lets the window handle what is waiting (paint the overlay, a click, a timer) once.
    virtual void processPendingMessages() = 0;
};

// For work done where nobody watches (the command line, a test).
class SilentOverlay final : public ProgressOverlay {
public:
    void setCaption(const QString&) override {}
    void setVisible(bool) override {}
    void setProgress(int) override {}
    void processPendingMessages() override {}
};

}  // namespace zv
