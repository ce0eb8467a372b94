#pragma once
// The status bar with text panels of fixed width; the last one stretches.
#include <QStatusBar>
#include <QVector>

class QLabel;

namespace zv {

class TStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget* parent = nullptr);
    // Adds a panel of the given (minimum, for the last one) width and start text.
    void addPanel(int width, const QString& text);
    int panelCount() const { return int(panels_.size()); }
    QString panelText(int index) const;
    // Sets a panel's text and its accessible name with it.
    void setPanelText(int index, const QString& text);
    QLabel* panel(int index) const { return panels_.at(index); }

signals:
    void panelTextChanged(int index);

protected:
    void showEvent(QShowEvent* e) override;

private:
    QWidget* row_ = nullptr;  // holds the panels side by side, close together
    QVector<QLabel*> panels_;
};

}  // namespace zv
