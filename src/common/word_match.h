// Names found by words: what the find prompt, --bind and --set-color share.
// A query names a text when each of its words begins a word of the text,
// case-blind and in any order ("line del" names "Delete line", and not
// "Undelete a line").
#pragma once

#include <string>
#include <string_view>

// `text` in lower case (ASCII letters only; other bytes as they are).
std::string lowered(std::string_view text);

// True when every blank-separated word of `query` begins a word of `text`
// (at its start, or after a character that is no letter or digit),
// case-blind, in any order; a word also matches where the text or the word
// has a hyphen the other has not ("popup" in "Pop-up Window"). A query
// without words names every text.
bool holdsEveryWord(std::string_view text, std::string_view query);

// True when `query` is `text`, case-blind, blanks and hyphens aside: runs of
// blanks count as one, blanks at either end and hyphens not at all
// ("popup window background" is "Pop-up Window - Background").
bool sameName(std::string_view text, std::string_view query);
