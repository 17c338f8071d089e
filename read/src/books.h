// SPDX-License-Identifier: MIT
// The text of books: FictionBook and the XHTML documents of an EPUB, and
// the order an EPUB's package gives them. Read with libxml2.
#ifndef BUKVOPLET_READ_BOOKS_H
#define BUKVOPLET_READ_BOOKS_H

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bukvoplet::input::books {

// The lines of a FictionBook: each <p>, <v>, <subtitle> and <text-author>
// one line; stanzas, poems, sections, titles, epigraphs and citations set
// apart by a blank line; <empty-line/> a blank line. The book's description
// and its pictures are not text. Nothing when it is not XML at all, and
// `error` says why; when the book is cut short (its root element never
// ends), its lines as far as they go, and `error` says so.
std::optional<std::string> FictionBookText(std::string_view xml, std::string& error);

// The lines of an (X)HTML document: every block element (a paragraph, a
// heading, a list item, a division...) and <br> end a line; the rest of the
// whitespace is one space, as a browser shows it (but inside <pre>). Read
// in `encoding`, or, when that is null, in the one its XML declaration
// names (UTF-8 without one).
std::string HtmlText(std::string_view html, const char* encoding = nullptr);

// The documents of an EPUB's spine, in order, as paths inside the book,
// given its files by path (META-INF/container.xml, the package, ...). Nothing
// when it is no EPUB, or a broken one, and `error` says why.
std::optional<std::vector<std::string>> EpubSpine(const std::map<std::string, std::string>& files,
                                                  std::string& error);

}  // namespace bukvoplet::input::books

#endif  // BUKVOPLET_READ_BOOKS_H
