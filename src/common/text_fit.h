// Fitting texts built from data (paths, the terminal's reasons) into the
// screen's rows without losing any of them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// `text` in rows of at most `width` characters, broken at blanks (the blank
// dropped); a word longer than a row goes on over the next. No row when
// `text` is empty.
std::vector<std::string> wrapText(const std::string& text, std::size_t width);

// `path` in at most `room` characters: whole where it fits, else its start,
// "..." and its last name ("/home/ann/pro.../MO.KEY"), and where the name
// alone leaves no room for a start, "..." and the end of the name.
std::string shortenPath(const std::string& path, std::size_t room);

// `text` in one row of at most `width` characters: whole where it fits, else
// with its longest word (a path) shortened as shortenPath does by as much as
// the row lacks, so that the rest is all there; cut at `width` only where
// that word alone cannot give the room.
std::string fitRow(const std::string& text, std::size_t width);

// `text` in at most `most` rows of at most `width` characters: wrapped at
// blanks, each row after the blanks `text` begins with (up to 4), a word
// longer than a row (a path) shortened as shortenPath does, and the last row
// ending in "..." where even `most` rows do not hold it all. One row at
// least, empty for an empty text.
std::vector<std::string> fitRows(const std::string& text, std::size_t width, std::size_t most);
