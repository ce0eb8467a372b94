/*
 * A modal editor for the dictionary of word pronunciations: a list of entries, with fields that
 * show and change the selected one. Each showing loads the file into list_, which ExcListModel
 * presents to the view by reference. Edits go straight into the selected record in memory and
 * reach the file only through SaveButton or a Yes when the window closes. The flag programSelects_
 * is up while code changes rows or the selection, so that the change is not taken for the user's
 * choice and does not reload the fields. Handlers run inside guarded, so an exception ends one
 * action and not the program.
 */
#include "Form2DigLex.h"

#include "Cp1251.h"
#include "Error.h"
#include "ErrorReport.h"
#include "Messages.h"
#include "Placement.h"
#include "TextToSpeech.h"

#include <QAbstractListModel>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTemporaryDir>

namespace zv {

// ExcList's rows: the editor's entry list as Qt sees it.
class ExcListModel : public QAbstractListModel {
public:
    ExcListModel(EntryList& list, QObject* parent) : QAbstractListModel(parent), list_(list) {}
    // The list is flat: a valid parent is a row, and rows have no children.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : list_.count();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= list_.count()) return {};
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return list_.text(index.row());
        return {};
    }
    // The change has to happen between the two calls, so that the view drops its old indexes
    // before it asks for rows again. A reset also drops the selection.
    void resetFrom(const std::function<void()>& change) {
        beginResetModel();
        change();
        endResetModel();
    }
    // Qt must be told the row before the insertion, so the place is worked out first; it has to be
    // the one list_.add then chooses. The record is moved from last, after its text has been used.
    int add(TRecord record) {
        const int at = list_.sortedIndex(listText(record));
        beginInsertRows({}, at, at);
        list_.add(std::move(record));
        endInsertRows();
        return at;
    }
    void remove(int index) {
        beginRemoveRows({}, index, index);
        list_.remove(index);
        endRemoveRows();
    }
    // Repaints one row where it stands; it does not sort, even if the new text belongs elsewhere.
    void changed(int index) {
        emit dataChanged(this->index(index), this->index(index), {Qt::DisplayRole});
    }
    // Persistent indexes are not remapped here, so a kept selection would stay on its row number
    // while the entry moves away. ResortAndReselect therefore clears the selection first and finds
    // the entry again by Id.
    void sortEntries() {
        emit layoutAboutToBeChanged();
        list_.sort();
        emit layoutChanged();
    }

private:
    // The editor owns the list and also writes to its records directly; after such a write,
    // changed() is needed for the view to show it.
    EntryList& list_;
};

namespace {

constexpr int kRowHeight = 13;

// Keeps the height at kRowHeight pixels whatever the font asks for; the width still comes from the
// text.
class RowHeight : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
    }
};

// The caption doubles as the accessible name. For the two ">" buttons that would say nothing, so
// the constructor replaces it afterwards.
QPushButton* button(QWidget* parent, const char* name, const QString& caption, int left, int top,
                    int width, int height) {
    auto* b = place(new QPushButton(caption), parent, name, left, top, width, height);
    b->setAutoDefault(false);  // Enter presses no button
    b->setDefault(false);
    b->setAccessibleName(caption);
    return b;
}

}  // namespace

// speech may be null, in which case nothing is spoken. dictionaryPath is a function and not a
// string, so each load or save asks for the path in force at that moment.
TForm2DigLex::TForm2DigLex(QWidget* parent, TCTextToSpeech* speech,
                           std::function<QString()> dictionaryPath)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      speech_(speech), dictionaryPath_(std::move(dictionaryPath)) {
    setObjectName(QStringLiteral("Form2DigLex"));
    setWindowTitle(QStringLiteral("Редактор ударений"));
    setFixedSize(328, 340);
    setFont(windowFont());
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Button));
    setPalette(p);
    setAutoFillBackground(true);
    setModal(true);

    // In creation order.
    SaveButton = button(this, "SaveButton", QStringLiteral("Сохранить"), 176, 312, 73, 25);
    AddButton = button(this, "AddButton", QStringLiteral("Добавить (F1)"), 8, 312, 81, 25);
    FromText = place(new QLineEdit, this, "FromText", 8, 8, 105, 21);
    FromText->setAccessibleName(QStringLiteral("Слово"));
    ToText = place(new QLineEdit, this, "ToText", 152, 8, 97, 21);
    ToText->setAccessibleName(QStringLiteral("Произношение"));
    ExcList = place(new QListView, this, "ExcList", 8, 40, 313, 265);
    ExcList->setAccessibleName(QStringLiteral("Исключения"));
    model_ = new ExcListModel(list_, this);
    ExcList->setModel(model_);
    ExcList->setItemDelegate(new RowHeight(ExcList));
    ExcList->setUniformItemSizes(true);
    ExcList->setSelectionMode(QAbstractItemView::SingleSelection);
    ExcList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DeleteButton = button(this, "DeleteButton", QStringLiteral("Удалить (F2)"), 88, 312, 81, 25);
    ExitButton = button(this, "ExitButton", QStringLiteral("Выход (F4)"), 248, 312, 73, 25);
    Options = place(new QCheckBox(QStringLiteral("/i")), this, "Options", 288, 10, 41, 17);
    QFont bold = Options->font();
    bold.setBold(true);
    Options->setFont(bold);
    Options->setToolTip(QStringLiteral("Игнорировать регистр"));
    Options->setAccessibleName(QStringLiteral("Игнорировать регистр"));
    Button1 = button(this, "Button1", QStringLiteral(">"), 120, 8, 21, 21);
    Button1->setAccessibleName(QStringLiteral("Прослушать слово"));
    Button2 = button(this, "Button2", QStringLiteral(">"), 256, 8, 21, 21);
    Button2->setAccessibleName(QStringLiteral("Прослушать произношение"));

    // Creation order would otherwise decide the Tab order, so it is chained here pair by pair: ten
    // widgets make nine links.
    const QList<QWidget*> tabOrder{FromText,   ToText,     ExcList, DeleteButton, AddButton,
                                   ExitButton, SaveButton, Options, Button1,      Button2};
    for (qsizetype i = 0; i + 1 < tabOrder.size(); ++i) setTabOrder(tabOrder[i], tabOrder[i + 1]);

    // Drops the signal's arguments and hands the handler its sender. The guard sits inside the
    // slot because an exception must not travel back through Qt's signal code.
    auto bind = [this](auto* sender, auto signal, void (TForm2DigLex::*handler)(QObject*)) {
        connect(sender, signal, this,
                [this, sender, handler] { guarded([&] { (this->*handler)(sender); }); });
    };
    bind(SaveButton, &QPushButton::clicked, &TForm2DigLex::SaveButtonClick);
    bind(AddButton, &QPushButton::clicked, &TForm2DigLex::AddButtonClick);
    bind(DeleteButton, &QPushButton::clicked, &TForm2DigLex::DeleteButtonClick);
    bind(ExitButton, &QPushButton::clicked, &TForm2DigLex::ExitButtonClick);
    bind(Button1, &QPushButton::clicked, &TForm2DigLex::Button1Click);
    bind(Button2, &QPushButton::clicked, &TForm2DigLex::Button2Click);
    // The user's edits and clicks only: setText and setChecked from code emit neither.
    bind(FromText, &QLineEdit::textEdited, &TForm2DigLex::FromTextChange);
    bind(ToText, &QLineEdit::textEdited, &TForm2DigLex::ToTextChange);
    bind(Options, &QCheckBox::clicked, &TForm2DigLex::OptionsClick);
    // Covers selection by keyboard as well as by mouse. The clicked signal bound below adds a
    // click on the row already selected, which changes no selection; a click on a new row runs the
    // handler twice, filling in the same values.
    connect(ExcList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!programSelects_ && selectedRow() >= 0) guarded([this] { ExcListClick(ExcList); });
    });
    bind(ExcList, &QListView::clicked, &TForm2DigLex::ExcListClick);

    // The keys the captions announce.
    const std::pair<Qt::Key, void (TForm2DigLex::*)(QObject*)> keys[] = {
        {Qt::Key_F1, &TForm2DigLex::MenuAddClick},
        {Qt::Key_F2, &TForm2DigLex::MenuDeleteClick},
        {Qt::Key_F4, &TForm2DigLex::MenuExitClick},
    };
    for (const auto& binding : keys) {
        const auto handler = binding.second;  // a plain variable: lambdas capture it
        auto* shortcut = new QShortcut(QKeySequence(binding.first), this);
        connect(shortcut, &QShortcut::activated, this,
                [this, handler] { guarded([&] { (this->*handler)(this); }); });
    }
}

TForm2DigLex::~TForm2DigLex() = default;

// Gives -1 when nothing is selected; handlers that change an entry test for it first.
int TForm2DigLex::selectedRow() const {
    const QModelIndexList rows = ExcList->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}

QString TForm2DigLex::dictionaryPath() const {
    return dictionaryPath_ ? dictionaryPath_() : QString();
}

// An index outside the list clears the selection. The fields are not refilled here. The flag is no
// counter: it is down on return, so callers must end their own flagged stretch before they call
// this.
void TForm2DigLex::selectRow(int index) {
    programSelects_ = true;
    if (index >= 0 && index < list_.count()) {
        const QModelIndex i = model_->index(index);
        ExcList->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
        ExcList->scrollTo(i);
    } else {
        ExcList->selectionModel()->clear();
    }
    programSelects_ = false;
}

void TForm2DigLex::setVisible(bool visible) {
    // Opens centred on the screen.
    if (visible && !isVisible())
        if (QScreen* screen = parentWidget() && parentWidget()->screen()
                                  ? parentWidget()->screen()
                                  : QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    QDialog::setVisible(visible);
}

void TForm2DigLex::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window returns.
    // Loading again then would throw away edits not yet saved.
    if (!event->spontaneous()) guarded([this] { FormShow(this); });
}

void TForm2DigLex::FormShow(QObject*) {
    // The entries of an earlier showing go first, so a file that cannot be read leaves
    // the list empty; nothing is selected afterwards and the fields keep their texts.
    programSelects_ = true;
    model_->resetFrom([this] { list_.clear(); });
    programSelects_ = false;
    DictionaryContent content = LoadDictionary(dictionaryPath(), [this](const QString& text) {
        showWarning(this, text, QStringLiteral("Warning"));
    });
    // AddButtonClick numbers new entries from here, continuing after the loaded ones.
    NextId = content.nextId;
    programSelects_ = true;
    model_->resetFrom([&] { list_.assign(std::move(content.entries)); });
    programSelects_ = false;
}

// Filling the fields sets off none of the edit handlers, so the record is not written back while
// it is being shown.
void TForm2DigLex::ExcListClick(QObject*) {
    const int i = selectedRow();
    if (i < 0) return;
    const TRecord& r = list_.row(i).record;
    FromText->setText(r.Word);
    ToText->setText(r.Pronunciation);
    Options->setChecked(r.Flags == QLatin1String("/i"));
}

void TForm2DigLex::FromTextChange(QObject*) {
    const int i = selectedRow();
    if (i < 0) return;
    TRecord& r = list_.record(i);
    r.Word = FromText->text();
    // The pronunciation follows the word unless it contains "<". Changing "дом" to "дома" makes
    // both "дома", whatever stress had been typed; a pronunciation with "<" stays as it is. Since
    // setText emits no textEdited, ToTextChange is called by hand to store the text.
    if (!r.Pronunciation.contains(u'<') && ToText->text() != r.Word) {
        ToText->setText(r.Word);
        ToTextChange(ToText);
    }
    UpdateItemCaption(i);
    // Must come last: sorting may move the entry, after which neither i nor r can be relied on to
    // mean it.
    ResortAndReselect();
}

// Stores the text and repaints the row without sorting, so the row holds its place while the user
// types here.
void TForm2DigLex::ToTextChange(QObject*) {
    const int i = selectedRow();
    if (i < 0) return;
    list_.record(i).Pronunciation = ToText->text();
    UpdateItemCaption(i);
}

void TForm2DigLex::UpdateItemCaption(int index) {
    model_->changed(index);
}

// Row numbers change in the sort but the Id does not, so the entry is remembered by Id and looked
// up again afterwards.
void TForm2DigLex::ResortAndReselect() {
    const int selected = selectedRow();
    const int id = selected >= 0 ? list_.row(selected).record.Id : 0;
    programSelects_ = true;
    ExcList->selectionModel()->clear();
    model_->sortEntries();
    programSelects_ = false;
    if (selected < 0) return;
    // The row and the five after it in view, moving the list as little as possible.
    const int i = list_.indexOfId(id);
    if (i < 0) return;
    // With row 10 of 14 selected, rows 10 to 13 are scrolled to and k = 4 and 5 are passed over.
    // selectRow then scrolls to the row itself, so it ends in view even if the list is too short
    // for all six.
    for (int k = 0; k <= 5; ++k)
        if (i + k < list_.count()) ExcList->scrollTo(model_->index(i + k));
    selectRow(i);
}

void TForm2DigLex::OptionsClick(QObject*) {
    const int i = selectedRow();
    if (i < 0) return;
    list_.record(i).Flags = Options->isChecked() ? QStringLiteral("/i") : QString();
}

// The new record has no word and ignores case. FromText and ToText keep what they showed, and the
// record takes a text over only when the user edits a field.
void TForm2DigLex::AddButtonClick(QObject*) {
    TRecord r;
    r.Id = NextId++;
    r.Flags = QStringLiteral("/i");
    programSelects_ = true;
    model_->add(std::move(r));
    programSelects_ = false;
    Options->setChecked(true);
    selectRow(0);
    FromText->setFocus();
}

// Qt may move the current row to a neighbour when one is removed; the flag keeps that from loading
// the neighbour into the fields. Clearing the selection afterwards leaves the fields with the
// deleted entry's text but tied to no row, so further typing changes no entry.
void TForm2DigLex::DeleteButtonClick(QObject*) {
    if (!askYesNo(this, QStringLiteral("Удалить элемент?"))) return;
    const int i = selectedRow();
    programSelects_ = true;
    if (i >= 0) model_->remove(i);
    ExcList->selectionModel()->clear();
    programSelects_ = false;
}

void TForm2DigLex::SaveButtonClick(QObject*) { SaveDictionary(dictionaryPath(), list_.records()); }

void TForm2DigLex::ExitButtonClick(QObject*) { close(); }

// No closes without writing. An exception from the save passes through to closeEvent, which takes
// it as a reason to stay open.
void TForm2DigLex::FormClose(QObject*) {
    if (askYesNo(this, QStringLiteral("Сохранить изменения?")))
        SaveDictionary(dictionaryPath(), list_.records());
}

void TForm2DigLex::closeEvent(QCloseEvent* event) {
    // A failed save keeps the window open: the user may try again or answer No.
    bool closes = false;
    guarded([&] {
        FormClose(this);
        // Reached only when FormClose returns normally, since guarded swallows the exception and
        // carries on after the block.
        closes = true;
    });
    if (!closes) {
        event->ignore();
        return;
    }
    event->accept();
    // Ends a running exec() with Rejected. The base version is enough here, as the question has
    // already been answered.
    QDialog::done(QDialog::Rejected);
}

// Sends this way out through closeEvent too, so the dialog cannot be dismissed without the
// question about saving.
void TForm2DigLex::reject() { close(); }

void TForm2DigLex::keyPressEvent(QKeyEvent* event) {
    // Escape presses the first cancel button, SaveButton: it saves and the window stays.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        SaveButton->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm2DigLex::speak(const QString& text) {
    if (speech_) speech_->Speak(toCp1251(text), 0);
}

void TForm2DigLex::Button1Click(QObject*) { speak(FromText->text()); }

void TForm2DigLex::Button2Click(QObject*) {
    // Read as written, "з+амок" would be heard as "з плюс амок". The pronunciation is heard
    // as the dictionary will speak it: its letters, through a dictionary of this one entry.
    const QString pronunciation = ToText->text();
    QString letters = pronunciation;
    letters.remove(QLatin1Char('+'));
    // "з+амок" gives the letters "замок" and goes on to the preview. A text with no "+" equals its
    // letters and is spoken directly, as is one made only of "+" and spaces, which would leave no
    // word to look up.
    if (!speech_ || letters.trimmed().isEmpty() || letters == pronunciation) {
        speak(pronunciation);
        return;
    }
    QTemporaryDir dir;
    const QString preview = dir.filePath(QStringLiteral("preview.txt"));
    try {
        SaveDictionary(preview, {{1, letters.simplified(), pronunciation, QStringLiteral("/i")}});
    } catch (const Error&) {
        speak(pronunciation);  // no room for the preview: as written
        return;
    }
    // Puts the real dictionary back on every way out, even if speaking throws. Being declared
    // after dir, it is destroyed first, so the speech object has left the preview file before the
    // folder is deleted.
    struct Restore {
        TForm2DigLex& editor;
        ~Restore() { editor.speech_->setDictionaryFileName(editor.dictionaryPath()); }
    } restore{*this};
    // The preview has to be in force before the letters are spoken; its one entry turns "замок"
    // back into "з+амок".
    speech_->setDictionaryFileName(preview);
    speak(letters);
}

// The shortcuts press the buttons instead of calling the handlers, so key and mouse share one
// path, and a disabled button would ignore its key as well.
void TForm2DigLex::MenuAddClick(QObject*) { AddButton->click(); }
void TForm2DigLex::MenuDeleteClick(QObject*) { DeleteButton->click(); }
void TForm2DigLex::MenuExitClick(QObject*) { ExitButton->click(); }

}  // namespace zv
