/*
 * Drops a list of matching names below an editor that the caller supplies. Typing or a click on
 * the arrow runs refresh, which filters the suggestions through offered, loads the result into the
 * model and opens the completer's popup; choosing an entry runs pick. Without suggestions the
 * constructor stops early and the completer, model and arrow stay null, which is why refresh and
 * pick test _completer before using it.
 */
#include "app/core/widgets/name_field.h"

#include "app/core/theme/ql_tokens.h"
#include "app/core/widgets/qc_kit.h"
#include "platform/ui/glyphs.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QLineEdit>
#include <QStringListModel>
#include <QVBoxLayout>

namespace core {

QStringList offeredNames(const QStringList& suggestions, const QString& text)
{
    if (text.trimmed().isEmpty())
        return suggestions;
    const QString needle = text.toLower();
    QStringList out;
    for (const QString& s : suggestions)
        if (s.toLower().contains(needle))
            out << s;
    return out;
}

NameAutocompleteField::NameAutocompleteField(
    QLineEdit* editor, const QStringList& suggestions, const QString& hint, QWidget* parent)
    : QWidget(parent)
    , _editor(editor)
    , _suggestions(suggestions)
{
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(editor);
    qcInput(hint).applyTo(editor);
    editor->setFont(QlText::body().font(editor->font()));
    if (_suggestions.isEmpty())
        return;
    auto* arrow = editor->addAction(
        platform::ui::glyphIcon(platform::ui::Glyph::ChevronDown, app::colmera::scheme().mutedText, 18),
        QLineEdit::TrailingPosition);
    _arrow = editor;
    connect(arrow, &QAction::triggered, this, &NameAutocompleteField::refresh);
    _model = new QStringListModel(this);
    _completer = new QCompleter(_model, this);
    // The model already holds only matching names, so the completer must not filter again: its
    // default prefix match would not list Khalid for the text "ali", which offeredNames finds in
    // the middle.
    _completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    _completer->setMaxVisibleItems(6);
    _completer->setWidget(editor);
    QAbstractItemView* popup = _completer->popup();
    popup->setMaximumWidth(400);
    popup->setMaximumHeight(220);
    popup->setStyleSheet(
        QStringLiteral("QListView{background:%2;border:none;border-radius:8px;padding:0;}"
                       "QListView::item{padding:11px 14px;color:%1;}")
            .arg(app::colmera::scheme().ink.name(QColor::HexArgb), app::colmera::scheme().surface.name()));
    connect(
        _completer, qOverload<const QString&>(&QCompleter::activated), this, &NameAutocompleteField::pick);
    connect(editor, &QLineEdit::textEdited, this, &NameAutocompleteField::refresh);
}

QStringList NameAutocompleteField::offered() const
{
    return offeredNames(_suggestions, _editor->text());
}

void NameAutocompleteField::pick(const QString& name)
{
    // setText does not emit textEdited, so the choice does not run refresh and reopen the list.
    _editor->setText(name);
    if (_completer)
        _completer->popup()->hide();
}

void NameAutocompleteField::refresh()
{
    if (!_completer)
        return;
    const QStringList names = offered();
    _model->setStringList(names);
    if (names.isEmpty() || !_editor->hasFocus()) {
        _completer->popup()->hide();
        return;
    }
    QRect r = _editor->rect();
    // The list is as wide as the editor up to 400: an editor 280 wide gives 280, one 600 wide
    // gives 400.
    r.setWidth(std::min(400, r.width()));
    _completer->complete(r);
}

} // namespace core
