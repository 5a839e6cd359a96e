// What fifteen terminals answered to the program's start-up queries, as
// recorded: the recognition tests read them, and the end-to-end tests play
// them back through the pseudo-terminal relay.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace testing_support {

// What each terminal answered to the start-up queries (XTVERSION, DA2, ENQ,
// DA1 in one write, read back raw) and the variables it set, each at its
// defaults under Xvfb (Debian 12 packages; tmux and screen inside xterm).
struct Recorded {
  const char* terminal;  // the name it must be known by
  std::string_view answers;
  std::map<std::string, std::string> environment;
};

inline const Recorded kRecordedAnswers[] = {
    {"xterm", "\033P>|XTerm(379)\033\\\033[>41;379;0c\033[?64;1;2;6;9;15;16;17;18;21;22;28c",
     {{"TERM", "xterm"}, {"XTERM_VERSION", "XTerm(379)"}, {"WINDOWID", "2097164"}}},
    {"rxvt-unicode", "\033[>85;95;0c\033[?1;2c\033[?1;2c",
     {{"TERM", "rxvt-unicode-256color"}, {"COLORTERM", "rxvt-xpm"}}},
    {"st", "\033[?6c", {{"TERM", "st-256color"}}},
    {"mlterm", "\033[>24;279;0c\033[?63;1;2;3;4;6;7;15;18;22;29c",
     {{"TERM", "mlterm"}, {"MLTERM", "3.9.0"}}},
    {"xfce4-terminal", "\033[>65;7006;1c\033[?65;1;9c",
     {{"TERM", "xterm-256color"}, {"VTE_VERSION", "7006"}, {"COLORTERM", "truecolor"}}},
    {"kitty", "\033P>|kitty(0.26.5)\033\\\033[>1;4000;26c\033[?62;c",
     {{"TERM", "xterm-kitty"}, {"KITTY_WINDOW_ID", "1"}, {"COLORTERM", "truecolor"}}},
    {"alacritty", "\033[>0;1700;1c\033[?6c",
     {{"TERM", "alacritty"}, {"ALACRITTY_WINDOW_ID", "2097159"}, {"COLORTERM", "truecolor"}}},
    {"zutty", "\033[>64;0;0c\033[?64;1;9;15;21;22c", {{"TERM", "xterm-256color"}, {"ZUTTY_VERSION", "0.14"}}},
    {"tmux", "\033P>|tmux 3.3a\033\\\033[>84;0;0c\033[?1;2c",
     {{"TERM", "tmux-256color"}, {"TERM_PROGRAM", "tmux"}, {"TMUX", "/tmp/tmux-0/x,1,0"},
      {"XTERM_VERSION", "XTerm(379)"}}},
    {"screen", "\033[>83;40900;0c\033[?1;2c",
     {{"TERM", "screen"}, {"STY", "27167.x"}, {"XTERM_VERSION", "XTerm(379)"}}},
    {"konsole", "\033P>|Konsole 22.12.3\033\\\033[>1;115;0c\033[?62;1;4c",
     {{"TERM", "xterm-256color"}, {"KONSOLE_VERSION", "221203"}, {"COLORTERM", "truecolor"}}},
    {"gnome-terminal", "\033[>65;7006;1c\033[?65;1;9c",
     {{"TERM", "xterm-256color"}, {"VTE_VERSION", "7006"}, {"GNOME_TERMINAL_SCREEN", "/org/gnome/x"}}},
    {"qterminal", "\033[>0;115;0c\033[?1;2c", {{"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}}},
    {"pterm", "\033[>0;136;0cPuTTY\033[?6c", {{"TERM", "xterm"}}},
    {"terminology", "\033P>|terminology 1.13.0\033\\\033[>61;337;0c\033[?64;1;9;15;18;21;22c",
     {{"TERM", "xterm-256color"}, {"TERMINOLOGY", "1"}, {"TERM_PROGRAM", "terminology"}}},
};

}  // namespace testing_support
