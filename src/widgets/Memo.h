#pragma once
// A multi-line text control whose text is Windows-1251 bytes with CR LF line ends,
// shown through Qt. Offsets are 0-based byte offsets into that text (a CR LF counts
// two, though the widget shows it as one paragraph break). A character that
// Windows-1251 cannot hold is stored, and shown, as '?'. A stress mark "`" after a
// Cyrillic vowel is shown as the acute over it (за́мок), still one character. A very long
// line is shown in pieces (see TextModel); the bytes and every offset stay exact.
#include <QFont>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextOption>
#include <memory>
#include <string>

namespace zv {

class TMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMemo(QWidget* parent = nullptr);
    ~TMemo() override;

    // The whole text as Windows-1251 bytes; kept in step with the widget incrementally.
    const std::string& Text() const;
    // Replaces the whole text. A big text arrives in the widget in slices while the
    // window keeps painting and running its timers; input waits until it is all there,
    // and the call returns then, like the plain one. Meanwhile Text() is already the
    // whole new text and the widget shows a leading part of it.
    void setText(const std::string& bytes);
    void setText(std::string&& bytes);
    bool isLoading() const;  // a big text is still arriving
    int Length() const;      // byte count of Text()

    // Selection in byte offsets (caret offset when nothing is selected).
    int SelStart() const;
    int SelLength() const;

    // Select n characters from offset s and scroll the caret (end of the range) into view.
    // An offset of -1 removes the selection first and counts the n characters from the caret.
    // (The caret is the moving end of a selection: after Select(s, n) it stands at s + n.)
    // Offsets are clamped into the text; an offset between CR and LF means the line break.
    void Select(int offset, int length);

signals:
    void OnChange();  // the text changed, by typing or by the program
    void OnClick();   // a mouse click in the control

protected:
    // Typed, composed and pasted text is cleaned of characters the code page cannot hold.
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;
    // Copies and drags the selected bytes, so a soft break inside a long line adds no line end.
    QMimeData* createMimeDataFromSelection() const override;

private:
    void watchDocument();
    QTextDocument* showFreshDocument();
    bool modelInBackground(std::string&& bytes, unsigned generation);
    bool fillInSlices(unsigned generation);
    void replaceUnholdable(int from, int to);
    void reshowStressMarks(int from, int to);
    class EditNearMarks {
    public:
        EditNearMarks(TMemo* memo, QStringView input);
        ~EditNearMarks();
        EditNearMarks(const EditNearMarks&) = delete;
        EditNearMarks& operator=(const EditNearMarks&) = delete;

    private:
        QTextCursor block_;
    };
    void keepSelectionVisible();

    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace zv
