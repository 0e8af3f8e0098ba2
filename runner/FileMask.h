#pragma once
// The last part of a get or put source. get reads it as a file mask: '*' is any run of characters
// (none too), '?' one character, "[abc]" one character of the set and "[a-z]" one of the range;
// every other character, ']' included, stands for itself. A set of one character is how the
// special characters are written for themselves: "[*]", "[?]", "[[]". A '[' that is never closed
// is taken for itself, so no mask is refused.
//
// put reads it as a Windows wildcard, as WinSCP does: '*' and '?' only, every other character
// stands for itself, '[' included. "[*]" and "[?]" stand for the two characters themselves, which
// only a POSIX name can hold.
//
// Matching is case-sensitive: server names are, and so are local names on POSIX, the only place
// the runner moves files (on Windows WinSCP itself does the work). Characters are UTF-8 code
// points, so '?' takes one whole character; a byte that is not valid UTF-8 counts as one character.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ferrovane::runner {

class FileMask {
 public:
  enum class Syntax { FullMask, WindowsWildcard };

  explicit FileMask(std::string_view mask, Syntax syntax = Syntax::FullMask);

  // The one name the mask stands for when it holds no wildcard, its escapes undone.
  const std::optional<std::string>& PlainName() const { return plainName_; }

  // Whether a folder entry's name matches. "." and ".." never do: they are not entries to copy.
  bool Matches(std::string_view name) const;

 private:
  struct Element {
    enum class Kind { Character, AnyRun, AnyOne, Set } kind;
    char32_t character = 0;
    std::vector<std::pair<char32_t, char32_t>> ranges;  // of a Set; one character is a range too

    bool MatchesOne(char32_t c) const;
  };

  std::vector<Element> elements_;
  std::optional<std::string> plainName_;
};

}  // namespace ferrovane::runner
