#pragma once

#include <QStringList>
#include <QWidget>

class QLineEdit;
class QCompleter;
class QStringListModel;

namespace core {

// The names offered for a field's text: every suggestion when the text is empty or only
// blanks, else those containing the text as typed (blanks included), ignoring case, in
// their given order.
QStringList offeredNames(const QStringList& suggestions, const QString& text);

// A text field that offers names the screen already knows. The screen owns the editor
// (its text and focus); picking a name makes the editor's text exactly that name.
class NameAutocompleteField : public QWidget {
    Q_OBJECT
public:
    NameAutocompleteField(QLineEdit* editor, const QStringList& suggestions, const QString& hint,
                          QWidget* parent = nullptr);
    QLineEdit* editor() const { return _editor; }
    bool hasArrow() const { return _arrow != nullptr; }
    // The names the list would offer now.
    QStringList offered() const;
    void pick(const QString& name);

private:
    void refresh();
    QLineEdit* _editor;
    QStringList _suggestions;
    QWidget* _arrow = nullptr;
    QCompleter* _completer = nullptr;
    QStringListModel* _model = nullptr;
};

} // namespace core
