// User data (paths, names, messages that quote them) shown by widgets that
// would otherwise read it as markup: a file named "h<b>tml.qvdef" must not
// turn bold, nor a share named "R&D" lose its "&" to a shortcut letter.
#pragma once

#include <QLabel>
#include <QString>
#include <QTextDocument>

namespace qv::editor {

// A label that shows its text exactly as given.
inline QLabel* PlainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

// The caption of a button that shows "&" instead of taking it as the mark
// of its shortcut letter.
inline QString LiteralButtonText(QString text) {
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// A tooltip has no text format of its own and guesses with
// Qt::mightBeRichText; a text it would take for markup is escaped and kept
// on its lines, the only way to say that it is literal.
inline QString PlainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text)) return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

}  // namespace qv::editor
