#include "StatusBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSizeGrip>

namespace zv {

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent) {
    // The panels and the size grip lie in one row of their own, close together: the
    // status bar's own spacing would take room that the last panel's text needs.
    setSizeGripEnabled(false);
    setContentsMargins(0, 0, 0, 0);
    row_ = new QWidget(this);
    row_->setObjectName(QStringLiteral("StatusBar1Panels"));
    row_->setAccessibleName(QStringLiteral("Панели строки состояния"));
    auto* layout = new QHBoxLayout(row_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* grip = new QSizeGrip(row_);
    grip->setObjectName(QStringLiteral("StatusBar1Grip"));
    grip->setAccessibleName(QStringLiteral("Размер окна"));
    layout->addWidget(grip, 0, Qt::AlignBottom | Qt::AlignRight);
    addWidget(row_, 1);
}

void TStatusBar::addPanel(int width, const QString& text) {
    auto* layout = static_cast<QHBoxLayout*>(row_->layout());
    // Earlier panels keep their width; only the newest one stretches to the right edge.
    if (!panels_.isEmpty()) {
        QLabel* prev = panels_.back();
        prev->setFixedWidth(prev->minimumWidth());
        layout->setStretchFactor(prev, 0);
    }
    auto* label = new QLabel(text, row_);
    label->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(panels_.size()));
    label->setMinimumWidth(width);
    label->setFrameShape(QFrame::StyledPanel);
    label->setIndent(2);  // a framed label would indent by half an "x": the texts need the room
    label->setAccessibleName(text);  // a screen reader says what the panel shows
    layout->insertWidget(int(panels_.size()), label, 1);  // before the grip
    panels_.push_back(label);
}

void TStatusBar::showEvent(QShowEvent* e) {
    QStatusBar::showEvent(e);
    // Laid out by now, and the bar's height is fixed. A panel fixed in both directions
    // takes a new text without laying out the window again, as it would at every word.
    for (QLabel* p : panels_)
        if (p->minimumHeight() != p->maximumHeight()) p->setFixedHeight(p->height());
}

QString TStatusBar::panelText(int index) const { return panels_.at(index)->text(); }

void TStatusBar::setPanelText(int index, const QString& text) {
    QLabel* label = panels_.at(index);
    if (label->text() == text) return;
    label->setText(text);
    label->setAccessibleName(text);
    emit panelTextChanged(index);
}

}  // namespace zv
