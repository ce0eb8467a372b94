#pragma once
// Helpers shared by the program's windows, which place their controls at fixed places
// in the free font closest to the 8 pt sans serif their layout was drawn in.
#include <QFont>
#include <QLatin1String>
#include <QWidget>

namespace zv {

// The free font closest to an 8 pt sans serif, in which every caption fits.
inline QFont windowFont() {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSize(8);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

// Puts a control into its parent at its place, under its name.
template <class W>
W* place(W* w, QWidget* parent, const char* name, int left, int top, int width, int height) {
    w->setParent(parent);
    w->setObjectName(QLatin1String(name));
    w->setGeometry(left, top, width, height);
    return w;
}

}  // namespace zv
