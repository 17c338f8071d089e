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

// BoxText(document) as WTF-8, the form the text views take it in (lone
// surrogates kept as characters), made in one pass.
std::string BoxTextWtf8(const QTextDocument& document);

// `view` applied to the WTF-8 text `text`, as a QString.
QString ApplyView(TextView view, std::string_view text);

// Replaces the whole text of `box` with `text`, unless the box already shows
// exactly that text: then the box is left alone (its scroll position and
// selection stay). Returns whether it wrote. Lines wrap at word boundaries,
// or anywhere when the text holds a word of over a thousand characters.
bool ReplaceBoxText(QPlainTextEdit& box, const QString& text);

#endif  // BUKVOPLET_APP_BOXTEXT_H
