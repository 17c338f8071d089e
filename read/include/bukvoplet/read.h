// SPDX-License-Identifier: MIT
// Text out of files as people keep them: in UTF-8, Windows-1251 or KOI8-R
// (told apart file by file), UTF-16 with its byte-order mark, compressed
// with gzip, bzip2 or xz, as a book (EPUB, FictionBook), or a web page
// (HTML, told by how it opens, laid out as a browser shows it); binary
// files are told apart and passed over, as `grep -I` does.
//
// Whatever a file holds comes out as UTF-8 text, streamed in pieces so that
// a file of any size takes bounded memory. A plain or compressed file holds
// one text, and so does a web page; a book holds several (EPUB: the
// documents of its spine, in order, each named by its path inside the
// book) or one (FictionBook).
//
// How a file's encoding is told, unless one is forced:
// - a byte-order mark (UTF-8, UTF-16 LE or BE) says it, and is not text;
// - a file whose bytes are all valid UTF-8 is UTF-8;
// - otherwise it is Windows-1251 or KOI8-R, whichever reads as the likelier
//   text of the language (ReadOptions::likelihood; by default, the one in
//   which more of the Cyrillic letters are lowercase, as in any prose).
// The first 64 KiB decide; if a byte further on is not valid UTF-8, a file
// that can be read again is read again in the other encoding (the sink is
// told to start over), and a stream that cannot (a pipe) takes the invalid
// bytes one by one in it.
//
// A file is binary when its first 64 KiB hold a NUL byte (and no UTF-16
// byte-order mark), as grep tells one.
#ifndef BUKVOPLET_READ_H
#define BUKVOPLET_READ_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bukvoplet::input {

enum class Encoding { Utf8, Cp1251, Koi8r, Utf16le, Utf16be };

// "utf-8", "cp1251", "koi8-r", "utf-16le", "utf-16be".
const char* EncodingName(Encoding encoding);
// Reads the names above, and the usual others ("UTF-8", "utf8",
// "windows-1251", "KOI8-R"...), case aside.
std::optional<Encoding> ParseEncoding(std::string_view name);

// How likely `utf8` is as text of the language the files are in: higher is
// likelier; only comparisons between two readings of the same bytes count.
using Likelihood = std::function<double(std::string_view utf8)>;

struct ReadOptions {
  std::optional<Encoding> encoding;  // forced; otherwise told for each file
  Likelihood likelihood;             // null: the share of lowercase Cyrillic letters
};

// What one text of a file is.
struct TextInfo {
  std::string name;  // inside the file (a book's document); empty for the file itself
  Encoding encoding = Encoding::Utf8;
  std::string format;  // "text", "gzip", "bzip2", "xz", "epub", "fb2", "html", "zip"
};

// Receives the texts of a file.
class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual void Begin(const TextInfo& info) = 0;
  // The next piece of the text, in UTF-8 (pieces end anywhere, even inside
  // a character).
  virtual void Text(std::string_view utf8) = 0;
  virtual void End() = 0;
  // What the text gave since Begin is void: it starts again from its
  // beginning, read as `info` says.
  virtual void Restart(const TextInfo& info) = 0;
};

struct ReadResult {
  enum class Outcome {
    Read,    // the texts went to the sink
    Binary,  // passed over
    Failed,  // `error` says why; what went to the sink so far stands
  } outcome = Outcome::Read;
  std::string error;
  std::uint64_t bytes = 0;  // bytes read from the file itself
};

// Reads the file open as `fd`, from its current offset; `fd` stays open.
ReadResult ReadFd(int fd, const ReadOptions& options, TextSink& sink);

// Reads a file by its path.
ReadResult ReadPath(const std::string& path, const ReadOptions& options, TextSink& sink);

// Reads a file held in memory.
ReadResult ReadBytes(std::string_view bytes, const ReadOptions& options, TextSink& sink);

// One text whole, for who shows it rather than streams it.
struct Text {
  TextInfo info;
  std::string utf8;
};

// All the texts of a file, whole; `result` says how reading went.
std::vector<Text> TextsOfFile(const std::string& path, const ReadOptions& options,
                              ReadResult* result = nullptr);
std::vector<Text> TextsOfBytes(std::string_view bytes, const ReadOptions& options,
                               ReadResult* result = nullptr);

// The texts of files one after another, as one text shows them: `text`
// appended to `whole` on lines of its own (a line feed put between the two
// where `whole` does not end with one).
void AppendText(std::string& whole, std::string_view text);

// The first bytes of a file, which tell what it is (ReadTextHead).
inline constexpr std::size_t kHeadBytes = 64 << 10;

// What the first bytes of a file say, as the functions above take them.
struct TextHead {
  bool text = true;     // false: compressed, an archive or a book
  bool binary = false;  // text, but binary: passed over
  Encoding encoding = Encoding::Utf8;
  std::size_t mark = 0;  // the bytes of its byte-order mark, which are no text
  // Told by a mark, or forced; a text not sure of being UTF-8 may turn out
  // not to be further on.
  bool sure = false;
};
// `head`: the first kHeadBytes of the file (`whole`: all of it).
TextHead ReadTextHead(std::string_view head, bool whole, const ReadOptions& options);

// Appends `bytes` of a text in UTF-8, Windows-1251 or KOI8-R to `out`, in
// UTF-8, for who reads a file in pieces cut at line breaks. False, with
// nothing appended, when UTF-8 bytes are not valid UTF-8 (or the encoding
// is UTF-16, which this does not read).
bool DecodeText(Encoding encoding, std::string_view bytes, std::string& out);

// The lowercase share of Cyrillic letters in `utf8`, as a likelihood: the
// default way of telling Windows-1251 from KOI8-R.
double CyrillicLowercaseShare(std::string_view utf8);

}  // namespace bukvoplet::input

#endif  // BUKVOPLET_READ_H
