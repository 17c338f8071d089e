// The text of the window's boxes as the three views see it, and the way a
// view's result goes back into a box.
#ifndef BUKVOPLET_APP_BOXTEXT_H
#define BUKVOPLET_APP_BOXTEXT_H

#include <QString>

#include <string>
#include <string_view>

#include "bukvoplet/text.h"

class QPlainTextEdit;
class QTextDocument;

// One of the text views: MaskWordTails, ExtractInitials or
// ExtractCapitalInitials, or anything of the same shape.
using TextView = std::string (*)(std::string_view text, bukvoplet::Encoding encoding);

// All the characters of `document`, formatting dropped, with CR LF between
// lines. Nothing else changes: a no-break space stays one, and so do NUL,
// lone surrogates and object characters (U+FFFC).
QString BoxText(const QTextDocument& document);

// `view` applied to `text` character for character; lone surrogates count
// as characters and survive.
QString ApplyView(TextView view, const QString& text);

// Replaces the whole text of `box` with `text`, unless the box already shows
// exactly that text: then the box is left alone (its scroll position and
// selection stay). Returns whether it wrote.
bool ReplaceBoxText(QPlainTextEdit& box, const QString& text);

#endif  // BUKVOPLET_APP_BOXTEXT_H
