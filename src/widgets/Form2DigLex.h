#pragma once
// The stress editor: a small modal window over the dictionary file that the main window
// names (its DictionaryFileName). Created once after the main window and shown again by Lexicon1;
// each showing lists the file anew. The list text of an entry is Word + "=" +
// Pronunciation. The fields, the box and the selection show what the program puts
// there without changing any entry; only the user's edits and clicks change entries.
#include "EntryList.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLineEdit;
class QListView;
class QPushButton;

namespace zv {

class ExcListModel;
class TCTextToSpeech;

class TForm2DigLex : public QDialog {
    Q_OBJECT
public:
    // parent: the main window, over which the editor opens. speech: the component the
    // editor speaks with (may be null). dictionaryPath: the file to work on, asked at each
    // use, since the settings set it after the editor is made.
    TForm2DigLex(QWidget* parent, TCTextToSpeech* speech, std::function<QString()> dictionaryPath);
    ~TForm2DigLex() override;

    QPushButton* SaveButton = nullptr;
    QPushButton* AddButton = nullptr;
    QLineEdit* FromText = nullptr;  // the word
    QLineEdit* ToText = nullptr;    // the pronunciation
    QListView* ExcList = nullptr;
    QPushButton* DeleteButton = nullptr;
    QPushButton* ExitButton = nullptr;
    QCheckBox* Options = nullptr;    // "/i": ignore letter case
    QPushButton* Button1 = nullptr;  // speaks the word
    QPushButton* Button2 = nullptr;  // speaks the pronunciation

    int NextId = 1;

    // The entries of the current showing, in list order.
    const EntryList& entries() const { return list_; }
    // Index of the selected row, -1 when none.
    int selectedRow() const;
    // The file the editor works on.
    QString dictionaryPath() const;

    void FormShow(QObject* Sender = nullptr);
    void FormClose(QObject* Sender = nullptr);
    void ExcListClick(QObject* Sender = nullptr);
    void FromTextChange(QObject* Sender = nullptr);
    void ToTextChange(QObject* Sender = nullptr);
    void OptionsClick(QObject* Sender = nullptr);
    void AddButtonClick(QObject* Sender = nullptr);
    void DeleteButtonClick(QObject* Sender = nullptr);
    void SaveButtonClick(QObject* Sender = nullptr);
    void ExitButtonClick(QObject* Sender = nullptr);
    void Button1Click(QObject* Sender = nullptr);
    void Button2Click(QObject* Sender = nullptr);
    void MenuAddClick(QObject* Sender = nullptr);
    void MenuDeleteClick(QObject* Sender = nullptr);
    void MenuExitClick(QObject* Sender = nullptr);

    void UpdateItemCaption(int index);
    void ResortAndReselect();

    void setVisible(bool visible) override;
    void reject() override;  // every way out goes through the close and its question

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void selectRow(int index);  // from the program: no entry changes, no ExcListClick
    void speak(const QString& text);

    TCTextToSpeech* speech_;
    std::function<QString()> dictionaryPath_;
    EntryList list_;
    ExcListModel* model_ = nullptr;
    bool programSelects_ = false;
};

}  // namespace zv
