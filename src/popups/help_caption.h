// Captions in the frame of the topmost window: a page title at the top left,
// "(ESC) EXIT" at the bottom right.
#pragma once

// Writes `text` into the frame of the topmost window, between the pieces
// "┤ " and " ├" (single frame) or "╡ " and " ╞" (double), in the frame's
// colours. vertical 't' (any case): top frame line, else the bottom one;
// horizontal 'l': left, 'r': right, else centred. A window without a frame
// gets no caption; a text too long for the frame is cut to fit.
void drawFrameCaption(const char* text, char vertical, char horizontal);
