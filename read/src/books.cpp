// SPDX-License-Identifier: MIT
#include "books.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

namespace bukvoplet::input::books {

namespace {

struct FreeDoc {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, FreeDoc>;

// libxml2 leaves its error printing on by default; its errors are ours to
// tell, not its to print.
void Quiet(void*, const char*, ...) {}

// Once, before any thread parses (libxml2 asks for it so).
void Init() {
  static const bool done = [] {
    xmlInitParser();
    return true;
  }();
  (void)done;
  xmlSetGenericErrorFunc(nullptr, Quiet);  // for this thread
}

Doc ParseXml(std::string_view xml) {
  Init();
  // NONET: nothing is ever fetched; HUGE: a FictionBook's pictures are long
  // text nodes. Entities are not expanded (no NOENT).
  return Doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                           XML_PARSE_RECOVER | XML_PARSE_NONET | XML_PARSE_NOERROR |
                               XML_PARSE_NOWARNING | XML_PARSE_HUGE));
}

std::string_view Name(const xmlNode* n) { return reinterpret_cast<const char*>(n->name); }

std::string Attribute(const xmlNode* n, const char* name) {
  xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
  if (!v) return {};
  std::string s(reinterpret_cast<const char*>(v));
  xmlFree(v);
  return s;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Text set as lines: runs of whitespace are one space, a line holds no
// blanks at its ends, and the blank lines between two blocks are as many as
// the one set furthest apart asks for.
class Lines {
 public:
  void Text(std::string_view text, bool preformatted = false) {
    for (const char c : text) {
      if (preformatted && (c == '\n' || c == '\r')) {
        if (c == '\n') Break();
        continue;
      }
      if (!preformatted && IsSpace(c)) {
        space_ = true;
        continue;
      }
      if (!open_) {
        out_.append(blank_, '\n');
        blank_ = 0;
        open_ = true;
        space_ = false;
      } else if (space_) {
        out_ += ' ';
        space_ = false;
      }
      out_ += c;
    }
  }
  // Ends the line, if one is open.
  void End() {
    if (open_) out_ += '\n';
    open_ = false;
    space_ = false;
  }
  // A line break: ends the line, or makes an empty line when none is open.
  // A blank line owed is this one.
  void Break() {
    if (open_) {
      End();
    } else if (!out_.empty()) {
      out_ += '\n';
      if (blank_ > 0) --blank_;
    }
  }
  // Sets what follows apart by `blank` blank lines.
  void Apart(int blank = 1) {
    End();
    if (!out_.empty()) blank_ = std::max(blank_, blank);
  }
  std::string Take() {
    End();
    return std::move(out_);
  }

 private:
  std::string out_;
  bool open_ = false;   // a line has text
  bool space_ = false;  // whitespace since the last character
  int blank_ = 0;       // blank lines owed before the next text
};

// A title or heading stands two blank lines apart, as e-texts set one: in
// verse set a line to a paragraph (a blank line after every line), it is
// then no line of the poem under it.
constexpr int kTitleBlank = 2;

void FictionBook(const xmlNode* n, Lines& lines) {
  for (; n; n = n->next) {
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
      lines.Text(reinterpret_cast<const char*>(n->content));
      continue;
    }
    if (n->type == XML_ENTITY_REF_NODE) continue;
    if (n->type != XML_ELEMENT_NODE) continue;
    const std::string_view name = Name(n);
    if (name == "description" || name == "binary" || name == "stylesheet") continue;
    if (name == "empty-line") {
      lines.Break();
      continue;
    }
    const bool line = name == "p" || name == "v" || name == "subtitle" || name == "text-author";
    const bool apart = name == "section" || name == "stanza" || name == "poem" ||
                       name == "epigraph" || name == "cite" || name == "annotation" ||
                       name == "body";
    const int blank = name == "title" ? kTitleBlank : apart ? 1 : 0;
    if (blank > 0) lines.Apart(blank);
    if (line) lines.End();
    FictionBook(n->children, lines);
    if (line) lines.End();
    if (blank > 0) lines.Apart(blank);
  }
}

// What an element of a page is to its lines.
enum class HtmlKind {
  Inline,   // its text runs on in the line
  Skip,     // no text: the head, its title, scripts and styles
  Break,    // <br>: ends the line
  Cell,     // a table cell: kept on its row's line, a space apart
  Block,    // ends a line before and after it
  Apart,    // a block that stands a blank line apart, as a browser sets it
            // with a margin: a page's stanzas are then set off as a text
            // file's are
  Heading,  // a heading: kTitleBlank blank lines apart
};

HtmlKind KindOf(std::string_view name) {
  static const std::map<std::string_view, HtmlKind> kinds = [] {
    std::map<std::string_view, HtmlKind> k;
    for (const char* n : {"head", "script", "style", "title"}) k[n] = HtmlKind::Skip;
    k["br"] = HtmlKind::Break;
    for (const char* n : {"td", "th"}) k[n] = HtmlKind::Cell;
    for (const char* n :
         {"address", "article",  "aside",      "body",   "caption", "center", "dd",    "div",
          "dt",      "fieldset", "figcaption", "footer", "form",    "header", "html",  "li",
          "main",    "nav",      "section",    "table",  "tbody",   "tfoot",  "thead", "tr"})
      k[n] = HtmlKind::Block;
    for (const char* n : {"blockquote", "dl", "figure", "hr", "ol", "p", "pre", "ul"})
      k[n] = HtmlKind::Apart;
    for (const char* n : {"h1", "h2", "h3", "h4", "h5", "h6"}) k[n] = HtmlKind::Heading;
    return k;
  }();
  const auto it = kinds.find(name);
  return it == kinds.end() ? HtmlKind::Inline : it->second;
}

// A page's lines as its parser tells its elements and text, one after
// another: nothing of the page is held but its lines, however large or
// deep it is.
struct HtmlLines {
  Lines lines;
  int skipped = 0;       // inside so many elements without text
  int preformatted = 0;  // inside so many <pre>

  static HtmlLines& Of(void* context) {
    return *static_cast<HtmlLines*>(static_cast<htmlParserCtxtPtr>(context)->_private);
  }
  static void Start(void* context, const xmlChar* tag, const xmlChar**) {
    HtmlLines& h = Of(context);
    const std::string_view name = reinterpret_cast<const char*>(tag);
    const HtmlKind kind = KindOf(name);
    if (h.skipped > 0 || kind == HtmlKind::Skip) {
      ++h.skipped;
      return;
    }
    h.Edge(kind);
    if (name == "pre") ++h.preformatted;
  }
  static void End(void* context, const xmlChar* tag) {
    HtmlLines& h = Of(context);
    if (h.skipped > 0) {
      --h.skipped;
      return;
    }
    const std::string_view name = reinterpret_cast<const char*>(tag);
    if (name == "pre" && h.preformatted > 0) --h.preformatted;
    const HtmlKind kind = KindOf(name);
    if (kind != HtmlKind::Break) h.Edge(kind);
  }
  static void Characters(void* context, const xmlChar* text, int length) {
    HtmlLines& h = Of(context);
    if (h.skipped == 0)
      h.lines.Text(std::string_view(reinterpret_cast<const char*>(text), std::size_t(length)),
                   h.preformatted > 0);
  }
  // Where an element of `kind` begins or ends.
  void Edge(HtmlKind kind) {
    switch (kind) {
      case HtmlKind::Break:
        lines.Break();
        break;
      case HtmlKind::Cell:
        lines.Text(" ");
        break;
      case HtmlKind::Block:
        lines.End();
        break;
      case HtmlKind::Apart:
        lines.Apart();
        break;
      case HtmlKind::Heading:
        lines.Apart(kTitleBlank);
        break;
      case HtmlKind::Inline:
      case HtmlKind::Skip:
        break;
    }
  }
};

// The encoding an XML declaration names, or UTF-8.
std::string DeclaredEncoding(std::string_view text) {
  const std::string_view head = text.substr(0, 256);
  if (head.substr(0, 5) != "<?xml") return "UTF-8";
  const std::size_t end = head.find("?>");
  const std::size_t at = head.find("encoding");
  if (at == std::string_view::npos || at > end) return "UTF-8";
  const std::size_t quote = head.find_first_of("\"'", at);
  if (quote == std::string_view::npos) return "UTF-8";
  const std::size_t close = head.find(head[quote], quote + 1);
  if (close == std::string_view::npos) return "UTF-8";
  return std::string(head.substr(quote + 1, close - quote - 1));
}

const xmlNode* FindElement(const xmlNode* n, std::string_view name) {
  for (; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (Name(n) == name) return n;
    if (const xmlNode* found = FindElement(n->children, name)) return found;
  }
  return nullptr;
}

// A path inside the book: `href` (percent-encoded, perhaps with a fragment)
// taken from the folder of `base`, with "." and ".." resolved.
std::string Resolve(const std::string& base, std::string_view href) {
  href = href.substr(0, href.find('#'));
  std::string decoded;
  for (std::size_t i = 0; i < href.size(); ++i) {
    auto hex = [](char c) {
      return c >= '0' && c <= '9'   ? c - '0'
             : c >= 'a' && c <= 'f' ? c - 'a' + 10
             : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                    : -1;
    };
    if (href[i] == '%' && i + 2 < href.size() && hex(href[i + 1]) >= 0 && hex(href[i + 2]) >= 0) {
      decoded += static_cast<char>(hex(href[i + 1]) * 16 + hex(href[i + 2]));
      i += 2;
    } else {
      decoded += href[i];
    }
  }
  std::string joined = decoded;
  if (!decoded.empty() && decoded[0] != '/') {
    const std::size_t slash = base.rfind('/');
    joined = (slash == std::string::npos ? "" : base.substr(0, slash + 1)) + decoded;
  }
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= joined.size()) {
    std::size_t end = joined.find('/', start);
    if (end == std::string::npos) end = joined.size();
    const std::string part = joined.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

}  // namespace

// The XML holds the end of its root element: its end tag, or a root with
// nothing in it. The parser recovers from a document cut short without a
// word; this tells it. What comes after the end (blanks, a comment, the
// NULs of a padded download, a stray byte) loses nothing of the book.
bool EndsItsRoot(std::string_view xml, const xmlNode* root) {
  if (root->children == nullptr) return true;
  std::string tag = "</";
  if (root->ns && root->ns->prefix)
    tag += std::string(reinterpret_cast<const char*>(root->ns->prefix)) + ":";
  tag += Name(root);
  for (std::size_t at = xml.rfind(tag); at != std::string_view::npos;
       at = at == 0 ? std::string_view::npos : xml.rfind(tag, at - 1)) {
    std::size_t end = at + tag.size();
    while (end < xml.size() && IsSpace(xml[end])) ++end;
    if (end < xml.size() && xml[end] == '>') return true;
  }
  return false;
}

std::optional<std::string> FictionBookText(std::string_view xml, std::string& error) {
  const Doc doc = ParseXml(xml);
  const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (!root) {
    error = "not a FictionBook: not XML";
    return std::nullopt;
  }
  Lines lines;
  FictionBook(root->children, lines);
  if (!EndsItsRoot(xml, root))
    error = "FictionBook cut short: its <" + std::string(Name(root)) + "> never ends";
  return lines.Take();
}

std::string HtmlText(std::string_view html, const char* encoding) {
  Init();
  const std::string declared = encoding ? encoding : DeclaredEncoding(html);
  htmlSAXHandler sax{};
  sax.startElement = HtmlLines::Start;
  sax.endElement = HtmlLines::End;
  sax.characters = HtmlLines::Characters;
  sax.cdataBlock = HtmlLines::Characters;
  sax.ignorableWhitespace = HtmlLines::Characters;
  HtmlLines page;
  const std::unique_ptr<htmlParserCtxt, void (*)(htmlParserCtxtPtr)> parser(
      htmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr, XML_CHAR_ENCODING_NONE),
      htmlFreeParserCtxt);
  if (!parser) return {};
  parser->_private = &page;
  // HUGE: a text of any length, elements nested however deep.
  htmlCtxtUseOptions(parser.get(), HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                       HTML_PARSE_NONET | XML_PARSE_HUGE);
  if (xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(declared.c_str()))
    xmlSwitchToEncoding(parser.get(), handler);
  constexpr std::size_t kPiece = 1 << 20;
  for (std::size_t at = 0; at < html.size(); at += kPiece) {
    const std::string_view piece = html.substr(at, kPiece);
    htmlParseChunk(parser.get(), piece.data(), static_cast<int>(piece.size()), 0);
  }
  htmlParseChunk(parser.get(), nullptr, 0, 1);
  return page.lines.Take();
}

std::optional<std::vector<std::string>> EpubSpine(const std::map<std::string, std::string>& files,
                                                  std::string& error) {
  const auto container = files.find("META-INF/container.xml");
  if (container == files.end()) {
    error = "not an EPUB: no META-INF/container.xml";
    return std::nullopt;
  }
  const Doc c = ParseXml(container->second);
  const xmlNode* rootfile = c ? FindElement(xmlDocGetRootElement(c.get()), "rootfile") : nullptr;
  const std::string package_path = rootfile ? Attribute(rootfile, "full-path") : std::string();
  const auto package = files.find(package_path);
  if (package == files.end()) {
    error = "EPUB without its package file" + (package_path.empty() ? "" : " " + package_path);
    return std::nullopt;
  }
  const Doc p = ParseXml(package->second);
  const xmlNode* root = p ? xmlDocGetRootElement(p.get()) : nullptr;
  const xmlNode* manifest = root ? FindElement(root, "manifest") : nullptr;
  const xmlNode* spine = root ? FindElement(root, "spine") : nullptr;
  if (!manifest || !spine) {
    error = "EPUB package " + package_path + " has no manifest or no spine";
    return std::nullopt;
  }
  std::map<std::string, std::string> hrefs;  // by id
  for (const xmlNode* n = manifest->children; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE && Name(n) == "item")
      hrefs[Attribute(n, "id")] = Resolve(package_path, Attribute(n, "href"));
  std::vector<std::string> order;
  for (const xmlNode* n = spine->children; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE || Name(n) != "itemref") continue;
    const auto href = hrefs.find(Attribute(n, "idref"));
    if (href != hrefs.end()) order.push_back(href->second);
  }
  return order;
}

}  // namespace bukvoplet::input::books
