/*
 * Builds a titled block: a heading label above a replaceable content widget, in one column aligned
 * to the top left. The constructor fills both through the setters that callers use, then ties
 * applyTheme() to appearance changes so that the label's font and colour are set again with each
 * one.
 */
#include "app/kit/RuledSection.h"

#include "app/kit/Appearance.h"
#include "app/kit/KeptPlace.h"
#include "app/kit/HeadingRole.h"
#include "app/kit/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quorvanta {

RuledSection::RuledSection(const QString &title, QWidget *content, QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("sectionTitle"));
    HeadingRole::mark(m_title); // before its text: setting that may already ask for its accessible interface
    setTitle(title);
    // An empty title still takes its line.
    m_title->setMinimumHeight(m_title->fontMetrics().height());
    m_layout->addWidget(m_title);
    m_layout->addSpacing(10 + 2);   // 10 under the title, 2 above the content
    if (content)
        setContent(content);

    connect(&Appearance::instance(), &Appearance::changed, this, &RuledSection::applyTheme);
    applyTheme();
}

void RuledSection::setTitle(const QString &title)
{
    // Read as written, not spelled out in capitals.
    HeadingRole::setTitle(m_title, title, HeadingRole::Shown::capitals);
}

void RuledSection::setContent(QWidget *content)
{
    // Setting the widget already shown changes nothing, so it is never swapped with itself.
    if (content == m_content)
        return;
    // New content takes the old one's place in the layout; only a first content is appended, below
    // the title and its gap. Null takes the current content out.
    if (m_content && content)
        KeptPlace::Remaking(m_content->parentWidget()).put(m_content, content);
    else if (m_content)
        KeptPlace::Remaking(m_content->parentWidget()).put(m_content, nullptr);
    else if (content)
        m_layout->addWidget(content);
    m_content = content;
}

void RuledSection::applyTheme()
{
    QFont font = Theme::ui(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    m_title->setFont(font);
    // Measured from the font just set, so an empty title keeps one line of the right height.
    m_title->setMinimumHeight(QFontMetrics(font).height());
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, Theme::color(ThemeColor::inkMuted));
    m_title->setPalette(palette);
}

} // namespace quorvanta

#include "moc_RuledSection.cpp"
