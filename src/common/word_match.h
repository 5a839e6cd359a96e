// Names found by words: what the find prompt, --bind and --set-color share.
// A query names a text when each of its words begins a word of the text,
// case-blind and in any order ("line del" names "Delete line", and not
// "Undelete a line").
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// The names of `names` nearest to `query`, at most `most`, nearest first
// (in the order given where they are as near): how far each word of the
// query is from the word of the name it is nearest to, counted in letters
// to add, take away or change (a word that begins a word is at 0), or the
// whole query from the whole name where that is nearer (ties go to the
// nearer whole text); case-blind, blanks and hyphens aside. None for a
// query without letters or digits. For a message about a name that names
// nothing.
std::vector<std::string> nearestNames(std::string_view query, const std::vector<std::string>& names,
                                      std::size_t most = 3);
