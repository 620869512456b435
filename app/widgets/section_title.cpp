/*
 * Shows a heading row that keeps its English title and translates it again whenever the session
 * words change. The text block starts empty; refresh fills it at construction too.
 */
#include "app/widgets/section_title.h"

#include "app/core/widgets/session_view.h"
#include "app/theme/colmera_type.h"
#include "platform/ui/text_block.h"

#include <QHBoxLayout>

namespace app {

SectionTitle::SectionTitle(const QString& title, QWidget* action, QWidget* parent) : QWidget(parent), _english(title)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 10);
    row->setSpacing(0);
    TextStyle st = Qora::muted().withSize(13).withWeight(QFont::ExtraBold);
    st.letterSpacing = 0.2;
    _title = styledText(QString(), st, this);
    _title->setWrap(false);
    // The stretch gives the title all spare width, which pushes the action to the end edge.
    row->addWidget(_title, 1);
    if (action)
        row->addWidget(action);
    connect(&SessionView::appWords(), &SessionView::changed, this, &SectionTitle::refresh);
    refresh();
}

void SectionTitle::refresh() { _title->setText(SessionView::appWords().tr(_english)); }

} // namespace app
