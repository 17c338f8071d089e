// SPDX-License-Identifier: MIT
#include "bukvoplet/read.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>

#include "books.h"
#include "bukvoplet/cp1251.h"
#include "bukvoplet/utf16.h"

namespace bukvoplet::input {

namespace {

// Text is read and given this many bytes at a time.
constexpr std::size_t kChunk = 1 << 20;
// A book, or a file inside an archive, is held whole: up to this size.
constexpr std::size_t kMaxWhole = std::size_t{1} << 30;
// A text with this many UTF-8 sequences of several bytes before its first
// invalid byte is UTF-8 with a fault, not a text in another encoding.
constexpr std::uint64_t kSurelyUtf8 = 8;

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// ---------------------------------------------------------------------------
// Encodings.

// What each byte of a single-byte encoding is, in UTF-8.
using ByteTable = std::array<std::string, 256>;

ByteTable MakeCp1251() {
  ByteTable t;
  for (int b = 0; b < 256; ++b) AppendUtf8(t[b], Cp1251ToCodePoint(static_cast<unsigned char>(b)));
  return t;
}

// KOI8-R as the C library's iconv has it; a byte it does not map stays
// U+FFFD.
ByteTable MakeKoi8r() {
  ByteTable t;
  iconv_t cd = iconv_open("UTF-8", "KOI8-R");
  for (int b = 0; b < 256; ++b) {
    if (b < 0x80) {
      t[b] = std::string(1, static_cast<char>(b));
      continue;
    }
    char in = static_cast<char>(b);
    char out[8];
    char* inp = &in;
    char* outp = out;
    std::size_t inleft = 1, outleft = sizeof out;
    if (cd != reinterpret_cast<iconv_t>(-1) &&
        iconv(cd, &inp, &inleft, &outp, &outleft) != static_cast<std::size_t>(-1))
      t[b] = std::string(out, static_cast<std::size_t>(outp - out));
    else
      t[b] = kReplacement;
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  return t;
}

// iconv loads a converter as the first of its users opens it and unloads
// it as the last closes it. The finder's threads read KOI8-R texts and books
// in single-byte encodings (which libxml2 converts through iconv) side by
// side; one converter of each held open from the program's start keeps
// each loaded, not loaded and unloaded again file by file on several
// threads at once. (ThreadSanitizer, which cannot see the C library's own
// locks, hung in a report it made inside such an unloading.)
const struct KeptConverters {
  KeptConverters() {
    for (std::size_t i = 0; i < std::size(names); ++i) kept[i] = iconv_open("UTF-8", names[i]);
  }
  static constexpr const char* names[] = {"WINDOWS-1251", "KOI8-R"};
  iconv_t kept[std::size(names)];
} kKeptConverters;

const ByteTable& TableOf(Encoding e) {
  static const ByteTable cp1251 = MakeCp1251();
  static const ByteTable koi8r = MakeKoi8r();
  return e == Encoding::Koi8r ? koi8r : cp1251;
}

void DecodeBytes(const ByteTable& table, std::string_view bytes, std::string& out) {
  for (const char c : bytes) {
    const std::string& u = table[static_cast<unsigned char>(c)];
    if (u.size() == 1)
      out += u[0];
    else
      out += u;
  }
}

// The length of the valid UTF-8 at the start of [p, p + n). `truncated` is
// set when what stops it is a sequence cut off by the end; `multibyte`
// counts the sequences of more than one byte.
std::size_t ValidUtf8(const unsigned char* p, std::size_t n, bool& truncated,
                      std::uint64_t& multibyte) {
  truncated = false;
  std::size_t i = 0;
  while (i < n) {
    // Eight bytes of ASCII at a time.
    if (i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, p + i, 8);
      if ((word & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    const unsigned char b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      return i;
    }
    for (std::size_t k = 1; k < len; ++k) {
      if (i + k == n) {
        truncated = true;
        return i;
      }
      const unsigned char c = p[i + k];
      if (k == 1 ? (c < lo || c > hi) : (c < 0x80 || c > 0xBF)) return i;
    }
    i += len;
    ++multibyte;
  }
  return i;
}

bool IsValidUtf8(std::string_view s, bool at_end) {
  bool truncated;
  std::uint64_t multibyte = 0;
  const std::size_t v =
      ValidUtf8(reinterpret_cast<const unsigned char*>(s.data()), s.size(), truncated, multibyte);
  return v == s.size() || (truncated && !at_end);
}

// ---------------------------------------------------------------------------
// Sources of bytes.

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `n` bytes; 0 at the end; -1 on a failure, which `error` tells.
  virtual long Read(char* buffer, std::size_t n) = 0;
  // Back to the first byte; false when this source cannot go back.
  virtual bool Rewind() = 0;
  std::string error;
};

class FdSource final : public ByteSource {
 public:
  FdSource(int fd, std::uint64_t& bytes) : fd_(fd), bytes_(bytes) {
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) start_ = lseek(fd, 0, SEEK_CUR);
  }
  long Read(char* buffer, std::size_t n) override {
    for (;;) {
      const ssize_t r = read(fd_, buffer, n);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) {
        error = std::strerror(errno);
        return -1;
      }
      bytes_ += static_cast<std::uint64_t>(r);
      return r;
    }
  }
  bool Rewind() override { return start_ >= 0 && lseek(fd_, start_, SEEK_SET) == start_; }

 private:
  int fd_;
  std::uint64_t& bytes_;
  off_t start_ = -1;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view data) : data_(data) {}
  long Read(char* buffer, std::size_t n) override {
    n = std::min(n, data_.size() - pos_);
    std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    return static_cast<long>(n);
  }
  bool Rewind() override {
    pos_ = 0;
    return true;
  }

 private:
  std::string_view data_;
  std::size_t pos_ = 0;
};

// Reads until `n` bytes or the end.
long ReadFull(ByteSource& in, char* buffer, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const long r = in.Read(buffer + got, n - got);
    if (r < 0) return -1;
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return static_cast<long>(got);
}

// A source whose first bytes were read to tell what it is: they come
// first, then the rest.
class Peeked final : public ByteSource {
 public:
  explicit Peeked(ByteSource& in) : in_(in) {}
  bool Fill() {
    head_.resize(kHeadBytes);
    const long n = ReadFull(in_, head_.data(), kHeadBytes);
    if (n < 0) {
      error = in_.error;
      return false;
    }
    head_.resize(static_cast<std::size_t>(n));
    at_end_ = head_.size() < kHeadBytes;
    return true;
  }
  const std::string& head() const { return head_; }
  bool head_is_all() const { return at_end_; }
  long Read(char* buffer, std::size_t n) override {
    if (pos_ < head_.size()) {
      n = std::min(n, head_.size() - pos_);
      std::memcpy(buffer, head_.data() + pos_, n);
      pos_ += n;
      return static_cast<long>(n);
    }
    const long r = in_.Read(buffer, n);
    if (r < 0) error = in_.error;
    return r;
  }
  bool Rewind() override {
    if (!in_.Rewind()) return false;
    pos_ = head_.size();  // the head comes from `in` again
    return true;
  }
  // Passes over the first `n` bytes (a byte-order mark).
  void Skip(std::size_t n) { pos_ += n; }

 private:
  ByteSource& in_;
  std::string head_;
  std::size_t pos_ = 0;
  bool at_end_ = false;
};

// libarchive reading from a ByteSource.
struct ArchiveFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
using Archive = std::unique_ptr<archive, ArchiveFree>;

struct Feed {
  ByteSource* in;
  std::vector<char> buffer = std::vector<char>(256 << 10);
};

la_ssize_t FeedArchive(archive* a, void* data, const void** out) {
  auto* feed = static_cast<Feed*>(data);
  const long n = feed->in->Read(feed->buffer.data(), feed->buffer.size());
  if (n < 0) {
    archive_set_error(a, EIO, "%s", feed->in->error.c_str());
    return -1;
  }
  *out = feed->buffer.data();
  return n;
}

std::string ArchiveError(archive* a, const char* what) {
  const char* e = archive_error_string(a);
  return std::string(what) + ": " + (e ? e : "cannot be read");
}

// A file compressed with gzip, bzip2 or xz, read through.
class Decompressed final : public ByteSource {
 public:
  Decompressed(ByteSource& in, const char* format) : in_(in), format_(format) {}
  bool Open() {
    feed_.in = &in_;
    archive_.reset(archive_read_new());
    archive_read_support_filter_gzip(archive_.get());
    archive_read_support_filter_bzip2(archive_.get());
    archive_read_support_filter_xz(archive_.get());
    archive_read_support_format_raw(archive_.get());
    // The raw format wants a byte at least: an empty file compressed (as
    // many a placeholder manual page is) is the empty one's.
    archive_read_support_format_empty(archive_.get());
    archive_entry* entry;
    empty_ = false;
    const int header =
        archive_read_open(archive_.get(), &feed_, nullptr, FeedArchive, nullptr) != ARCHIVE_OK
            ? ARCHIVE_FATAL
            : archive_read_next_header(archive_.get(), &entry);
    if (header == ARCHIVE_EOF) {
      empty_ = true;
    } else if (header != ARCHIVE_OK) {
      error = ArchiveError(archive_.get(), format_);
      return false;
    }
    // The signature was there; if libarchive sees no compression, what
    // follows it is too short or damaged.
    if (archive_filter_code(archive_.get(), 0) == ARCHIVE_FILTER_NONE) {
      error = std::string(format_) + ": damaged, or cut short";
      return false;
    }
    return true;
  }
  // Block by block as libarchive decodes them: asked for more than a
  // block, archive_read_data drops the blocks it has decoded when the
  // next fails, so a file cut short lost the text before the cut.
  long Read(char* buffer, std::size_t n) override {
    if (empty_) return 0;
    while (left_ == 0) {
      const void* block;
      std::size_t size;
      la_int64_t offset;
      const int r = archive_read_data_block(archive_.get(), &block, &size, &offset);
      if (r == ARCHIVE_EOF) return 0;
      if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
        error = ArchiveError(archive_.get(), format_);
        return -1;
      }
      block_ = static_cast<const char*>(block);
      left_ = size;
    }
    n = std::min(n, left_);
    std::memcpy(buffer, block_, n);
    block_ += n;
    left_ -= n;
    return static_cast<long>(n);
  }
  bool Rewind() override {
    left_ = 0;
    return in_.Rewind() && Open();
  }

 private:
  ByteSource& in_;
  const char* format_;
  Feed feed_;
  Archive archive_;
  bool empty_ = false;           // it holds nothing
  const char* block_ = nullptr;  // what is left of the block decoded last
  std::size_t left_ = 0;
};

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// The compression whose signature `head` starts with, or null.
const char* Compressed(std::string_view head) {
  if (StartsWith(head, "\x1F\x8B\x08")) return "gzip";  // deflate, the one method
  if (head.size() >= 10 && StartsWith(head, "BZh") && head[3] >= '1' && head[3] <= '9' &&
      (head.substr(4, 6) == "1AY&SY" || head.substr(4, 6) == "\x17\x72\x45\x38\x50\x90"))
    return "bzip2";
  if (StartsWith(head, std::string_view("\xFD"
                                        "7zXZ\0",
                                        6)))
    return "xz";
  return nullptr;
}

bool IsFictionBook(std::string_view head) {
  if (StartsWith(head, "\xEF\xBB\xBF")) head.remove_prefix(3);
  while (!head.empty() && (head[0] == ' ' || head[0] == '\n' || head[0] == '\r' || head[0] == '\t'))
    head.remove_prefix(1);
  if (!StartsWith(head, "<?xml") && !StartsWith(head, "<FictionBook")) return false;
  return head.substr(0, 4096).find("<FictionBook") != std::string_view::npos;
}

// An HTML page: it opens (after a byte-order mark, blanks, an XML
// declaration, processing instructions and comments) with its doctype or
// its root element. A page in UTF-16 (as Windows saves one "in Unicode")
// is told by the same characters.
bool IsHtml(std::string_view head, std::optional<Encoding> forced = std::nullopt) {
  std::string narrow;
  const bool marked = StartsWith(head, "\xFF\xFE") || StartsWith(head, "\xFE\xFF");
  const bool utf16 = forced ? *forced == Encoding::Utf16le || *forced == Encoding::Utf16be : marked;
  if (utf16) {
    // In the UTF-16 forced, a mark of the other order is no mark.
    const bool little = forced ? *forced == Encoding::Utf16le : head[0] == '\xFF';
    const bool mark = StartsWith(head, little ? "\xFF\xFE" : "\xFE\xFF");
    for (std::size_t i = mark ? 2 : 0; i + 1 < head.size(); i += 2) {
      const char low = head[i + (little ? 0 : 1)], high = head[i + (little ? 1 : 0)];
      // A second mark (U+FEFF, as some converters write one more) shows
      // nothing in a browser, and is passed over here.
      if (high == '\xFE' && low == '\xFF' && narrow.empty()) continue;
      narrow += high == '\0' && low != '\0' ? low : '\x7F';
    }
    head = narrow;
  }
  while (StartsWith(head, "\xEF\xBB\xBF")) head.remove_prefix(3);
  const auto blanks = [&] {
    while (!head.empty() &&
           (head[0] == ' ' || head[0] == '\n' || head[0] == '\r' || head[0] == '\t'))
      head.remove_prefix(1);
  };
  const auto opens = [&](std::string_view tag) {
    if (head.size() < tag.size()) return false;
    for (std::size_t i = 0; i < tag.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(head[i])) != tag[i]) return false;
    return true;
  };
  for (blanks();; blanks()) {
    const std::string_view close = StartsWith(head, "<?")     ? "?>"
                                   : StartsWith(head, "<!--") ? "-->"
                                                              : "";
    if (close.empty()) break;
    const std::size_t end = head.find(close);
    if (end == std::string_view::npos) return false;
    head.remove_prefix(end + close.size());
  }
  if (opens("<!doctype html")) return true;
  return opens("<html") &&
         (head.size() == 5 || std::string_view(" \t\r\n>").find(head[5]) != std::string_view::npos);
}

bool IsMedia(const std::string& name) {
  static const char* const kMedia[] = {".jpg", ".jpeg", ".png", ".gif",  ".bmp",   ".webp",
                                       ".svg", ".ttf",  ".otf", ".woff", ".woff2", ".mp3",
                                       ".mp4", ".ogg",  ".css", ".ico"};
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  for (const char* m : kMedia) {
    const std::size_t len = std::strlen(m);
    if (lower.size() >= len && lower.compare(lower.size() - len, len, m) == 0) return true;
  }
  return false;
}

Encoding ChooseSingleByte(std::string_view sample, const ReadOptions& options) {
  std::string cp1251, koi8r;
  DecodeBytes(TableOf(Encoding::Cp1251), sample, cp1251);
  DecodeBytes(TableOf(Encoding::Koi8r), sample, koi8r);
  const auto likely = [&](const std::string& s) {
    return options.likelihood ? options.likelihood(s) : CyrillicLowercaseShare(s);
  };
  return likely(koi8r) > likely(cp1251) ? Encoding::Koi8r : Encoding::Cp1251;
}

// How a plain text's first bytes (`head`; `whole`: all of it) say it is
// encoded, and whether it is binary, as ReadTextHead tells a text.
TextHead TellText(std::string_view head, bool whole, const ReadOptions& options) {
  TextHead h;
  if (StartsWith(head, "\xEF\xBB\xBF")) {
    h.encoding = Encoding::Utf8;
    h.mark = 3;
  } else if (StartsWith(head, "\xFF\xFE")) {
    h.encoding = Encoding::Utf16le;
    h.mark = 2;
  } else if (StartsWith(head, "\xFE\xFF")) {
    h.encoding = Encoding::Utf16be;
    h.mark = 2;
  }
  if (options.encoding) {
    // A UTF-8 mark is no text in a code page forced either (in Windows-1251
    // it would read «п»ї», which opens no text); a UTF-16 one is no mark in
    // another encoding.
    const bool single_byte =
        *options.encoding == Encoding::Cp1251 || *options.encoding == Encoding::Koi8r;
    if (*options.encoding != h.encoding && !(h.mark == 3 && single_byte)) h.mark = 0;
    h.encoding = *options.encoding;
    h.sure = true;
  } else if (h.mark != 0) {
    h.sure = true;
  }
  const bool utf16 = h.encoding == Encoding::Utf16le || h.encoding == Encoding::Utf16be;
  if (!utf16 && head.find('\0') != std::string_view::npos) {
    h.binary = true;
    return h;
  }
  if (!h.sure && !IsValidUtf8(head, whole)) h.encoding = ChooseSingleByte(head, options);
  return h;
}

// ---------------------------------------------------------------------------
// The reader.

class Reader {
 public:
  Reader(const ReadOptions& options, TextSink& sink, ReadResult& result)
      : options_(options), sink_(sink), result_(result) {}

  // Reads whatever `in` holds; `name` is its name inside the file.
  void Source(ByteSource& in, const std::string& name, const char* format, int depth) {
    where_ = name;
    Peeked peeked(in);
    if (!peeked.Fill()) return Fail(peeked.error);
    const std::string& head = peeked.head();
    if (depth < 3) {
      const char* compressed = Compressed(head);
      if (compressed) {
        Decompressed d(peeked, compressed);
        if (!d.Open()) return Fail(d.error);
        return Source(d, name, compressed, depth + 1);
      }
      if (StartsWith(head, "PK\x03\x04")) return Zip(peeked, name, depth);
    }
    if (IsFictionBook(head)) {
      std::string xml;
      if (!Whole(peeked, xml)) return;
      std::string error;
      std::optional<std::string> text = books::FictionBookText(xml, error);
      if (!text) return Fail(error);
      Emit({name, Encoding::Utf8, "fb2"}, Valid(*text));
      // A book cut short is read as far as it goes, and named as failed.
      if (!error.empty()) Fail(error);
      return;
    }
    if (IsHtml(head, options_.encoding)) return Html(peeked, name, depth);
    Plain(peeked, name, format, depth);
  }

 private:
  // The first failure stands; inside an archive, it names the member.
  void Fail(const std::string& error) {
    if (result_.outcome != ReadResult::Outcome::Failed)
      result_.error = where_.empty() ? error : where_ + ": " + error;
    result_.outcome = ReadResult::Outcome::Failed;
  }

  bool Whole(ByteSource& in, std::string& out) {
    char buffer[64 << 10];
    for (;;) {
      const long n = in.Read(buffer, sizeof buffer);
      if (n < 0) {
        Fail(in.error);
        return false;
      }
      if (n == 0) return true;
      if (out.size() + static_cast<std::size_t>(n) > kMaxWhole) {
        Fail("too large to be held whole (more than 1 GiB)");
        return false;
      }
      out.append(buffer, static_cast<std::size_t>(n));
    }
  }

  void Emit(const TextInfo& info, std::string_view text) {
    sink_.Begin(info);
    for (std::size_t at = 0; at < text.size(); at += kChunk) sink_.Text(text.substr(at, kChunk));
    sink_.End();
  }

  static std::string Inside(const std::string& outer, const std::string& inner) {
    return outer.empty() ? inner : outer + ":" + inner;
  }

  // A zip archive: an EPUB's spine in order, or else each file in it.
  void Zip(ByteSource& in, const std::string& name, int depth) {
    Feed feed{&in};
    Archive a(archive_read_new());
    archive_read_support_format_zip(a.get());
    if (archive_read_open(a.get(), &feed, nullptr, FeedArchive, nullptr) != ARCHIVE_OK)
      return Fail(ArchiveError(a.get(), "zip"));
    std::vector<std::pair<std::string, std::string>> members;
    std::size_t held = 0;
    archive_entry* entry;
    for (;;) {
      const int r = archive_read_next_header(a.get(), &entry);
      if (r == ARCHIVE_EOF) break;
      if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return Fail(ArchiveError(a.get(), "zip"));
      if (archive_entry_filetype(entry) != AE_IFREG) continue;
      const char* path = archive_entry_pathname(entry);
      std::string member = path ? path : "";
      if (IsMedia(member)) continue;
      std::string data;
      char buffer[64 << 10];
      for (;;) {
        const la_ssize_t n = archive_read_data(a.get(), buffer, sizeof buffer);
        if (n < 0) return Fail(ArchiveError(a.get(), "zip"));
        if (n == 0) break;
        held += static_cast<std::size_t>(n);
        if (held > kMaxWhole) return Fail("zip: too large to be held whole (more than 1 GiB)");
        data.append(buffer, static_cast<std::size_t>(n));
      }
      members.emplace_back(std::move(member), std::move(data));
    }
    std::map<std::string, std::string> files(members.begin(), members.end());
    if (files.count("META-INF/container.xml")) {
      std::string error;
      const std::optional<std::vector<std::string>> spine = books::EpubSpine(files, error);
      if (!spine) return Fail(error);
      for (const std::string& document : *spine) {
        const auto f = files.find(document);
        if (f == files.end()) continue;  // a spine entry the book lacks
        Emit({Inside(name, document), Encoding::Utf8, "epub"}, Valid(books::HtmlText(f->second)));
      }
      return;
    }
    for (const auto& [member, data] : members) {
      MemorySource m(data);
      Reader inner(options_, sink_, result_);
      inner.inside_ = true;
      inner.Source(m, Inside(name, member), "zip", depth + 1);
    }
  }

  Encoding SingleByte(std::string_view sample) const { return ChooseSingleByte(sample, options_); }

  // A book's text as its parser gave it is UTF-8, unless the book named an
  // encoding the parser does not know: then its invalid bytes are read in
  // the likelier single-byte encoding.
  std::string Valid(std::string text) const {
    if (IsValidUtf8(text, true)) return text;
    const ByteTable& table = TableOf(SingleByte(text));
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t at = 0; at < text.size();) {
      bool truncated;
      std::uint64_t multibyte = 0;
      const std::size_t valid = ValidUtf8(p + at, text.size() - at, truncated, multibyte);
      out.append(text, at, valid);
      at += valid;
      if (at < text.size()) out += table[p[at++]];
    }
    return out;
  }

  // In an archive a binary file is passed over alone; otherwise the whole
  // file is binary.
  void PassOverBinary(int depth) {
    if (!inside_ && depth <= 1 && result_.outcome == ReadResult::Outcome::Read)
      result_.outcome = ReadResult::Outcome::Binary;
  }

  // A page is held whole, its encoding told as a plain text's is (its
  // byte-order mark, the one forced, UTF-8 when it all is, else the likelier
  // single-byte one), and its text laid out in lines as a browser shows it.
  // A NUL in its first bytes makes it binary, as it makes a plain text; one
  // further on is U+FFFD, as a browser reads it, not the end of the page.
  void Html(Peeked& in, const std::string& name, int depth) {
    if (TellText(in.head(), in.head_is_all(), options_).binary) return PassOverBinary(depth);
    std::string page;
    if (!Whole(in, page)) return;
    const TextHead h = TellText(page, true, options_);
    page.erase(0, h.mark);
    // More marks after the first (U+FEFF, as some converters write one
    // more) show nothing in a browser: no text, whatever the page is read
    // as (a mark of UTF-8 in a page read as Windows-1251 would be «п»ї»).
    const auto more_marks = [&page] {
      std::size_t marks = 0;
      while (page.compare(marks, 3, "\xEF\xBB\xBF") == 0) marks += 3;
      page.erase(0, marks);
    };
    if (h.mark == 3) more_marks();
    if (h.encoding == Encoding::Cp1251 || h.encoding == Encoding::Koi8r) {
      std::string utf8;
      DecodeBytes(TableOf(h.encoding), page, utf8);
      page = std::move(utf8);
    } else if (h.encoding == Encoding::Utf16le || h.encoding == Encoding::Utf16be) {
      MemorySource bytes(page);
      std::string utf8;
      Utf16(bytes, h.encoding, [&](std::string_view s) { utf8 += s; });
      page = std::move(utf8);
    } else {
      page = Valid(std::move(page));
    }
    more_marks();  // those of UTF-16, now UTF-8
    if (page.find('\0') != std::string::npos) {
      std::string kept;
      for (const char c : page) {
        if (c == '\0')
          kept.append(kReplacement);
        else
          kept.push_back(c);
      }
      page = std::move(kept);
    }
    Emit({name, h.encoding, "html"}, books::HtmlText(page, "UTF-8"));
  }

  void Plain(Peeked& in, const std::string& name, const char* format, int depth) {
    const TextHead h = TellText(in.head(), in.head_is_all(), options_);
    if (h.binary) return PassOverBinary(depth);
    TextInfo info{name, h.encoding, format};
    const std::size_t mark = h.mark;
    const bool told = h.sure;
    in.Skip(mark);
    sink_.Begin(info);
    switch (info.encoding) {
      case Encoding::Utf8: {
        Encoding other;
        if (!Utf8(in, !told, other)) {
          // Not UTF-8 after all: again from the start.
          info.encoding = other;
          sink_.Restart(info);
          SingleBytes(in, TableOf(other));
        }
        break;
      }
      case Encoding::Cp1251:
      case Encoding::Koi8r:
        SingleBytes(in, TableOf(info.encoding));
        break;
      case Encoding::Utf16le:
      case Encoding::Utf16be:
        Utf16(in, info.encoding, [this](std::string_view s) { sink_.Text(s); });
        break;
    }
    sink_.End();
  }

  // Gives UTF-8 text on. A text `unsure` of its encoding that turns out
  // not to be UTF-8 is read again, if it can be, in the single-byte
  // encoding `other` (false). One that cannot, or that is surely UTF-8
  // with a fault, takes each invalid byte in that encoding. In a text sure
  // of being UTF-8 an invalid byte is U+FFFD.
  bool Utf8(Peeked& in, bool unsure, Encoding& other) {
    std::vector<char> buffer(kChunk + 4);
    std::size_t pending = 0;
    std::uint64_t multibyte = 0;
    const ByteTable* table = nullptr;  // for the invalid bytes of an unsure text
    std::string out;
    for (;;) {
      const long n = in.Read(buffer.data() + pending, kChunk);
      if (n < 0) {
        Fail(in.error);
        return true;
      }
      const bool end = n == 0;
      const std::size_t size = pending + static_cast<std::size_t>(n);
      const auto* p = reinterpret_cast<const unsigned char*>(buffer.data());
      pending = 0;
      out.clear();
      for (std::size_t pos = 0; pos < size;) {
        bool truncated;
        const std::size_t valid = ValidUtf8(p + pos, size - pos, truncated, multibyte);
        if (pos == 0 && valid == size) {  // all of it, as most often
          sink_.Text(std::string_view(buffer.data(), size));
          break;
        }
        out.append(buffer.data() + pos, valid);
        pos += valid;
        if (pos == size) break;
        if (truncated && !end) {
          pending = size - pos;
          std::memmove(buffer.data(), buffer.data() + pos, pending);
          break;
        }
        if (unsure && !table) {
          other =
              SingleByte(std::string_view(buffer.data() + pos, std::min(size - pos, kHeadBytes)));
          if (multibyte < kSurelyUtf8 && in.Rewind()) return false;
          table = &TableOf(other);
        }
        out += table ? (*table)[p[pos]] : std::string(kReplacement);
        ++pos;
      }
      if (!out.empty()) sink_.Text(out);
      if (end) return true;
    }
  }

  void SingleBytes(ByteSource& in, const ByteTable& table) {
    std::vector<char> buffer(kChunk);
    std::string out;
    for (;;) {
      const long n = in.Read(buffer.data(), buffer.size());
      if (n < 0) return Fail(in.error);
      if (n == 0) return;
      out.clear();
      DecodeBytes(table, std::string_view(buffer.data(), static_cast<std::size_t>(n)), out);
      sink_.Text(out);
    }
  }

  // Gives the text on to `give` in UTF-8, a piece at a time, by the text
  // core's encoder (Utf16ToWtf8). A lone surrogate, or a last odd byte, is
  // one replacement each. (Not by iconv: iconv loads and unloads its
  // converters as it is opened and closed, and the finder's threads would
  // do so file by file.)
  template <class Give>
  void Utf16(ByteSource& in, Encoding encoding, Give&& give) {
    const bool little = encoding == Encoding::Utf16le;
    std::vector<char> buffer(kChunk + 4);
    std::u16string units;
    std::size_t pending = 0;
    for (;;) {
      const long n = in.Read(buffer.data() + pending, kChunk);
      if (n < 0) return Fail(in.error);
      const bool end = n == 0;
      const std::size_t size = pending + static_cast<std::size_t>(n);
      const auto* p = reinterpret_cast<const unsigned char*>(buffer.data());
      units.resize(size / 2);
      for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(little ? p[2 * i] | p[2 * i + 1] << 8
                                                : p[2 * i] << 8 | p[2 * i + 1]);
      // A high surrogate that ends the piece waits for its pair in the next.
      if (!end && !units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF)
        units.pop_back();
      std::string out = Utf16ToWtf8(units);
      // A lone surrogate's form there (ED A0..BF ..) is U+FFFD here, as long.
      for (std::size_t at = out.find('\xED'); at != std::string::npos;
           at = out.find('\xED', at + 3))
        if (static_cast<unsigned char>(out[at + 1]) >= 0xA0) out.replace(at, 3, kReplacement);
      std::size_t used = 2 * units.size();
      if (end && used < size) {
        out += kReplacement;  // an odd byte
        used = size;
      }
      if (!out.empty()) give(std::string_view(out));
      pending = size - used;
      std::memmove(buffer.data(), buffer.data() + used, pending);
      if (end) return;
    }
  }

  const ReadOptions& options_;
  TextSink& sink_;
  ReadResult& result_;
  bool inside_ = false;  // inside an archive
  std::string where_;    // the name inside the file of what is read; "" for the file itself
};

// Collects whole texts.
class Collect final : public TextSink {
 public:
  void Begin(const TextInfo& info) override { texts.push_back({info, {}}); }
  void Text(std::string_view utf8) override { texts.back().utf8 += utf8; }
  void End() override {}
  void Restart(const TextInfo& info) override { texts.back() = {info, {}}; }
  std::vector<input::Text> texts;
};

}  // namespace

TextHead ReadTextHead(std::string_view head, bool whole, const ReadOptions& options) {
  if (Compressed(head) || StartsWith(head, "PK\x03\x04") || IsFictionBook(head) ||
      IsHtml(head, options.encoding)) {
    TextHead h;
    h.text = false;
    return h;
  }
  return TellText(head, whole, options);
}

bool DecodeText(Encoding encoding, std::string_view bytes, std::string& out) {
  switch (encoding) {
    case Encoding::Utf8: {
      bool truncated;
      std::uint64_t multibyte = 0;
      const std::size_t valid = ValidUtf8(reinterpret_cast<const unsigned char*>(bytes.data()),
                                          bytes.size(), truncated, multibyte);
      if (valid != bytes.size()) return false;
      out.append(bytes);
      return true;
    }
    case Encoding::Cp1251:
    case Encoding::Koi8r:
      DecodeBytes(TableOf(encoding), bytes, out);
      return true;
    default:
      return false;
  }
}

const char* EncodingName(Encoding encoding) {
  switch (encoding) {
    case Encoding::Utf8:
      return "utf-8";
    case Encoding::Cp1251:
      return "cp1251";
    case Encoding::Koi8r:
      return "koi8-r";
    case Encoding::Utf16le:
      return "utf-16le";
    case Encoding::Utf16be:
      return "utf-16be";
  }
  return "utf-8";
}

std::optional<Encoding> ParseEncoding(std::string_view name) {
  std::string n;
  for (const char c : name)
    if (c != '-' && c != '_') n += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (n == "utf8") return Encoding::Utf8;
  if (n == "cp1251" || n == "windows1251") return Encoding::Cp1251;
  if (n == "koi8r" || n == "koi8") return Encoding::Koi8r;
  if (n == "utf16le") return Encoding::Utf16le;
  if (n == "utf16be") return Encoding::Utf16be;
  return std::nullopt;
}

double CyrillicLowercaseShare(std::string_view utf8) {
  std::uint64_t lower = 0, upper = 0;
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(utf8.data());
  const auto* end = p + utf8.size();
  while (p < end) {
    utf8proc_int32_t c;
    const utf8proc_ssize_t n = utf8proc_iterate(p, end - p, &c);
    if (n <= 0) {
      ++p;
      continue;
    }
    p += n;
    if (c < 0x0400 || c > 0x04FF) continue;
    const utf8proc_category_t category = utf8proc_category(c);
    lower += category == UTF8PROC_CATEGORY_LL;
    upper += category == UTF8PROC_CATEGORY_LU;
  }
  return lower + upper == 0 ? 0.5 : static_cast<double>(lower) / static_cast<double>(lower + upper);
}

ReadResult ReadFd(int fd, const ReadOptions& options, TextSink& sink) {
  ReadResult result;
  FdSource source(fd, result.bytes);
  Reader(options, sink, result).Source(source, "", "text", 0);
  return result;
}

ReadResult ReadPath(const std::string& path, const ReadOptions& options, TextSink& sink) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    ReadResult result;
    result.outcome = ReadResult::Outcome::Failed;
    result.error = std::strerror(errno);
    return result;
  }
  ReadResult result = ReadFd(fd, options, sink);
  close(fd);
  return result;
}

ReadResult ReadBytes(std::string_view bytes, const ReadOptions& options, TextSink& sink) {
  ReadResult result;
  MemorySource source(bytes);
  Reader(options, sink, result).Source(source, "", "text", 0);
  result.bytes = bytes.size();
  return result;
}

std::vector<Text> TextsOfFile(const std::string& path, const ReadOptions& options,
                              ReadResult* result) {
  Collect collect;
  const ReadResult r = ReadPath(path, options, collect);
  if (result) *result = r;
  return std::move(collect.texts);
}

void AppendText(std::string& whole, std::string_view text) {
  if (!whole.empty() && whole.back() != '\n') whole += '\n';
  whole.append(text);
}

std::vector<Text> TextsOfBytes(std::string_view bytes, const ReadOptions& options,
                               ReadResult* result) {
  Collect collect;
  const ReadResult r = ReadBytes(bytes, options, collect);
  if (result) *result = r;
  return std::move(collect.texts);
}

}  // namespace bukvoplet::input
