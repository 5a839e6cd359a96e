// Video set-up: where the text screen lives, how it is accessed, how many
// rows it has, and switching the row count back after a child program.
#pragma once

#include <cstdint>

// Fills text_segment, access_mode, screen_lines and popup_row_offset.
void init_video();
// Row count as the BIOS font-information call reports it.
int get_screen_lines();
// Switches to `rows` rows (25, 28, 43, 50 and the other table rows); 0, or -1
// when the row count is not in the table.
int set_screen_lines(int rows);
// 1 EGA or VGA, 2 CGA, 4 monochrome.
int detect_adapter();

// Video-memory byte access that waits for a horizontal retrace first (CGA).
uint8_t read_cell_byte_synced(int offset);
void write_cell_byte_synced(int offset, uint8_t value);

