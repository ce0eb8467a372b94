/*
 * Builds a row of text panels, numbered from 0 in the order they are added, which is also the
 * index for reading and setting their text.
 */
#include "StatusBar.h"

#include <QLabel>

namespace zv {

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent) { setSizeGripEnabled(true); }

void TStatusBar::addPanel(int width, const QString& text) {
    // Earlier panels keep their width; only the newest one stretches to the right edge.
    if (!panels_.isEmpty()) {
        QLabel* prev = panels_.back();
        removeWidget(prev);
        // Adding it again is the way to change its stretch from 1 to 0.
        addWidget(prev, 0);
        prev->setFixedWidth(prev->minimumWidth());
        // removeWidget hides the label, and adding it back does not show it.
        prev->show();
    }
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(panels_.size()));
    label->setMinimumWidth(width);
    label->setFrameShape(QFrame::StyledPanel);
    label->setAccessibleName(QStringLiteral("Панель %1 строки состояния").arg(panels_.size()));
    addWidget(label, 1);
    panels_.push_back(label);
}

// The index must name a panel already added; at() does not grow the list.
QString TStatusBar::panelText(int index) const { return panels_.at(index)->text(); }

void TStatusBar::setPanelText(int index, const QString& text) {
    panels_.at(index)->setText(text);
    panels_.at(index)->setAccessibleDescription(text);
}

} // namespace zv
